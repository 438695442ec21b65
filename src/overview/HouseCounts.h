#pragma once

#include "workbook/TableRowWatcher.h"
#include "workbook/WorkbookWriter.h"

#include <QHash>
#include <QString>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// One count of the summary: houses per group of one column, as a small table and its chart.
struct CountTable {
    QString title;       // the chart's title, "Дома по городам"
    QString groupHeader; // the counted column's name in the table
    WorkbookChart::Kind chart = WorkbookChart::Kind::Column;
    std::vector<std::pair<QString, qint64>> rows; // group, houses
};

// Counts the table's houses as the rows go by, in groups of a handful of columns (city, decade
// of construction, wear, wall material, floors) and without a point on the map. Holds the
// counts only: one entry per distinct city and wall material, never a row.
class HouseCounts {
public:
    // Groups of a text column shown before the rest go into "прочие".
    static constexpr std::size_t kLargestGroups = 20;

    void See(TableRowFields row);

    qint64 Houses() const { return houses_; }
    qint64 WithoutCoordinates() const { return withoutCoordinates_; }
    // The five counts, in the order the summary shows them.
    std::vector<CountTable> Tables() const;

private:
    // A column whose texts are the groups: the largest kLargestGroups, then "прочие", then
    // "не указан" (an empty field).
    // Looked up by the field's view, without a copy of it.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>()(text);
        }
    };
    struct TextCounts {
        std::unordered_map<std::string, qint64, TextHash, std::equal_to<>> byText;
        qint64 empty = 0;

        void Add(std::string_view text);
        std::vector<std::pair<QString, qint64>> Ranked() const;
    };

    qint64 houses_ = 0;
    qint64 withoutCoordinates_ = 0;
    TextCounts cities_;
    TextCounts walls_;
    std::map<int, qint64> decades_; // the decade's first year, 0 for none
    QHash<QString, qint64> wear_;
    QHash<QString, qint64> floors_;
};
