/*
 * Builds a sorted index of one table without keeping its rows. For each row it records the row's
 * byte offset, a key made from the house guid in the row's first field, and a hash of the whole
 * row. If widths are asked for, it measures them from the header names and the first 100 rows. It
 * also keeps the first row's trimmed region field. After sorting, only the first row of each house
 * stays, and the dropped rows are counted as repeated rows.
 */
#include "compare/HouseIndex.h"

#include "records/HouseGuidKey.h"
#include "records/TableHeader.h"
#include "records/TableRows.h"

#include <QHash>
#include <algorithm>

namespace {

// The header and this many rows size the columns, as in the export's workbook.
constexpr qint64 kWidthSampleRows = 100;
constexpr qsizetype kRegionColumn = ColumnIndex(2);
constexpr QByteArrayView kGuidKey = "houseGuid=";
constexpr QByteArrayView kTypeKey = "&houseTypeCode=";

// The guid of a row's passport link, as bytes; the row is known to carry one.
QByteArrayView GuidBytes(QByteArrayView row) {
    // The link is the first field. The guid runs from just after the guid key up to the type key,
    // or to the end of the field if there is no type key; for example,
    // "…houseGuid=abc&houseTypeCode=1" gives "abc".
    const qsizetype tab = row.indexOf('\t');
    QByteArrayView link = tab < 0 ? row : row.first(tab);
    link = link.sliced(link.indexOf(kGuidKey) + kGuidKey.size());
    if (const qsizetype end = link.indexOf(kTypeKey); end >= 0)
        link = link.first(end);
    return link;
}

// Skips `index` tabs and returns the text up to the next tab or to the end of the row; in the row
// "a\tb\tc", index 1 gives "b".
QByteArrayView Field(QByteArrayView row, qsizetype index) {
    qsizetype start = 0;
    for (qsizetype k = 0; k < index; ++k)
        start = row.indexOf('\t', start) + 1;
    const qsizetype end = row.indexOf('\t', start);
    return row.sliced(start, (end < 0 ? row.size() : end) - start);
}

// Measures each tab-separated field under its column number, counted from 0. The field after the
// last tab is measured too, even when it is empty.
void MeasureRow(QByteArrayView row, ColumnWidths& widths) {
    std::size_t column = 0;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = row.indexOf('\t', start);
        const QByteArrayView field = row.sliced(start, (end < 0 ? row.size() : end) - start);
        widths.Measure(column++, std::string_view(field.data(), std::size_t(field.size())));
        if (end < 0)
            return;
        start = end + 1;
    }
}

} // namespace

void HouseKey(QByteArrayView guid, HouseEntry& entry) {
    const HouseGuidKey key = HouseGuidKeyOf(guid);
    entry.keyHigh = key.high;
    entry.keyLow = key.low;
}

HouseIndex IndexTable(const QString& path, ColumnWidths* widths, qint64 expectedRows) {
    TableRowReader reader(path);
    HouseIndex index;
    index.path = path;
    // A negative size hint reserves nothing.
    index.houses.reserve(std::size_t(std::max<qint64>(expectedRows, 0)));
    if (widths != nullptr) {
        const QStringList& names = TableHeaderNames();
        // Header names are measured first, so a column is never narrower than its name.
        for (qsizetype column = 0; column < names.size(); ++column) {
            const QByteArray name = names[column].toUtf8();
            widths->Measure(std::size_t(column), std::string_view(name.data(), name.size()));
        }
    }
    QByteArrayView row;
    HouseEntry entry;
    // One entry is reused for every row: Next sets its offset, and the key and hash are
    // overwritten before each push_back.
    while (reader.Next(row, entry.offset)) {
        if (index.rows == 0)
            index.firstRegion = QString::fromUtf8(Field(row, kRegionColumn)).trimmed();
        // Only the first kWidthSampleRows rows are measured, which keeps a large table from
        // costing a width pass over every row.
        if (widths != nullptr && index.rows < kWidthSampleRows)
            MeasureRow(row, *widths);
        HouseKey(GuidBytes(row), entry);
        entry.rowHash = qHash(row, 0);
        index.houses.push_back(entry);
        ++index.rows;
    }
    // std::unique keeps the first entry of each run of entries with the same house. For example,
    // three rows of one house leave one entry and add 2 to repeatedRows.
    std::sort(index.houses.begin(), index.houses.end());
    // Sorted by key and then offset: the first row of a house comes first.
    const auto last =
        std::unique(index.houses.begin(), index.houses.end(),
                    [](const HouseEntry& a, const HouseEntry& b) { return a.SameHouse(b); });
    // Counted before the erase, while `last` still marks where the duplicates begin.
    index.repeatedRows = qint64(index.houses.end() - last);
    index.houses.erase(last, index.houses.end());
    return index;
}
