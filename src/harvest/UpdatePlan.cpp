/*
 * Prepares the update of a finished run. NewestUpdateBase and UpdateBasesOfEveryJob choose bases
 * from the folder's records, which are taken newest first. PlanUpdate then checks that the base's
 * table still has the size and row count its record kept, and fills an UpdateJob with the base's
 * data date, today's date and the base's byte size. Every refusal is a RunRefusal raised before
 * anything is written. The file also formats dates and grouped numbers for the messages.
 */
#include "harvest/UpdatePlan.h"

#include "base/MessageError.h"
#include "records/TableRows.h"

#include <QFileInfo>
#include <algorithm>

namespace {

// The run's name as given to --run: its table name without ".tab".
QString RunName(const FoundRecord& run) {
    QString name = run.history.tableName;
    if (name.endsWith(QLatin1String(".tab")))
        name.chop(4);
    return name;
}

// Whether the table ends exactly where the record's last line about it says.
bool TableMatchesRecord(const QString& tablePath, const RunHistory& history) {
    // The size is compared first because that test is cheap; the rows are counted, a read of the
    // whole table, only when the size matches. A table the reader cannot parse throws a
    // MessageError and counts as a mismatch.
    if (QFileInfo(tablePath).size() != history.bytesAtPairEnd)
        return false;
    try {
        TableRowReader reader(tablePath);
        QByteArrayView row;
        qint64 offset = 0;
        qint64 rows = 0;
        while (reader.Next(row, offset))
            ++rows;
        return rows == history.rowsAtPairEnd;
    } catch (const MessageError&) {
        return false;
    }
}

} // namespace

QString GroupedNumber(qint64 number) {
    QString digits = QString::number(number);
    // Inserts a space every three digits from the right and stops before the first digit, or
    // before the sign and first digit of a negative number. For example, 1234567 gets spaces at 4
    // and then 1, giving "1 234 567"; -1234 gets one at 2, giving "-1 234"; -123 gets none.
    for (qsizetype at = digits.size() - 3; at > (number < 0 ? 1 : 0); at -= 3)
        digits.insert(at, u' ');
    return digits;
}

QString DayText(const QDate& date) {
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

QDate DataDateOf(const QString& folder, const FoundRecord& run) {
    if (run.history.update)
        return run.history.update->date;
    const QFileInfo table(folder + run.history.tableName);
    QDateTime when = table.lastModified();
    // The run's start as its record keeps it; a record of an older version by its file's birth.
    const QDateTime born = run.history.started.isValid() ? run.history.started.toLocalTime()
                                                         : QFileInfo(run.path).birthTime();
    // The earlier of the two times is kept, so the data is never dated later than either of them
    // shows.
    if (born.isValid() && born < when)
        when = born;
    return when.date();
}

UpdateJob PlanUpdate(const QString& folder, const FoundRecord& base, int refreshPercent) {
    const QString name = RunName(base);
    if (!base.history.Finished())
        throw RunRefusal(QStringLiteral("Выгрузка %1 не завершена, обновлять её рано: сначала "
                                        "продолжите её (--resume --run %2)")
                             .arg(base.history.tableName, name));
    const QString tablePath = folder + base.history.tableName;
    if (!TableMatchesRecord(tablePath, base.history))
        throw RunRefusal(QStringLiteral("Таблица %1 не совпадает с записью выгрузки %2 (строк "
                                        "по записи %3): обновить её нельзя; начните новую "
                                        "выгрузку")
                             .arg(tablePath, RunRecordName(base.history.tableName))
                             .arg(base.history.rowsAtPairEnd));
    UpdateJob update;
    update.baseTable = base.history.tableName;
    update.baseDate = DataDateOf(folder, base);
    update.date = QDate::currentDate();
    update.refreshPercent = refreshPercent;
    update.baseBytes = base.history.bytesAtPairEnd;
    return update;
}

const FoundRecord& NewestUpdateBase(const QList<FoundRecord>& found, const QString& folder) {
    const auto finished = std::find_if(found.begin(), found.end(),
                                       [](const FoundRecord& r) { return r.history.Finished(); });
    if (finished == found.end())
        throw RunRefusal(QStringLiteral("В папке \"%1\" нет завершённой выгрузки, обновлять "
                                        "нечего: начните новую выгрузку")
                             .arg(folder));
    // Every record before the finished one is newer. If one of the same job is still unfinished,
    // updating the older finished run would pass over that run instead of continuing it.
    for (auto later = found.begin(); later != finished; ++later)
        if (later->history.job == finished->history.job)
            throw RunRefusal(
                QStringLiteral("Выгрузка %1 того же задания, что и %2, не "
                               "завершена: сначала продолжите её (--resume --run "
                               "%3)")
                    .arg(later->history.tableName, finished->history.tableName, RunName(*later)));
    return *finished;
}

QList<FoundRecord> UpdateBasesOfEveryJob(const QList<FoundRecord>& found) {
    QList<FoundRecord> bases;
    QList<RunJob> jobs;
    for (const FoundRecord& run : found) {
        // Because the list is newest first, the first record seen for each job is its newest,
        // finished or not. contains is a linear search, so the cost grows with the square of the
        // number of jobs.
        if (jobs.contains(run.history.job))
            continue;
        jobs.append(run.history.job);
        bases.append(run);
    }
    return bases;
}
