/*
 * Loads the table of the run an update builds on and indexes its houses by guid key, so the update
 * can look up a listed house's old row and decide whether to carry it or ask again. The
 * constructor reads every row's offset and key, checks the row count against the run's record,
 * then sorts by key and keeps one entry per house. It then attaches the data source from the
 * carried list (when the base was itself an update), the missing parts from the record's
 * incomplete houses, and the due mark from the refresh percent. Find and RowText read rows back
 * through lookup_ by offset.
 */
#include "harvest/UpdateBase.h"

#include "base/MessageError.h"
#include "harvest/CarriedList.h"
#include "harvest/RunRecord.h"
#include "records/HouseGuidKey.h"
#include "records/HouseRow.h"
#include "records/TableHeader.h"
#include "records/TableReadBack.h"
#include "records/TableRowText.h"

#include <QHash>
#include <algorithm>
#include <numeric>

namespace {

// The guid's key; a lookup by a hashed key compares the row's guid, so a clash costs a read,
// never a wrong row.
void KeyOf(QByteArrayView guid, UpdateBase::House& house) {
    const HouseGuidKey key = HouseGuidKeyOf(guid);
    house.keyHigh = key.high;
    house.keyLow = key.low;
    house.hashed = key.hashed;
}

bool KeyLess(const UpdateBase::House& a, const UpdateBase::House& b) {
    return a.keyHigh != b.keyHigh ? a.keyHigh < b.keyHigh : a.keyLow < b.keyLow;
}

// Sorted by key, then by row: the first row of a house first.
bool KeyThenRowLess(const UpdateBase::House& a, const UpdateBase::House& b) {
    if (a.keyHigh != b.keyHigh || a.keyLow != b.keyLow)
        return KeyLess(a, b);
    return a.offset < b.offset;
}

// Columns that none of the three house requests fill, so they come from the search item alone;
// comparing only these tells whether a house's list item changed.
std::vector<int> ColumnsOfItem() {
    std::vector<int> columns;
    for (int column = 1; column <= TableColumnCount; ++column)
        if (!FilledByRequest(HouseRequest::Map, column) &&
            !FilledByRequest(HouseRequest::Passport, column) &&
            !FilledByRequest(HouseRequest::Card, column))
            columns.push_back(column);
    return columns;
}

} // namespace

const std::vector<int>& ItemColumns() {
    static const std::vector<int> columns = ColumnsOfItem();
    return columns;
}

QStringList RowFields(QByteArrayView row) {
    return QString::fromUtf8(row).split(u'\t');
}

bool SameItemColumns(const QStringList& left, const QStringList& right) {
    // A row split into a different number of fields never matches, even when its item columns
    // agree.
    if (left.size() != TableColumnCount || right.size() != TableColumnCount)
        return false;
    return std::all_of(ItemColumns().begin(), ItemColumns().end(), [&](int column) {
        return left[ColumnIndex(column)] == right[ColumnIndex(column)];
    });
}

bool SameItemColumns(const JsonValue& item, const QStringList& row) {
    // As the table writes them: the texts a row of this item alone would hold.
    const QStringList fresh = TableRowText(BuildHouseRow(item, {}, {}, {})).split(u'\t');
    return SameItemColumns(fresh, row);
}

UpdateBase::UpdateBase(const QString& folder, const UpdateJob& update)
    : tablePath_(folder + update.baseTable), lookup_(tablePath_) {
    const RunHistory history = ReadRunRecord(folder + RunRecordName(update.baseTable));
    // The base table itself is the first source; ReadCarriedList appends the sources of carried
    // rows.
    sources_.push_back({update.baseTable, update.baseDate});
    TableRowReader reader(tablePath_);
    QByteArrayView row;
    House house;
    // One House is reused for every row: only its offset and key are overwritten, so its other
    // fields keep their initial values.
    while (reader.Next(row, house.offset)) {
        const QString guid = RowHouseGuid(row);
        KeyOf(guid.toUtf8(), house);
        houses_.push_back(house);
        ++rows_;
    }
    if (rows_ != history.rowsAtPairEnd)
        throw MessageError(QStringLiteral("Таблица \"%1\" не подходит: в ней %2 строк, а по её "
                                          "записи %3; обновить её нельзя")
                               .arg(tablePath_)
                               .arg(rows_)
                               .arg(history.rowsAtPairEnd));
    // After this sort the first entry of each key is the house's first row, and std::unique keeps
    // exactly that one.
    std::sort(houses_.begin(), houses_.end(), KeyThenRowLess);
    houses_.erase(std::unique(houses_.begin(), houses_.end(),
                              [](const House& a, const House& b) {
                                  return !KeyLess(a, b) && !KeyLess(b, a);
                              }),
                  houses_.end());
    houses_.shrink_to_fit();
    // Only a base that was itself an update has carried rows whose data dates from older tables.
    if (history.update)
        ReadCarriedList(folder + CarriedListName(update.baseTable));
    for (auto missing = history.incomplete.cbegin(); missing != history.incomplete.cend();
         ++missing)
        if (const House* found = Find(missing.key()))
            const_cast<House*>(found)->missing = std::uint8_t(missing.value());
    MarkDue(update.refreshPercent);
}

void UpdateBase::ReadCarriedList(const QString& path) {
    QHash<QString, std::uint32_t> known;
    ReadCarriedRows(path, [&](const QString& guid, const DataSource& source) {
        const House* found = Find(guid);
        if (found == nullptr)
            return; // a row the base itself no longer has
        // Rows carried from the same table and date share one source id.
        const QString name = source.table + u'\t' + source.date.toString(Qt::ISODate);
        auto id = known.find(name);
        if (id == known.end()) {
            id = known.insert(name, std::uint32_t(sources_.size()));
            sources_.push_back(source);
        }
        const_cast<House*>(found)->source = id.value();
    });
}

void UpdateBase::MarkDue(int refreshPercent) {
    const qint64 count = qint64(houses_.size());
    // Rounds up: 250 houses at 10% gives (2500 + 99) / 100 = 25, and 3 houses at 10% gives 1; the
    // min caps percents above 100.
    due_ = std::min<qint64>(count, (count * refreshPercent + 99) / 100);
    std::vector<std::size_t> order(houses_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Oldest data first; of data of one date, the rows nearest the table's start.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const QDate& dateA = sources_[houses_[a].source].date;
        const QDate& dateB = sources_[houses_[b].source].date;
        if (dateA != dateB)
            return dateA < dateB;
        return houses_[a].offset < houses_[b].offset;
    });
    for (qint64 k = 0; k < due_; ++k)
        houses_[order[std::size_t(k)]].due = true;
}

const UpdateBase::House* UpdateBase::Find(const QString& guid) {
    House key;
    KeyOf(guid.toUtf8(), key);
    // houses_ holds one entry per key, so lower_bound finds the only candidate.
    const auto found = std::lower_bound(houses_.begin(), houses_.end(), key, KeyLess);
    if (found == houses_.end() || KeyLess(key, *found))
        return nullptr;
    // A key made from hashes may stand for another guid; the guid's own digits stand for it alone.
    if (key.hashed && RowHouseGuid(lookup_.RowAt(found->offset)) != guid)
        return nullptr;
    return &*found;
}

QByteArrayView UpdateBase::RowText(const House& house) {
    return lookup_.RowAt(house.offset);
}
