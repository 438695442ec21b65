/*
 * Reads a field as PlainNumber does, and only when that fails retries it with its single comma
 * turned into a decimal point.
 */
#include "overview/ShownNumber.h"

#include "workbook/PlainNumber.h"

#include <algorithm>
#include <string>

std::optional<double> ShownNumber(std::string_view field) {
    if (std::optional<double> number = PlainNumber(field))
        return number;
    // Text with two or more commas, such as "1,2,3", is no number.
    if (std::count(field.begin(), field.end(), ',') != 1)
        return std::nullopt;
    std::string withPoint(field);
    std::replace(withPoint.begin(), withPoint.end(), ',', '.');
    return PlainNumber(withPoint);
}
