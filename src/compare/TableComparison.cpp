/*
 * Compares two tables house by house and writes the result as a workbook. Both tables are indexed,
 * and the two sorted indexes are merged to find removed houses, added houses, and houses present
 * in both. For a house in both, equal row hashes count it as unchanged. Otherwise both rows are
 * reread by offset, split into fields and compared column by column, and only a difference in some
 * field lists the house as changed. The summary sheet is created first but filled last, once the
 * counts and per-column totals are known. The workbook is written to a temporary file that is
 * committed only after the writer has closed.
 */
#include "compare/TableComparison.h"

#include "compare/ComparisonSummary.h"
#include "compare/HouseIndex.h"
#include "compare/HouseSheet.h"
#include "records/TableRows.h"
#include "workbook/ClassicNumbers.h"
#include "workbook/TemporaryWorkbookFile.h"
#include "workbook/WorkbookWriter.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <utility>

namespace {

// The rows that differ, by their offsets in the two tables.
struct Differences {
    // Offsets in the new table, sorted into file order.
    std::vector<qint64> added;                        // in the new table
    // Offsets in the old table, sorted into file order.
    std::vector<qint64> removed;                      // in the old table
    // Pairs of old and new offsets whose row hashes differ; they are sorted by the new offset.
    std::vector<std::pair<qint64, qint64>> rewritten; // old and new row, bytes not the same
    // Houses whose row hashes are equal. Their rows are not read again.
    qint64 identical = 0;
};

// A two-pointer merge over the two indexes, which IndexTable has already sorted and made unique
// per house. At each step, the smaller house is taken as removed or added, and a house in both
// advances both sides.
Differences Match(HouseIndex& oldIndex, HouseIndex& newIndex) {
    Differences found;
    const std::vector<HouseEntry>& olds = oldIndex.houses;
    const std::vector<HouseEntry>& news = newIndex.houses;
    std::size_t o = 0;
    std::size_t n = 0;
    while (o < olds.size() || n < news.size()) {
        // The SameHouse check is needed because the ordering also compares offsets, so an old
        // entry can sort before a new entry of the same house.
        if (n == news.size() ||
            (o < olds.size() && olds[o] < news[n] && !olds[o].SameHouse(news[n]))) {
            found.removed.push_back(olds[o++].offset);
        } else if (o == olds.size() || !olds[o].SameHouse(news[n])) {
            found.added.push_back(news[n++].offset);
        } else {
            // Equal hashes are counted as identical without comparing the bytes.
            if (olds[o].rowHash == news[n].rowHash)
                ++found.identical;
            else
                found.rewritten.emplace_back(olds[o].offset, news[n].offset);
            ++o;
            ++n;
        }
    }
    // The index is no longer needed: its memory goes before the workbook is written.
    std::vector<HouseEntry>().swap(oldIndex.houses);
    std::vector<HouseEntry>().swap(newIndex.houses);
    // The sheets list houses in the order of their tables.
    std::sort(found.added.begin(), found.added.end());
    std::sort(found.removed.begin(), found.removed.end());
    // Sorted by the new row's offset, so the changes sheet follows the new table's order.
    std::sort(found.rewritten.begin(), found.rewritten.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
    return found;
}

// Opens its own lookup on the table and reads each row at its offset, in the order given.
void ListRows(HouseSheet& sheet, const QString& path, const std::vector<qint64>& offsets) {
    TableRowLookup table(path);
    for (const qint64 offset : offsets)
        sheet.AddRow(SplitRow(table.RowAt(offset)));
}

// Only the file name is kept, not the full path.
TableFacts FactsOf(const HouseIndex& index) {
    const QFileInfo file(index.path);
    return {file.fileName(), index.rows, index.repeatedRows, file.lastModified(),
            index.firstRegion};
}

} // namespace

ComparisonCounts CompareTables(const QString& oldPath, const QString& newPath,
                               const QString& workbookPath, const QStringList& notes) {
    // Filled only while the new table is indexed; all three house sheets share it.
    ColumnWidths widths;
    HouseIndex oldIndex = IndexTable(oldPath);
    // The new table's rows guessed from the old one's bytes per row, a little more.
    const double bytesPerRow =
        double(QFileInfo(oldPath).size()) / double(std::max<qint64>(oldIndex.rows, 1));
    const auto expectedRows = qint64(double(QFileInfo(newPath).size()) / bytesPerRow * 1.02);
    // An empty old table gives no estimate, so nothing is reserved.
    HouseIndex newIndex = IndexTable(newPath, &widths, oldIndex.rows > 0 ? expectedRows : 0);
    ComparisonSummary summary;
    summary.oldTable = FactsOf(oldIndex);
    summary.newTable = FactsOf(newIndex);
    summary.notes = notes;
    const Differences differences = Match(oldIndex, newIndex);

    TemporaryWorkbookFile file(workbookPath);
    {
        const ClassicNumbers classicNumbers;
        WorkbookWriter writer(file.Path(), workbookPath);
        // Added before the house sheets so that it comes first in the workbook.
        const std::size_t summarySheet = writer.AddSheet(QStringLiteral("Сводка"));
        HouseSheet added(writer, QStringLiteral("Новые дома"), widths);
        HouseSheet removed(writer, QStringLiteral("Исчезнувшие дома"), widths);
        HouseSheet changed(writer, QStringLiteral("Изменения"), widths);
        ListRows(added, newPath, differences.added);
        ListRows(removed, oldPath, differences.removed);

        TableRowLookup oldTable(oldPath);
        TableRowLookup newTable(newPath);
        // Rows with different hashes but no different field (by SameField) are added to this count
        // below.
        summary.counts.unchanged = differences.identical;
        for (const auto& [oldOffset, newOffset] : differences.rewritten) {
            const RowFields oldFields = SplitRow(oldTable.RowAt(oldOffset));
            const RowFields newFields = SplitRow(newTable.RowAt(newOffset));
            HouseSheet::ChangedColumns columns;
            // Fields are compared over the new row's count of fields.
            for (std::size_t column = 0; column < newFields.size(); ++column)
                columns.set(column, !SameField(oldFields[column], newFields[column]));
            // A house whose row bytes differ but whose fields all compare the same is counted as
            // unchanged, not changed.
            if (columns.none()) {
                ++summary.counts.unchanged;
                continue;
            }
            changed.AddChangedRow(oldFields, newFields, columns);
            for (std::size_t column = 0; column < newFields.size(); ++column)
                summary.columnChanges[column] += columns.test(column) ? 1 : 0;
        }
        // The counts are taken from the sheets, so they match the rows actually written.
        summary.counts.added = added.Rows();
        summary.counts.removed = removed.Rows();
        summary.counts.changed = changed.Rows();
        WriteSummary(writer, summarySheet, summary);
        writer.Close();
    }
    // Runs after the block has ended, so the writer and the row lookups are gone before the file
    // takes its real name.
    file.Commit();
    return summary.counts;
}

// Gives an empty string when no page was lost, and CompareIntoDefaultWorkbook then passes no note.
QString LostPagesNote(const QString& tableName, qint64 lostPages) {
    if (lostPages <= 0)
        return {};
    return QStringLiteral("в выгрузке %1 не загружено страниц поиска: %2; дома с них показаны как "
                          "исчезнувшие")
        .arg(tableName)
        .arg(lostPages);
}

QString CompareIntoDefaultWorkbook(const QString& oldPath, const QString& newPath,
                                   qint64 newLostPages) {
    const QString workbook = DefaultComparisonPath(oldPath, newPath);
    const QString note = LostPagesNote(QFileInfo(newPath).fileName(), newLostPages);
    CompareTables(oldPath, newPath, workbook, note.isEmpty() ? QStringList() : QStringList{note});
    return workbook;
}

// completeBaseName drops only the last suffix, so "data3.tab" and "data7.tab" give
// "сравнение-data3-data7.xlsx" in the new table's folder.
QString DefaultComparisonPath(const QString& oldPath, const QString& newPath) {
    const QFileInfo oldFile(oldPath);
    const QFileInfo newFile(newPath);
    return newFile.dir().filePath(QStringLiteral("сравнение-%1-%2.xlsx")
                                      .arg(oldFile.completeBaseName(), newFile.completeBaseName()));
}
