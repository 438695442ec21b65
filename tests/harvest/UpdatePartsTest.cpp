// The small parts of an update: the columns that decide whether a house changed, the update as
// its record keeps it, and the figures of its end line.
#include "harvest/UpdateBase.h"
#include "harvest/UpdateJob.h"
#include "harvest/UpdatePlan.h"

#include <QJsonObject>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The list is compared whole and in order, so adding, dropping or reordering any column fails the
// test.
TEST(UpdatePartsTest, TheItemColumnsAreThoseNoHouseRequestFills) {
    // The link, region, city, address, year, floors, cadastre number, operation year, series,
    // wear and its date, wall material, reconstruction year and energy class.
    EXPECT_EQ(ItemColumns(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 11, 12, 13, 14, 16, 17, 18}));
}

// One number and the text it must become, written in UTF-8 so the separator is compared as the
// exact character in the literal.
struct GroupedCase {
    qint64 number;
    const char* text;
};

class Grouped : public testing::TestWithParam<GroupedCase> {};

TEST_P(Grouped, SetsThousandsApartByASpace) {
    EXPECT_EQ(GroupedNumber(GetParam().number), QString::fromUtf8(GetParam().text));
}

// The cases sit on the borders: 0 and 999 get no space, 1000 is the first number to get one, and
// 1234567 needs two.
INSTANTIATE_TEST_SUITE_P(Numbers, Grouped,
                         testing::Values(GroupedCase{0, "0"}, GroupedCase{999, "999"},
                                         GroupedCase{1000, "1 000"}, GroupedCase{9445, "9 445"},
                                         GroupedCase{30000, "30 000"},
                                         GroupedCase{1234567, "1 234 567"}));

// A valid update that every DamagedUpdate case starts from, changing one key only, so each failure
// there comes from that key alone.
QJsonObject WholeUpdate() {
    return {{QStringLiteral("base"), QStringLiteral("data12.tab")},
            {QStringLiteral("baseDate"), QStringLiteral("2026-11-01")},
            {QStringLiteral("date"), QStringLiteral("2026-12-13")},
            {QStringLiteral("refresh"), 10},
            {QStringLiteral("baseBytes"), 4096}};
}

TEST(UpdatePartsTest, TheRecordKeepsTheUpdateWhole) {
    // The read must succeed and carry every field over; a date text turns into a QDate.
    const std::optional<UpdateJob> read = ReadUpdateJob(WholeUpdate());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->baseTable, QStringLiteral("data12.tab"));
    EXPECT_EQ(read->baseDate, QDate(2026, 11, 1));
    EXPECT_EQ(read->date, QDate(2026, 12, 13));
    EXPECT_EQ(read->refreshPercent, 10);
    EXPECT_EQ(read->baseBytes, 4096);
    // Writing the read job back with UpdateJobObject and reading it again must give an equal job,
    // so the writer and the reader have to agree on every field.
    EXPECT_EQ(ReadUpdateJob(UpdateJobObject(*read)), read);
}

// One damaged update, named for the test's output.
struct DamagedCase {
    const char* name;
    const char* key;
    QJsonValue value; // undefined: the key is left out
};

// gtest uses this PrintTo to show a failing parameter by its case name rather than as the raw
// bytes of the struct.
void PrintTo(const DamagedCase& row, std::ostream* os) {
    *os << row.name;
}

class DamagedUpdate : public testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedUpdate, IsNoUpdate) {
    QJsonObject object = WholeUpdate();
    // An undefined value drops the key; any other value replaces the existing one, since a
    // QJsonObject keeps one value per key.
    if (GetParam().value.isUndefined())
        object.remove(QString::fromLatin1(GetParam().key));
    else
        object.insert(QString::fromLatin1(GetParam().key), GetParam().value);
    EXPECT_FALSE(ReadUpdateJob(object).has_value());
}

// The generated names become test names, so they use underscores and must be unique. The refresh
// cases show that values just above 100 and just below 0 are refused, and a base of 0 bytes is
// refused too.
INSTANTIATE_TEST_SUITE_P(
    Objects, DamagedUpdate,
    testing::Values(DamagedCase{"no_base", "base", QJsonValue::Undefined},
                    DamagedCase{"base_in_another_folder", "base", QStringLiteral("../data12.tab")},
                    DamagedCase{"no_date", "date", QJsonValue::Undefined},
                    DamagedCase{"base_date_not_a_day", "baseDate", QStringLiteral("01.11.2026")},
                    DamagedCase{"refresh_above_all", "refresh", 101},
                    DamagedCase{"refresh_below_none", "refresh", -1},
                    DamagedCase{"empty_base_table", "baseBytes", 0}),
    [](const testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

} // namespace
