#include "overview/MapPoint.h"

#include <charconv>
#include <cmath>

namespace {

// What the portal's text may leave around a number: JSON's quotation marks and braces, and
// white space.
bool IsWrapping(char c) {
    return c == '"' || c == '{' || c == '}' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsJsonNumberStart(char c) {
    return c == '-' || (c >= '0' && c <= '9');
}

std::optional<double> Coordinate(std::string_view text, double limit) {
    while (!text.empty() && IsWrapping(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsWrapping(text.back()))
        text.remove_suffix(1);
    // from_chars takes "inf", "nan" and hexadecimal digits after "0x" as well; a number of
    // JSON's form begins with "-" or a digit and has no letters but the exponent's.
    if (text.empty() || !IsJsonNumberStart(text.front()) ||
        text.find_first_of("xXnNiI") != std::string_view::npos)
        return std::nullopt;
    double value = 0;
    const char* const last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    if (error != std::errc() || end != last || !std::isfinite(value) || std::fabs(value) > limit)
        return std::nullopt;
    return value == 0 ? 0.0 : value;
}

} // namespace

std::optional<MapPoint> PointOfCoordinates(std::string_view field) {
    const std::size_t comma = field.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    const std::optional<double> longitude = Coordinate(field.substr(0, comma), 180);
    const std::optional<double> latitude = Coordinate(field.substr(comma + 1), 90);
    if (!longitude || !latitude)
        return std::nullopt;
    return MapPoint{*longitude, *latitude};
}
