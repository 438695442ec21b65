/*
 * Checks a table file and lists its rows. The file must start with a UTF-8 byte-order mark and
 * exactly the header line the program writes. After that it must hold rows of TableColumnCount
 * tab-separated fields, each ending in CR LF, each with a house guid in its first field. The first
 * mismatch throws RecordsError, naming the path and giving a reason in Russian. The guid and type
 * code come from the passport link by searching for the "houseGuid=" and "&houseTypeCode=" keys.
 */
#include "records/TableReadBack.h"

#include "records/RecordsError.h"
#include "records/TableHeader.h"

#include <QFile>
#include <algorithm>
#include <cstring>

namespace {

constexpr QByteArrayView kGuidKey = "houseGuid=";
constexpr QByteArrayView kTypeKey = "&houseTypeCode=";

QByteArray HeaderLine() {
    // The exact bytes a table begins with: byte-order mark, column names joined by tabs, then CR
    // LF.
    return QByteArray("\xEF\xBB\xBF") + TableHeaderNames().join(u'\t').toUtf8() + "\r\n";
}

[[noreturn]] void Refuse(const QString& path, const QString& reason) {
    throw RecordsError(QStringLiteral("Таблица \"%1\" не подходит: %2").arg(path, reason));
}

// The first field of a row: the passport link.
QByteArrayView FirstField(QByteArrayView row) {
    const qsizetype tab = row.indexOf('\t');
    // A row with no tab is all first field.
    return tab < 0 ? row : row.first(tab);
}

} // namespace

QString RowHouseGuid(QByteArrayView row) {
    const QByteArrayView link = FirstField(row);
    const qsizetype start = link.indexOf(kGuidKey);
    if (start < 0)
        return {};
    QByteArrayView guid = link.sliced(start + kGuidKey.size());
    // The type code follows the guid; a guid never holds that text, a type code might.
    if (const qsizetype end = guid.indexOf(kTypeKey); end >= 0)
        guid = guid.first(end);
    // Without the type key, the guid runs to the end of the first field.
    return QString::fromUtf8(guid);
}

QString RowHouseTypeCode(QByteArrayView row) {
    const QByteArrayView link = FirstField(row);
    const qsizetype start = link.indexOf(kTypeKey);
    return start < 0 ? QString() : QString::fromUtf8(link.sliced(start + kTypeKey.size()));
}

bool TableLacksHeader(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return !file.exists();
    const QByteArray header = HeaderLine();
    const QByteArray start = file.read(header.size());
    // An empty file, or one holding only the header's first bytes, lacks it. A file with the whole
    // header, or with other bytes, does not.
    return start.size() < header.size() && header.startsWith(start);
}

TableContents ReadTableBack(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Refuse(path, QStringLiteral("файл не открывается (%1)").arg(file.errorString()));
    const qint64 size = file.size();
    const QByteArray header = HeaderLine();
    // The header check below compares exactly header.size() bytes, so a shorter file cannot pass
    // it.
    if (size < header.size())
        Refuse(path, QStringLiteral("в нём нет строки заголовка"));
    // Mapped rather than read: a table of a week's run is some hundred megabytes.
    const uchar* mapped = file.map(0, size);
    if (mapped == nullptr)
        Refuse(path, QStringLiteral("файл не читается (%1)").arg(file.errorString()));
    const char* const data = reinterpret_cast<const char*>(mapped);
    // Only the header's bytes are compared; whatever follows begins the first row.
    if (std::memcmp(data, header.constData(), std::size_t(header.size())) != 0)
        Refuse(path, QStringLiteral("строка заголовка не та, что пишет программа"));

    TableContents contents;
    const char* const end = data + size;
    const char* line = data + header.size();
    contents.headerEnd = header.size();
    contents.wholeLinesEnd = header.size();
    while (line < end) {
        const char* lineFeed =
            static_cast<const char*>(std::memchr(line, '\n', std::size_t(end - line)));
        if (lineFeed == nullptr)
            break; // the cut-off tail
        const QByteArrayView row(line, lineFeed - line);
        // One-based row number for the messages, counting rows after the header.
        const qint64 number = qint64(contents.rowEnds.size()) + 1;
        // The line still holds its '\r' here. A row of TableColumnCount fields has one tab fewer
        // than fields.
        if (!row.endsWith('\r') || std::count(row.begin(), row.end(), '\t') != TableColumnCount - 1)
            Refuse(path,
                   QStringLiteral("строка %1 не из %2 полей").arg(number).arg(TableColumnCount));
        QString guid = RowHouseGuid(row);
        if (guid.isEmpty())
            Refuse(path, QStringLiteral("в строке %1 нет ссылки на дом").arg(number));
        // fromUtf8 copies the guid, so the list does not refer to the mapped bytes once the file
        // closes.
        contents.guids.append(std::move(guid));
        // Moves forward only after a row passes its checks, so it ends up at the last line feed of
        // a whole row.
        contents.wholeLinesEnd = (lineFeed + 1) - data;
        contents.rowEnds.push_back(contents.wholeLinesEnd);
        line = lineFeed + 1;
    }
    return contents;
}
