// The rules by which the summary and the map read the table's fields: a coordinates text and the
// point it gives (or none), the number a field shows, and the group of a year, a wear and floors.
#include "overview/HouseGroups.h"
#include "overview/MapPoint.h"
#include "overview/ShownNumber.h"

#include <gtest/gtest.h>
#include <optional>
#include <ostream>

// gtest uses this PrintTo to print a failing QString as quoted UTF-8 text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// A coordinates text and the point it must give; nullopt means it must give no point.
struct PointCase {
    const char* field;
    std::optional<MapPoint> point;
};

// The first number is the longitude and the second the latitude: "-73.9857,40.7484" gives
// longitude -73.9857. Both bounds are inclusive (±180, ±90). Surrounding quotes, braces and spaces
// are stripped and exponents are read, but a leading plus, hex, inf, nan, an inner space, a third
// number or a missing half gives no point.
const PointCase kPointCases[] = {
    {"37.617,55.755", MapPoint{37.617, 55.755}},
    {"-73.9857,40.7484", MapPoint{-73.9857, 40.7484}},
    // Quotation marks and braces that the portal's text leaves around the numbers.
    {"\"37.617\",\"55.755\"", MapPoint{37.617, 55.755}},
    {"37.617},55.755", MapPoint{37.617, 55.755}},
    {"{ 37.617 }, 55.755 ", MapPoint{37.617, 55.755}},
    {"37,55", MapPoint{37, 55}},
    {"1.5e1,-2E1", MapPoint{15, -20}},
    {"180,90", MapPoint{180, 90}},
    {"-180,-90", MapPoint{-180, -90}},
    {"-0,0", MapPoint{0, 0}},
    // No point.
    {"", std::nullopt},
    {"37.617,", std::nullopt},
    {",55.755", std::nullopt},
    {"37.617", std::nullopt},
    {"180.0001,0", std::nullopt},
    {"0,-90.5", std::nullopt},
    {"55.755,181", std::nullopt},
    {"null,null", std::nullopt},
    {"37.617,55.755,1", std::nullopt},
    {"37.6x,55.7", std::nullopt},
    {"inf,0", std::nullopt},
    {"0,nan", std::nullopt},
    {"0x1A,0", std::nullopt},
    {"+37.6,55.7", std::nullopt},
    {"37 .6,55.7", std::nullopt},
    {"\"\",\"\"", std::nullopt},
};

class CoordinatePointTest : public testing::TestWithParam<PointCase> {};

} // namespace

TEST_P(CoordinatePointTest, TextGivesItsPointOrNone) {
    const PointCase& c = GetParam();
    const std::optional<MapPoint> point = PointOfCoordinates(c.field);
    // This is an ASSERT, so the lines below only dereference c.point when both optionals hold a
    // value.
    ASSERT_EQ(point.has_value(), c.point.has_value()) << c.field;
    if (point) {
        // EXPECT_DOUBLE_EQ allows a few units of last-place error, so "-0,0" passes as 0, because
        // -0.0 equals 0.0.
        EXPECT_DOUBLE_EQ(point->longitude, c.point->longitude) << c.field;
        EXPECT_DOUBLE_EQ(point->latitude, c.point->latitude) << c.field;
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, CoordinatePointTest, testing::ValuesIn(kPointCases));

namespace {

struct NumberCase {
    const char* field;
    std::optional<double> number;
};

// Either a dot or a comma is read as the decimal mark, but only one mark per text. A trailing mark
// is allowed ("40.", "12,"). A leading mark, a leading zero, a leading space, an exponent, a unit
// or any word gives no number.
const NumberCase kNumberCases[] = {
    {"12", 12},  {"12.0", 12}, {"12,0", 12}, {"40.00", 40},    {"0,5", 0.5},  {"-2,5", -2.5},
    {"40.", 40}, {"", {}},     {"12 %", {}}, {"около 30", {}}, {"1,2,3", {}}, {"1.2,3", {}},
    {"012", {}}, {" 12", {}},  {"1e5", {}},  {"12,", 12},      {",5", {}},
};

class ShownNumberTest : public testing::TestWithParam<NumberCase> {};

} // namespace

TEST_P(ShownNumberTest, FieldShowsItsNumberOrNone) {
    // The optionals are compared exactly; the expected values such as 0.5 and -2.5 are exact in
    // binary, so "-2,5" must give precisely -2.5.
    EXPECT_EQ(ShownNumber(GetParam().field), GetParam().number) << GetParam().field;
}

INSTANTIATE_TEST_SUITE_P(Texts, ShownNumberTest, testing::ValuesIn(kNumberCases));

namespace {

// One field text read three ways (as a year, as a wear percent and as a floor count), with the
// expected Cyrillic group names as UTF-16.
struct GroupCase {
    const char* field;
    const char16_t* decade;
    const char16_t* wear;
    const char16_t* floors;
};

// A band includes its lower bound: "20" is wear 20–40 % and "80" is 80–100 %. Floors must be whole
// ("19,9" gives none, "9.0" gives 6–9) and must be at least 1. Years run from 1000 to 2999: "999"
// and "3000" give no decade, and "1960.5" gives none while "1960.0" gives the 1960s. Wear above
// 100 or below 0 gives none.
const GroupCase kGroupCases[] = {
    {"1", u"не указан", u"0–20 %", u"1–2"},
    {"0", u"не указан", u"0–20 %", u"не указан"},
    {"2", u"не указан", u"0–20 %", u"1–2"},
    {"5", u"не указан", u"0–20 %", u"3–5"},
    {"9.0", u"не указан", u"0–20 %", u"6–9"},
    {"19,9", u"не указан", u"0–20 %", u"не указан"},
    {"20", u"не указан", u"20–40 %", u"17–25"},
    {"25", u"не указан", u"20–40 %", u"17–25"},
    {"26", u"не указан", u"20–40 %", u"26 и более"},
    {"79.99", u"не указан", u"60–80 %", u"не указан"},
    {"80", u"не указан", u"80–100 %", u"26 и более"},
    {"100", u"не указан", u"80–100 %", u"26 и более"},
    {"100.5", u"не указан", u"не указан", u"не указан"},
    {"-5", u"не указан", u"не указан", u"не указан"},
    {"999", u"не указан", u"не указан", u"26 и более"},
    {"1000", u"1000-е", u"не указан", u"26 и более"},
    {"1959", u"1950-е", u"не указан", u"26 и более"},
    {"1960.0", u"1960-е", u"не указан", u"26 и более"},
    {"1960.5", u"не указан", u"не указан", u"не указан"},
    {"2999", u"2990-е", u"не указан", u"26 и более"},
    {"3000", u"не указан", u"не указан", u"26 и более"},
    {"", u"не указан", u"не указан", u"не указан"},
    {"нет данных", u"не указан", u"не указан", u"не указан"},
    {"1962 г.", u"не указан", u"не указан", u"не указан"},
};

class HouseGroupTest : public testing::TestWithParam<GroupCase> {};

// The decade is turned into one text, with no decade becoming kNotGiven's text, so that both
// outcomes compare against a single expected string.
QString DecadeText(std::string_view field) {
    const std::optional<int> decade = DecadeOf(field);
    return decade ? DecadeName(*decade) : kNotGiven.toString();
}

} // namespace

TEST_P(HouseGroupTest, FieldFallsInItsDecadeWearBandAndFloorBand) {
    const GroupCase& c = GetParam();
    EXPECT_EQ(DecadeText(c.field), QString::fromUtf16(c.decade)) << c.field;
    EXPECT_EQ(WearGroup(c.field), QString::fromUtf16(c.wear)) << c.field;
    EXPECT_EQ(FloorGroup(c.field), QString::fromUtf16(c.floors)) << c.field;
}

INSTANTIATE_TEST_SUITE_P(Fields, HouseGroupTest, testing::ValuesIn(kGroupCases));
