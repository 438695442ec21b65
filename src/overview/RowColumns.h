#pragma once

#include "records/TableHeader.h"
#include "workbook/TableRowWatcher.h"

#include <cstddef>
#include <string_view>

// The table's columns that the summary and the map read, by their numbers in the header.
constexpr int kLinkColumn = 1;
constexpr int kCityColumn = 3;
constexpr int kAddressColumn = 4;
constexpr int kYearColumn = 5;
constexpr int kFloorsColumn = 6;
constexpr int kCoordinatesColumn = 8;
constexpr int kHouseTypeColumn = 9;
constexpr int kWearColumn = 13;
constexpr int kWallsColumn = 16;

// A field of a row by its column number; empty for a row cut short.
inline std::string_view FieldOf(TableRowFields row, int column) {
    const auto index = static_cast<std::size_t>(ColumnIndex(column));
    return index < row.size() ? row[index] : std::string_view();
}
