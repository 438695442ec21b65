/*
 * Keeps the record of one export run as an append-only text file: a tag line naming the format,
 * the job as one compact JSON line, then one event line per step. ParseRecord replays those lines
 * into a RunHistory through ReadJob and ApplyEvent, and refuses the file with a MessageError at
 * the first line it cannot read. RunRecord writes each event with Append and only then mirrors it
 * in history_, so its memory never runs ahead of the disk. A repair's lines sit between a
 * "rewrite" line and a "table" line, and the history before that block is kept as a RewriteUndo
 * until a later line shows the new table in place. Create and Take hold the file under the
 * exclusive flock taken by Locked, while ReadRunRecord and RunRecordsIn only read.
 */
#include "harvest/RunRecord.h"

#include "base/MessageError.h"
#include "base/WriteAll.h"
#include "workbook/WholeWorkbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Version 2 added the lost pages and the rewritten table, version 3 the rewrite block (below).
// An older record has neither and is read as it is, its tag raised to 3 once the record is taken
// up (same length, so in place).
const QByteArray kTag = "house-export-run 3";
const QByteArray kOlderTags[] = {"house-export-run 1", "house-export-run 2"};
// An update's record: a program that knows no updates must not take it for an ordinary run.
const QByteArray kUpdateTag = "house-export-run 4";
// A first line with this start but an unknown rest is refused with its tag quoted; without this
// start the file is not taken for a record at all.
constexpr QByteArrayView kTagStart = "house-export-run ";

// Ties each HousePart bit to its word in the record's "incomplete" lines and to its text for the
// user; the order of kParts sets the order of both.
struct PartName {
    int part;
    QByteArrayView word;  // in the record
    const char16_t* text; // in the list for the user
};
constexpr PartName kParts[] = {{kCoordinatesPart, "coordinates", u"координаты"},
                               {kPassportPart, "passport", u"паспорт"},
                               {kCardPart, "card", u"карточка"}};

const QByteArray kWorkbookLine = "workbook";
// A repair's changes are written between this line and its "table" line, all before its new
// table is renamed into place: a kill leaves either table beside a record that knows both.
const QByteArray kRewriteLine = "rewrite";

// Every damage found in a record ends here, so callers such as RunRecordsIn can catch the one
// MessageError type for all of them.
[[noreturn]] void Refuse(const QString& path, const QString& reason) {
    throw MessageError(QStringLiteral("Файл \"%1\" не подходит: %2").arg(path, reason));
}

// Names and codes are paired by index, with the codes setting the count: a shorter names list
// gives empty names, never a shorter array.
QJsonArray Entries(const QStringList& names, const QStringList& codes) {
    QJsonArray entries;
    for (qsizetype k = 0; k < codes.size(); ++k)
        entries.append(QJsonObject{{QStringLiteral("name"), names.value(k)},
                                   {QStringLiteral("code"), codes[k]}});
    return entries;
}

// Compact JSON escapes any line break inside the strings, so the job always fills exactly one line
// of the record, ended here by its own line end.
QByteArray JobLine(const QString& tableName, const RunJob& job, const QDateTime& started,
                   const std::optional<UpdateJob>& update) {
    QJsonObject object{{QStringLiteral("table"), tableName},
                       {QStringLiteral("started"), started.toString(Qt::ISODateWithMs)},
                       {QStringLiteral("regionCode"), job.regionCode},
                       {QStringLiteral("regionName"), job.regionName},
                       {QStringLiteral("cities"), Entries(job.cityNames, job.cityCodes)},
                       {QStringLiteral("streets"), Entries(job.streetNames, job.streetCodes)},
                       {QStringLiteral("pageSize"), job.pageSize},
                       {QStringLiteral("coordinates"), job.coordinates},
                       {QStringLiteral("passports"), job.passports},
                       {QStringLiteral("cards"), job.cards},
                       {QStringLiteral("savePassports"), job.savePassports}};
    if (update)
        object.insert(QStringLiteral("update"), UpdateJobObject(*update));
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// Appends to the lists rather than replacing them; any entry whose name or code is not a JSON
// string fails the whole list.
bool ReadEntries(const QJsonValue& value, QStringList& names, QStringList& codes) {
    if (!value.isArray())
        return false;
    for (const QJsonValue& entry : value.toArray()) {
        const QJsonValue name = entry.toObject().value(QStringLiteral("name"));
        const QJsonValue code = entry.toObject().value(QStringLiteral("code"));
        if (!name.isString() || !code.isString())
            return false;
        names.append(name.toString());
        codes.append(code.toString());
    }
    return true;
}

// The job line, or no value when it is not one.
std::optional<RunHistory> ReadJob(QByteArrayView line) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    RunHistory history;
    RunJob& job = history.job;
    // Each helper stores the converted value anyway and returns whether the key had the right JSON
    // type; chained with && below, the first wrong key stops the reading and the job is refused.
    const auto text = [&](const char* key, QString& into) {
        const QJsonValue value = object.value(QLatin1String(key));
        into = value.toString();
        return value.isString();
    };
    const auto flag = [&](const char* key, bool& into) {
        const QJsonValue value = object.value(QLatin1String(key));
        into = value.toBool();
        return value.isBool();
    };
    const QJsonValue pageSize = object.value(QStringLiteral("pageSize"));
    job.pageSize = pageSize.toInt();
    const bool whole =
        text("table", history.tableName) && text("regionCode", job.regionCode) &&
        text("regionName", job.regionName) &&
        ReadEntries(object.value(QStringLiteral("cities")), job.cityNames, job.cityCodes) &&
        ReadEntries(object.value(QStringLiteral("streets")), job.streetNames, job.streetCodes) &&
        pageSize.isDouble() && job.pageSize > 0 && flag("coordinates", job.coordinates) &&
        flag("passports", job.passports) && flag("cards", job.cards) &&
        flag("savePassports", job.savePassports);
    // The table name is later joined to the record's folder, so an empty name or one holding a '/'
    // is refused.
    if (!whole || history.tableName.isEmpty() || history.tableName.contains(QLatin1Char('/')))
        return std::nullopt;
    // No check here: a missing or unreadable "started" leaves an invalid time, which RunHistory
    // allows for records that did not say.
    history.started = QDateTime::fromString(object.value(QStringLiteral("started")).toString(),
                                            Qt::ISODateWithMs);
    // A present "update" key must parse; an absent one leaves update empty, and ParseRecord then
    // checks that against the tag.
    if (object.contains(QStringLiteral("update"))) {
        history.update = ReadUpdateJob(object.value(QStringLiteral("update")).toObject());
        if (!history.update)
            return std::nullopt;
    }
    return history;
}

// Rejects text that is not a whole decimal number and any negative value, so "-1" and "" both give
// no value.
std::optional<qint64> Number(QByteArrayView text) {
    bool ok = false;
    const qint64 value = text.toByteArray().toLongLong(&ok);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

// Turns a comma-separated list of part words into their bits, for example "coordinates,card" into
// 1 | 4 = 5; an unknown or empty word gives 0, which ApplyEvent takes as a damaged line, and a
// repeated word sets the same bit again.
int PartsOf(QByteArrayView words) {
    int parts = 0;
    for (const QByteArray& word : words.toByteArray().split(',')) {
        const auto* found = std::find_if(std::begin(kParts), std::end(kParts),
                                         [&](const PartName& name) { return name.word == word; });
        if (found == std::end(kParts))
            return 0;
        parts |= found->part;
    }
    return parts;
}

// "lost i j page rows" (rows given) or "found i j page" of the job's pairs.
bool ApplyPageEvent(const QList<QByteArray>& words, RunHistory& history) {
    // The word count depends on the kind: five words for "lost", four for "found", so "found 0 2 3
    // 40" is refused.
    const bool lost = words[0] == "lost";
    if (words.size() != (lost ? 5 : 4))
        return false;
    const auto i = Number(words[1]), j = Number(words[2]), page = Number(words[3]);
    const auto rows = lost ? Number(words[4]) : std::optional<qint64>(0);
    // The indexes must fall inside the job's lists, and the page must lie between 1 and the int
    // range because the key stores it as int.
    if (!i || !j || !page || !rows || *i >= history.job.cityCodes.size() ||
        *j >= history.job.streetCodes.size() || *page < 1 ||
        *page > std::numeric_limits<int>::max())
        return false;
    const LostPage key{*i, *j, int(*page)};
    // A page lost again overwrites its row count; a "found" for a page not listed changes nothing
    // and still counts as a good line.
    if (lost)
        history.lostPages.insert(key, *rows);
    else
        history.lostPages.remove(key);
    return true;
}

// Applies one event line; false when it is not one.
bool ApplyEvent(QByteArrayView line, RunHistory& history) {
    if (line == kWorkbookLine) {
        history.workbookMade = true;
        return true;
    }
    // Any other event changes the table or the run after the workbook was made from it.
    if (history.workbookMade)
        history.workbookMade = false;
    if (line.startsWith("lost ") || line.startsWith("found "))
        return ApplyPageEvent(line.toByteArray().split(' '), history);
    if (line.startsWith("table ")) {
        const QList<QByteArray> words = line.toByteArray().split(' ');
        // Sets the table's row and byte figures outright, with no check against earlier figures as
        // a "pair" line has.
        const auto rows = words.size() == 3 ? Number(words[1]) : std::nullopt;
        const auto bytes = words.size() == 3 ? Number(words[2]) : std::nullopt;
        if (!rows || !bytes)
            return false;
        history.rowsAtPairEnd = *rows;
        history.bytesAtPairEnd = *bytes;
        return true;
    }
    if (line.startsWith("pair ")) {
        const QList<QByteArray> words = line.toByteArray().split(' ');
        if (words.size() != 5)
            return false;
        const auto i = Number(words[1]), j = Number(words[2]), rows = Number(words[3]),
                   bytes = Number(words[4]);
        // A pair's figures may not fall below those of the pair before; for example with 3
        // streets, "pair 1 2 40 9000" marks pair 1 * 3 + 2 = 5.
        if (!i || !j || !rows || !bytes || *i >= history.job.cityCodes.size() ||
            *j >= history.job.streetCodes.size() || *rows < history.rowsAtPairEnd ||
            *bytes < history.bytesAtPairEnd)
            return false;
        history.pairsDone.insert(*i * history.job.streetCodes.size() + *j);
        history.rowsAtPairEnd = *rows;
        history.bytesAtPairEnd = *bytes;
        return true;
    }
    if (line.startsWith("incomplete ")) {
        // 11 is the length of "incomplete ". For example "incomplete passport,card ab-12" gives
        // parts 2 | 4 = 6 for "ab-12"; the first space must not open the rest and something must
        // follow it.
        const QByteArrayView rest = line.sliced(11);
        const qsizetype space = rest.indexOf(' ');
        if (space <= 0 || space + 1 >= rest.size())
            return false;
        const int parts = PartsOf(rest.first(space));
        if (parts == 0)
            return false;
        history.incomplete.insert(QString::fromUtf8(rest.sliced(space + 1)), parts);
        return true;
    }
    // 9 is the length of "repaired ", so the size check demands a nonempty guid; removing a guid
    // that is not listed is no error.
    if (line.startsWith("repaired ") && line.size() > 9) {
        history.incomplete.remove(QString::fromUtf8(line.sliced(9)));
        return true;
    }
    return false;
}

// The history of a record's bytes and the end of its last whole line. A rewrite block cut short
// is dropped (its table was never renamed into place); a whole one at the record's end is kept
// with the history before it, for a table that the kill left unrenamed.
RunHistory ParseRecord(const QString& path, const QByteArray& bytes, qint64& wholeLinesEnd,
                       std::optional<RewriteUndo>* undo = nullptr) {
    // Splitting on '\n' leaves one element after the last line end, empty for a whole record and a
    // cut-off tail otherwise, and removeLast drops it either way.
    QList<QByteArray> lines = bytes.split('\n');
    lines.removeLast(); // after the last line end: a line cut short, or nothing
    // Each start is counted before the CR is chopped, so the offsets match the file even with CR
    // LF line ends; offset ends as the end of the last whole line.
    QList<qint64> starts;
    qint64 offset = 0;
    for (QByteArray& line : lines) {
        starts.append(offset);
        offset += line.size() + 1;
        if (line.endsWith('\r'))
            line.chop(1);
    }
    if (lines.isEmpty() || !lines[0].startsWith(kTagStart))
        Refuse(path, QStringLiteral("это не запись выгрузки"));
    // The older tags are accepted too; Take rewrites them to kTag when it takes the record up.
    if (lines[0] != kTag && lines[0] != kUpdateTag &&
        std::find(std::begin(kOlderTags), std::end(kOlderTags), lines[0]) == std::end(kOlderTags))
        Refuse(path, QStringLiteral("запись сделана другой версией программы (%1)")
                         .arg(QString::fromUtf8(lines[0])));
    if (lines.size() < 2)
        Refuse(path, QStringLiteral("в записи нет задания"));
    std::optional<RunHistory> history = ReadJob(lines[1]);
    if (!history)
        Refuse(path, QStringLiteral("задание в записи повреждено"));
    // An update job and the update tag must come together, so a record passes as an ordinary run
    // only when neither is present.
    if (history->update.has_value() != (lines[0] == kUpdateTag))
        Refuse(path, QStringLiteral("задание в записи повреждено"));
    // The record must bear the name RunRecordName gives for the table it names, "data123.run" for
    // "data123.tab"; a renamed or copied record is refused.
    if (RunRecordName(history->tableName) != QFileInfo(path).fileName())
        Refuse(path, QStringLiteral("запись называет чужую таблицу %1").arg(history->tableName));
    std::optional<RewriteUndo> block;
    bool blockOpen = false;
    wholeLinesEnd = offset;
    for (qsizetype k = 2; k < lines.size(); ++k) {
        // The undo point is the offset of the "rewrite" line itself, with the history as it stood
        // before it; the line is no event, but it clears a present workbookMade as any change
        // does.
        if (lines[k] == kRewriteLine) {
            block = RewriteUndo{starts[k], *history};
            blockOpen = true;
            if (history->workbookMade)
                history->workbookMade = false;
            continue;
        }
        if (!blockOpen)
            block.reset(); // a line after a whole block: its table was renamed into place
        if (!ApplyEvent(lines[k], *history))
            Refuse(path, QStringLiteral("строка %1 повреждена").arg(k + 1));
        // Only a "table" line closes a block; until then every line belongs to the repair.
        if (blockOpen && lines[k].startsWith("table "))
            blockOpen = false;
    }
    // A block without its "table" line is dropped: the whole-lines end moves back to the "rewrite"
    // line, where Take then cuts the file, and the history before the block is returned.
    if (blockOpen) {
        wholeLinesEnd = block->recordEnd;
        return block->history;
    }
    // A block still set here means its "table" line was the record's last line; the caller decides
    // by the table's size which history holds.
    if (undo)
        *undo = std::move(block);
    return *history;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Refuse(path, QStringLiteral("файл не открывается (%1)").arg(file.errorString()));
    return file.readAll();
}

FileDescriptor Locked(const QString& path, int flags) {
    // O_CLOEXEC keeps the descriptor out of programs this process starts; the mode 0644 matters
    // only when O_CREAT makes the file.
    FileDescriptor file(::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0644));
    if (!file.IsOpen())
        Refuse(path, SystemReason(errno));
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting; that case gives
    // a RunRefusal telling the user to wait, any other failure the usual refusal.
    if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            throw RunRefusal(QStringLiteral("Выгрузку \"%1\" сейчас ведёт другой запуск программы: "
                                            "дождитесь, пока он закончит")
                                 .arg(path));
        Refuse(path, SystemReason(errno));
    }
    return file;
}

} // namespace

// Walks kParts rather than the bits, so the text keeps the request order; unknown bits are ignored
// and 0 gives empty text.
QString HousePartsText(int parts) {
    QStringList texts;
    for (const PartName& name : kParts)
        if (parts & name.part)
            texts.append(QString::fromUtf16(name.text));
    return texts.join(QStringLiteral(", "));
}

// A name without ".tab" only gets ".run" appended, so "data7" becomes "data7.run".
QString RunRecordName(const QString& tableName) {
    QString name = tableName;
    if (name.endsWith(QLatin1String(".tab")))
        name.chop(4);
    return name + QStringLiteral(".run");
}

bool RunHistory::AwaitsWorkbook(const QString& directory) const {
    if (!Finished())
        return false;
    // Comparing the optional with false holds only when the record says false; a record that says
    // true, or says nothing, goes on to the workbook file.
    if (workbookMade == false)
        return true;
    // A workbook that is missing, empty or cut off is made again, whatever the record says.
    QString workbook = tableName;
    if (workbook.endsWith(QLatin1String(".tab")))
        workbook.chop(4);
    // The directory is joined by plain concatenation, so it must end with its separator;
    // "data123.tab" is judged by "data123.xlsx".
    return !IsWholeWorkbook(directory + workbook + QStringLiteral(".xlsx"));
}

RunHistory ReadRunRecord(const QString& path) {
    qint64 end = 0;
    std::optional<RewriteUndo> undo;
    // undo is filled only when a whole rewrite block ends the record, whose "table" line set
    // bytesAtPairEnd to the new table's size. A block saying 5000 bytes beside a table of 4200
    // means the old table is still in place, so the history before the block is returned; a
    // missing table measures 0.
    RunHistory history = ParseRecord(path, ReadAll(path), end, &undo);
    // A kill between a repair's record and its rename leaves the old table, told by its size.
    if (undo && QFileInfo(QFileInfo(path).dir().filePath(history.tableName)).size() !=
                    history.bytesAtPairEnd)
        return std::move(undo->history);
    return history;
}

RunRecord::RunRecord(QString path, FileDescriptor file)
    : path_(std::move(path)), file_(std::move(file)) {}

std::unique_ptr<RunRecord> RunRecord::Create(const QString& path, const QString& tableName,
                                             const RunJob& job,
                                             const std::optional<UpdateJob>& update) {
    // Emptied only once it is ours: a run that holds a record of this name keeps it.
    FileDescriptor file = Locked(path, O_RDWR | O_CREAT);
    // Emptying comes after the lock, so a record held by another run is never cleared; any
    // MessageError from here on, RecordWriteFailed included, removes the file again.
    try {
        if (::ftruncate(file.Get(), 0) != 0)
            Refuse(path, SystemReason(errno));
        std::unique_ptr<RunRecord> record(new RunRecord(path, std::move(file)));
        record->history_.tableName = tableName;
        record->history_.job = job;
        record->history_.started = QDateTime::currentDateTimeUtc();
        record->history_.update = update;
        // An update job gets the update tag, keeping the pairing that ParseRecord demands.
        record->Append((update ? kUpdateTag : kTag) + '\n' +
                       JobLine(tableName, job, record->history_.started, update));
        return record;
    } catch (const MessageError&) {
        // A record without its job would stand in the way of every later resume in the folder.
        ::unlink(QFile::encodeName(path).constData());
        throw;
    }
}

std::unique_ptr<RunRecord> RunRecord::Take(const QString& path) {
    FileDescriptor file = Locked(path, O_RDWR);
    qint64 end = 0;
    const QByteArray bytes = ReadAll(path);
    std::optional<RewriteUndo> undo;
    RunHistory history = ParseRecord(path, bytes, end, &undo);
    // Cutting the file at the last whole line drops a torn tail or a cut-short rewrite block; the
    // lseek is needed because later write() calls go at the descriptor's offset, which opening
    // left at 0.
    if (::ftruncate(file.Get(), end) != 0 || ::lseek(file.Get(), end, SEEK_SET) != end)
        Refuse(path, SystemReason(errno));
    // Lines of this version may follow: an older program must not read them as its own.
    for (const QByteArray& older : kOlderTags)
        if ((bytes.startsWith(QByteArray(older + '\n')) ||
             bytes.startsWith(QByteArray(older + "\r\n"))) &&
            ::pwrite(file.Get(), kTag.constData(), std::size_t(kTag.size()), 0) != kTag.size())
            Refuse(path, SystemReason(errno));
    // size_ starts at the kept length, so the undo points that BeginRewrite takes are offsets in
    // this file.
    std::unique_ptr<RunRecord> record(new RunRecord(path, std::move(file)));
    record->history_ = std::move(history);
    record->size_ = end;
    record->undo_ = std::move(undo);
    return record;
}

// Each event method writes its line first and changes history_ only after: when Append throws, the
// history still matches the record on the disk.
void RunRecord::PairDone(qint64 i, qint64 j, qint64 rows, qint64 bytes) {
    Append(QByteArray("pair ") + QByteArray::number(i) + ' ' + QByteArray::number(j) + ' ' +
           QByteArray::number(rows) + ' ' + QByteArray::number(bytes) + '\n');
    history_.pairsDone.insert(i * history_.job.streetCodes.size() + j);
    history_.rowsAtPairEnd = rows;
    history_.bytesAtPairEnd = bytes;
}

void RunRecord::Incomplete(const QString& guid, int parts) {
    // Writes the union, for example 1 already listed and 4 now gives "incomplete
    // coordinates,card", because a reader replaces the entry with each line's set.
    StillMissing(guid, history_.incomplete.value(guid) | parts);
}

void RunRecord::StillMissing(const QString& guid, int parts) {
    QByteArrayList words;
    for (const PartName& name : kParts)
        if (parts & name.part)
            words.append(name.word.toByteArray());
    // With parts of 0 the parts word is empty, a line ApplyEvent refuses; Repaired is the call for
    // a house that misses nothing.
    Append("incomplete " + words.join(',') + ' ' + guid.toUtf8() + '\n');
    history_.incomplete.insert(guid, parts);
}

void RunRecord::PageLost(const LostPage& page, qint64 rows) {
    Append("lost " + QByteArray::number(page.i) + ' ' + QByteArray::number(page.j) + ' ' +
           QByteArray::number(page.page) + ' ' + QByteArray::number(rows) + '\n');
    history_.lostPages.insert(page, rows);
}

void RunRecord::PageFound(const LostPage& page) {
    Append("found " + QByteArray::number(page.i) + ' ' + QByteArray::number(page.j) + ' ' +
           QByteArray::number(page.page) + '\n');
    history_.lostPages.remove(page);
}

void RunRecord::BeginRewrite() {
    // The undo point is taken before the "rewrite" line is written, so undoing removes that line
    // too; rewriting_ keeps Append from dropping undo_ while the block is open.
    undo_ = RewriteUndo{size_, history_};
    rewriting_ = true;
    Append(kRewriteLine + '\n');
}

void RunRecord::TableRewritten(qint64 rows, qint64 bytes) {
    // rewriting_ is cleared before the write, yet Append keeps undo_ for a "table" line; the next
    // line of any other kind drops it.
    rewriting_ = false;
    Append("table " + QByteArray::number(rows) + ' ' + QByteArray::number(bytes) + '\n');
    history_.rowsAtPairEnd = rows;
    history_.bytesAtPairEnd = bytes;
}

void RunRecord::Repaired(const QString& guid) {
    Append("repaired " + guid.toUtf8() + '\n');
    history_.incomplete.remove(guid);
}

void RunRecord::UndoRewrite() {
    if (!undo_)
        return;
    // Truncates back to the "rewrite" line, moves the write offset there and syncs; the in-memory
    // history is restored only after all three succeed.
    if (::ftruncate(file_.Get(), undo_->recordEnd) != 0 ||
        ::lseek(file_.Get(), undo_->recordEnd, SEEK_SET) != undo_->recordEnd ||
        ::fdatasync(file_.Get()) != 0)
        throw RecordWriteFailed(
            QStringLiteral("Cannot write file \"%1\". %2").arg(path_, SystemReason(errno)));
    size_ = undo_->recordEnd;
    history_ = std::move(undo_->history);
    undo_.reset();
    rewriting_ = false;
}

void RunRecord::WorkbookMade() {
    Append(kWorkbookLine + '\n');
    history_.workbookMade = true;
}

void RunRecord::Append(const QByteArray& line) {
    // One write for the whole line: a kill leaves it whole or leaves a tail the reader drops.
    // On the disk before the run goes on, so that a power cut cannot undo what followed it.
    int error = WriteAll(&::write, file_.Get(), line.constData(), std::size_t(line.size()));
    // A failed write and a failed sync both end in RecordWriteFailed, with size_, undo_ and the
    // history left as they were.
    if (error == 0 && ::fdatasync(file_.Get()) != 0)
        error = errno;
    if (error != 0)
        throw RecordWriteFailed(
            QStringLiteral("Cannot write file \"%1\". %2").arg(path_, SystemReason(error)));
    size_ += line.size();
    // Inside a block, and for its closing "table" line, undo_ stays; any later line means the
    // block was followed, so nothing is left to undo.
    if (!rewriting_ && !line.startsWith("table "))
        undo_.reset(); // the rewrite's table is in place: nothing to undo any more
    // Every line, the "workbook" line included, clears a present workbookMade; WorkbookMade sets
    // it to true again after this.
    if (history_.workbookMade)
        history_.workbookMade = false;
}

QList<FoundRecord> RunRecordsIn(const QString& directory,
                                const std::function<void(const QString&)>& skipped) {
    QList<FoundRecord> found;
    // QDir::Time sorts by modification time, newest first; only files whose names match the
    // pattern are listed.
    const QFileInfoList files =
        QDir(directory).entryInfoList({QStringLiteral("data*.run")}, QDir::Files, QDir::Time);
    for (const QFileInfo& file : files) {
        try {
            found.append({file.absoluteFilePath(), ReadRunRecord(file.absoluteFilePath())});
        } catch (const MessageError& failure) {
            if (skipped)
                skipped(failure.message() + QStringLiteral(", пропускаем его"));
        }
    }
    return found;
}
