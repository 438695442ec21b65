#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <string_view>

// The groups the summary counts houses in, each read from one field of the table as the
// workbook shows it (ShownNumber). A field that gives no group falls in "не указан".
inline constexpr QStringView kNotGiven = u"не указан";

// The first year of the decade of a year of construction: 1950 for 1950 to 1959. A year is a
// whole number from 1000 to 2999.
std::optional<int> DecadeOf(std::string_view yearField);
// "1950-е".
QString DecadeName(int firstYear);

// Wear in bands of 20 %: "0–20 %" from 0 up to 20 (not included) and so on, "80–100 %" with 100
// itself. A wear is a number from 0 to 100.
QString WearGroup(std::string_view wearField);
// Every wear band in order, "не указан" last.
const QStringList& WearGroups();

// Floors in bands ("1–2", "3–5", "6–9", "10–16", "17–25", "26 и более"). A number of floors is
// a whole number of at least 1.
QString FloorGroup(std::string_view floorsField);
// Every floor band in order, "не указан" last.
const QStringList& FloorGroups();
