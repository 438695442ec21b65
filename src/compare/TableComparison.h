#pragma once

#include <QString>
#include <QStringList>

// What two tables of this program differ in, house by house (the key is the house guid of the
// row's link; a house in several rows counts by its first row).
struct ComparisonCounts {
    qint64 added = 0;
    qint64 removed = 0;
    qint64 changed = 0;
    qint64 unchanged = 0;
};

// Compares the tables and writes the comparison workbook at `workbookPath`: the sheets
// "Сводка", "Новые дома", "Исчезнувшие дома" and "Изменения". Neither table is held in memory:
// both are indexed (guid, row offset, row hash) and only the rows that differ are read again.
// Fails with a MessageError that names the file, the line and the reason when a table is not
// this program's or is cut short; the workbook is written under a temporary name and takes its
// real name only when it is whole, so a failure leaves no workbook and no older one replaced.
// `notes` are said on the summary sheet below the tables (see LostPagesNote).
ComparisonCounts CompareTables(const QString& oldPath, const QString& newPath,
                               const QString& workbookPath, const QStringList& notes = {});

// What a comparison must say of a new table whose run lost search pages: the houses of those
// pages are missing from it, so they are listed as gone. Empty when no page was lost.
QString LostPagesNote(const QString& tableName, qint64 lostPages);

// The comparison of a new table whose run lost `newLostPages` search pages with an old one, in
// the workbook at the default path (with the note of the lost pages when there are any); gives
// that path.
QString CompareIntoDefaultWorkbook(const QString& oldPath, const QString& newPath,
                                   qint64 newLostPages);

// The workbook's default path: beside the new table, "сравнение-<old>-<new>.xlsx" with the
// tables' names without ".tab".
QString DefaultComparisonPath(const QString& oldPath, const QString& newPath);
