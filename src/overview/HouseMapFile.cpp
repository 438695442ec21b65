/*
 * Writes a GeoJSON FeatureCollection of the houses that have a point on the map: one Point feature
 * per row, with guid, address, link, year, floors, wear and house type as properties. SeeRow
 * builds each feature as text in a buffer, which is written out whenever it passes about 1 MB.
 * Commit must be the last call: it closes the collection, syncs and closes the descriptor, commits
 * file_ and flushes the folder. Any write failure throws a MessageError that names the path.
 */
#include "overview/HouseMapFile.h"

#include "base/MessageError.h"
#include "base/WriteAll.h"
#include "overview/MapPoint.h"
#include "overview/RowColumns.h"
#include "overview/ShownNumber.h"
#include "records/TableHeader.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Features gathered before they go to the file.
constexpr std::size_t kFlushBytes = std::size_t{1} << 20;

constexpr std::string_view kStart = R"({"type":"FeatureCollection","features":[)";
constexpr std::string_view kEnd = "\n]}\n";
constexpr std::string_view kGuidMarker = "houseGuid=";

// The house's guid from its passport link: the text after "houseGuid=" up to the next "&".
std::string_view GuidOfLink(std::string_view link) {
    const std::size_t at = link.find(kGuidMarker);
    if (at == std::string_view::npos)
        return {};
    const std::string_view rest = link.substr(at + kGuidMarker.size());
    // When no "&" follows the marker, find gives npos and substr keeps the rest of the link. A
    // link without the marker gives an empty view, which AppendText writes as null.
    return rest.substr(0, rest.find('&'));
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

void AppendEscaped(std::string& out, std::string_view utf8) {
    constexpr char kHex[] = "0123456789abcdef";
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
}

// A JSON string of the field's text; bytes that are no valid UTF-8 become U+FFFD. An empty
// field is null.
void AppendText(std::string& out, std::string_view field) {
    if (field.empty()) {
        out += "null";
        return;
    }
    out += '"';
    // A pure ASCII field skips the round trip through QString.
    if (IsAscii(field)) {
        AppendEscaped(out, field);
    } else {
        // Decoding and encoding again replaces each invalid UTF-8 sequence with U+FFFD, so the
        // output stays valid UTF-8.
        const QByteArray valid =
            QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size())).toUtf8();
        AppendEscaped(out, std::string_view(valid.constData(), valid.size()));
    }
    out += '"';
}

void AppendDouble(std::string& out, double value) {
    char digits[32];
    // to_chars with no format gives the shortest text that reads back as the same double.
    const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), value);
    out.append(digits, error == std::errc() ? end : digits);
}

void AppendNumber(std::string& out, std::string_view field) {
    if (const std::optional<double> number = ShownNumber(field))
        AppendDouble(out, *number);
    else
        out += "null";
}

// Flushes the folder, so that the rename itself survives a power cut.
void FlushFolder(const QString& path) {
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    // The folder is opened read-only only so that it can be fsynced. If it cannot be opened, the
    // flush is skipped without an error.
    FileDescriptor fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.IsOpen())
        ::fsync(fd.Get());
}

} // namespace

HouseMapFile::HouseMapFile(const QString& path) : path_(path), file_(path) {
    // Opens the path that file_ reports, not path_ itself. Without O_CREAT that file must already
    // exist, and a failure to open throws at once.
    fd_ = FileDescriptor(
        ::open(QFile::encodeName(file_.Path()).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (!fd_.IsOpen())
        Fail(errno);
    // The collection's opening text goes into the buffer first, so a map with no points still ends
    // as a valid, empty collection at Commit.
    pending_ = kStart;
}

void HouseMapFile::SeeRow(TableRowFields fields) {
    const std::optional<MapPoint> point = PointOfCoordinates(FieldOf(fields, kCoordinatesColumn));
    if (!point)
        return;
    // The first feature gets no leading comma, and each feature starts its own line.
    pending_ += points_ == 0 ? "\n" : ",\n";
    pending_ += R"({"type":"Feature","geometry":{"type":"Point","coordinates":[)";
    // GeoJSON orders a point's coordinates as longitude, then latitude.
    AppendDouble(pending_, point->longitude);
    pending_ += ',';
    AppendDouble(pending_, point->latitude);
    pending_ += R"(]},"properties":{"guid":)";
    AppendText(pending_, GuidOfLink(FieldOf(fields, kLinkColumn)));
    pending_ += R"(,"address":)";
    AppendText(pending_, FieldOf(fields, kAddressColumn));
    pending_ += R"(,"link":)";
    AppendText(pending_, FieldOf(fields, kLinkColumn));
    pending_ += R"(,"year":)";
    AppendNumber(pending_, FieldOf(fields, kYearColumn));
    pending_ += R"(,"floors":)";
    AppendNumber(pending_, FieldOf(fields, kFloorsColumn));
    pending_ += R"(,"wear":)";
    AppendNumber(pending_, FieldOf(fields, kWearColumn));
    pending_ += R"(,"houseType":)";
    AppendText(pending_, FieldOf(fields, kHouseTypeColumn));
    pending_ += "}}";
    ++points_;
    // Flushing only past kFlushBytes keeps the writes large; the buffer can pass that size by at
    // most one feature.
    if (pending_.size() >= kFlushBytes)
        Flush();
}

void HouseMapFile::Commit() {
    pending_ += kEnd;
    Flush();
    // fdatasync runs before the close so that the data is on disk before file_ is committed. A
    // failure at any step throws before the commit.
    if (::fdatasync(fd_.Get()) != 0)
        Fail(errno);
    if (fd_.Close() != 0)
        Fail(errno);
    file_.Commit();
    FlushFolder(path_);
}

void HouseMapFile::Flush() {
    if (const int error = WriteAll(::write, fd_.Get(), pending_.data(), pending_.size());
        error != 0)
        Fail(error);
    pending_.clear();
}

void HouseMapFile::Fail(int error) const {
    throw MessageError(
        QStringLiteral("Cannot write file \"%1\". %2").arg(path_, SystemReason(error)));
}

QString HouseMapPath(const QString& tablePath) {
    // For example, "a/run.tab" gives "a/run.geojson"; a path without ".tab" just has ".geojson"
    // appended.
    const QString base =
        tablePath.endsWith(QStringLiteral(".tab")) ? tablePath.chopped(4) : tablePath;
    return base + QStringLiteral(".geojson");
}
