#pragma once

#include <optional>
#include <string_view>

// The number a reader of the workbook sees in a field: what the workbook makes a number cell of
// (PlainNumber: "40.00" is 40), or the same written with a decimal comma as a Russian reader
// writes it ("12,0" is 12). Any other text is no number.
std::optional<double> ShownNumber(std::string_view field);
