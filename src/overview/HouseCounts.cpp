/*
 * Tallies the summary's counts one table row at a time, then turns them into five small tables for
 * charts. City and wall material are ranked by size with the tail lumped together, decades come in
 * year order, and wear and floors keep their fixed band order. Every table ends with the "не
 * указан" row.
 */
#include "overview/HouseCounts.h"

#include "overview/HouseGroups.h"
#include "overview/MapPoint.h"
#include "overview/RowColumns.h"
#include "records/TableHeader.h"

#include <algorithm>

namespace {

constexpr QStringView kOthers = u"прочие";

QString HeaderOf(int column) {
    return TableHeaderNames()[ColumnIndex(column)];
}

std::vector<std::pair<QString, qint64>> InOrder(const QStringList& groups,
                                                const QHash<QString, qint64>& counts) {
    std::vector<std::pair<QString, qint64>> rows;
    for (const QString& group : groups)
        rows.emplace_back(group, counts.value(group));
    return rows;
}

} // namespace

void HouseCounts::TextCounts::Add(std::string_view text) {
    // Empty fields are counted apart from byText, so they never take a ranked place and always
    // appear in the last row, even at zero.
    if (text.empty()) {
        ++empty;
        return;
    }
    auto found = byText.find(text);
    // The transparent hash lets find take the string_view directly; only a text seen for the first
    // time is copied into a std::string key.
    if (found == byText.end())
        found = byText.emplace(text, 0).first;
    ++found->second;
}

std::vector<std::pair<QString, qint64>> HouseCounts::TextCounts::Ranked() const {
    // Pointers to the keys are sorted instead of copies of the texts; they stay valid because
    // byText is not changed here.
    std::vector<std::pair<const std::string*, qint64>> all;
    all.reserve(byText.size());
    for (const auto& [text, count] : byText)
        all.emplace_back(&text, count);
    // The largest first; equal counts by their text, so the order never depends on the hash.
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : *a.first < *b.first;
    });
    std::vector<std::pair<QString, qint64>> rows;
    qint64 others = 0;
    // For example, with 25 distinct cities the 20 largest get rows of their own and the counts of
    // the other 5 are summed into one "прочие" row. That row is left out when its sum is zero.
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (i < kLargestGroups)
            rows.emplace_back(QString::fromStdString(*all[i].first), all[i].second);
        else
            others += all[i].second;
    }
    if (others > 0)
        rows.emplace_back(kOthers.toString(), others);
    rows.emplace_back(kNotGiven.toString(), empty);
    return rows;
}

void HouseCounts::See(TableRowFields row) {
    ++houses_;
    if (!PointOfCoordinates(FieldOf(row, kCoordinatesColumn)))
        ++withoutCoordinates_;
    cities_.Add(FieldOf(row, kCityColumn));
    walls_.Add(FieldOf(row, kWallsColumn));
    // A year that gives no decade is counted under key 0, which Tables turns into the "не указан"
    // row.
    ++decades_[DecadeOf(FieldOf(row, kYearColumn)).value_or(0)];
    ++wear_[WearGroup(FieldOf(row, kWearColumn))];
    ++floors_[FloorGroup(FieldOf(row, kFloorsColumn))];
}

std::vector<CountTable> HouseCounts::Tables() const {
    std::vector<std::pair<QString, qint64>> decades;
    // std::map keeps the decades ascending, so the chart runs from the earliest. The 0 entry is
    // skipped here and appended last.
    for (const auto& [first, count] : decades_) {
        if (first != 0)
            decades.emplace_back(DecadeName(first), count);
    }
    const auto none = decades_.find(0);
    decades.emplace_back(kNotGiven.toString(), none == decades_.end() ? 0 : none->second);

    using Kind = WorkbookChart::Kind;
    return {
        {QStringLiteral("Дома по городам"), HeaderOf(kCityColumn), Kind::Bar, cities_.Ranked()},
        {QStringLiteral("Дома по десятилетиям постройки"), HeaderOf(kYearColumn), Kind::Column,
         decades},
        {QStringLiteral("Дома по износу"), HeaderOf(kWearColumn), Kind::Column,
         InOrder(WearGroups(), wear_)},
        {QStringLiteral("Дома по материалу стен"), HeaderOf(kWallsColumn), Kind::Pie,
         walls_.Ranked()},
        {QStringLiteral("Дома по этажности"), HeaderOf(kFloorsColumn), Kind::Column,
         InOrder(FloorGroups(), floors_)},
    };
}
