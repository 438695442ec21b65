/*
 * Maps a field's shown number to the group it is counted in: a decade of construction, a 20 % wear
 * band or a floor band. A field that is not a number in range gives no decade or "не указан". The
 * band names are built once into static lists; the group functions index into these lists, and
 * their order is the order of the summary's tables.
 */
#include "overview/HouseGroups.h"

#include "overview/ShownNumber.h"

#include <array>
#include <cmath>
#include <iterator>

namespace {

constexpr double kEarliestYear = 1000;
constexpr double kLatestYear = 2999;
constexpr double kWearBand = 20;
constexpr double kFullWear = 100;

struct FloorBand {
    int highest; // the band's top floor
    const char16_t* name;
};

constexpr std::array kFloorBands = {
    FloorBand{2, u"1–2"},    FloorBand{5, u"3–5"},    FloorBand{9, u"6–9"},
    FloorBand{16, u"10–16"}, FloorBand{25, u"17–25"},
};
constexpr const char16_t* kHighestFloorBand = u"26 и более";

bool IsWhole(double value) {
    return std::floor(value) == value;
}

QStringList MakeWearGroups() {
    QStringList groups;
    // Yields "0–20 %", "20–40 %" and so on up to "80–100 %": five bands, from 100 / 20.
    for (int low = 0; low < kFullWear; low += static_cast<int>(kWearBand))
        groups.append(QStringLiteral("%1–%2 %").arg(low).arg(low + static_cast<int>(kWearBand)));
    groups.append(kNotGiven.toString());
    return groups;
}

QStringList MakeFloorGroups() {
    QStringList groups;
    for (const FloorBand& band : kFloorBands)
        groups.append(QString::fromUtf16(band.name));
    groups.append(QString::fromUtf16(kHighestFloorBand));
    groups.append(kNotGiven.toString());
    return groups;
}

} // namespace

std::optional<int> DecadeOf(std::string_view yearField) {
    const std::optional<double> year = ShownNumber(yearField);
    if (!year || !IsWhole(*year) || *year < kEarliestYear || *year > kLatestYear)
        return std::nullopt;
    // Integer division drops the last digit: 1957 / 10 * 10 = 1950.
    return static_cast<int>(*year) / 10 * 10;
}

QString DecadeName(int firstYear) {
    return QString::number(firstYear) + QStringLiteral("-е");
}

QString WearGroup(std::string_view wearField) {
    const std::optional<double> wear = ShownNumber(wearField);
    if (!wear || *wear < 0 || *wear > kFullWear)
        return kNotGiven.toString();
    const int bands = static_cast<int>(kFullWear / kWearBand);
    // The min puts exactly 100 into the last band: 100 / 20 = 5, clamped to 4, which is "80–100
    // %". A wear of 39.9 gives 1, which is "20–40 %".
    const int band = std::min(static_cast<int>(*wear / kWearBand), bands - 1);
    return WearGroups()[band];
}

const QStringList& WearGroups() {
    static const QStringList groups = MakeWearGroups();
    return groups;
}

QString FloorGroup(std::string_view floorsField) {
    const std::optional<double> floors = ShownNumber(floorsField);
    if (!floors || !IsWhole(*floors) || *floors < 1)
        return kNotGiven.toString();
    for (std::size_t band = 0; band < kFloorBands.size(); ++band) {
        // The bands are checked from low to high, so the first top floor not below the count wins.
        // For example, 7 floors passes 2 and 5 and lands in "6–9"; anything above 25 falls through
        // to the highest band.
        if (*floors <= kFloorBands[band].highest)
            return FloorGroups()[static_cast<qsizetype>(band)];
    }
    return QString::fromUtf16(kHighestFloorBand);
}

const QStringList& FloorGroups() {
    static const QStringList groups = MakeFloorGroups();
    return groups;
}
