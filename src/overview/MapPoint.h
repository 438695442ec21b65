#pragma once

#include <optional>
#include <string_view>

struct MapPoint {
    double longitude = 0;
    double latitude = 0;

    bool operator==(const MapPoint&) const = default;
};

// The point of the coordinates column ("longitude,latitude"): the text before the first comma
// is the longitude, the text after it the latitude; each is a number (as in JSON: "-", digits,
// fraction, exponent) once the quotation marks, braces and spaces around it are removed. None
// when the two are not both numbers within range (longitude -180..180, latitude -90..90).
std::optional<MapPoint> PointOfCoordinates(std::string_view field);
