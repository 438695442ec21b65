// The summary sheet and the map file made from a table, read back by check_overview.py against
// the table (openpyxl for the cells, the chart parts as XML, json with RFC 7946's rules for the
// map); and the table's own sheet, unchanged by the summary after it.
#include "ChildProcess.h"
#include "WorkbookTestSupport.h"
#include "overview/HouseMapFile.h"
#include "overview/SummarySheet.h"
#include "records/TableHeader.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The fields of the columns the summary and the map read, cycled through row by row: every
// awkward text meets every other often enough to be counted in more than one group.
const char* const kCities[] = {"г. Первомайск", "пгт. Заречный", "г. Первомайск", "п. Лесной", ""};
const char* const kYears[] = {"1962", "", "1987.0", "нет данных", "1959", "2015", "1962 г.", "0"};
const char* const kFloors[] = {"5", "9.0", "", "12", "1", "30", "2,5", "-1", "25"};
const char* const kCoordinates[] = {"37.617,55.755", "\"37.6\",\"55.7\"", "",
                                    "37.617,",       "30.3}, 59.9",       "200,10",
                                    "null,null",     "-0.5,51.5"};
const char* const kWear[] = {"12.3", "12,0", "около 30", "", "-5", "150", "100", "40.00", "79,9"};
const char* const kWalls[] = {"Кирпич", "Панель", "", "[{\"code\":\"1\",\"name\":\"Кирпич\"}]",
                              "Кирпич"};
const char* const kTypes[] = {"Многоквартирный", "Жилой дом", ""};

template <std::size_t N> QString Pick(const char* const (&texts)[N], int n) {
    return QString::fromUtf8(texts[n % N]);
}

// 23 more cities of one house each beyond the first rows: more than the summary names.
QString CityOf(int n) {
    return n < 60 ? Pick(kCities, n) : QStringLiteral("с. Малое-%1").arg(n);
}

std::vector<QStringList> MakeTable(int rows) {
    std::vector<QStringList> lines{TableHeaderNames()};
    for (int n = 0; n < rows; ++n) {
        QStringList row(TableColumnCount);
        const QString guid =
            QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QChar(u'0'));
        row[ColumnIndex(1)] = QStringLiteral("https://portal.test/#!/passport/show?houseGuid=") +
                              guid + QStringLiteral("&houseTypeCode=1");
        row[ColumnIndex(3)] = CityOf(n);
        // Quotation marks, a backslash and a control character, which the map file escapes.
        row[ColumnIndex(4)] = QStringLiteral("г. Первомайск, ул. \"Новая\", д. %1 \\ 2\x01").arg(n);
        row[ColumnIndex(5)] = Pick(kYears, n);
        row[ColumnIndex(6)] = Pick(kFloors, n);
        row[ColumnIndex(8)] = Pick(kCoordinates, n);
        row[ColumnIndex(9)] = Pick(kTypes, n);
        row[ColumnIndex(13)] = Pick(kWear, n);
        row[ColumnIndex(16)] = Pick(kWalls, n);
        lines.push_back(row);
    }
    return lines;
}

RunFacts Facts() {
    RunFacts facts;
    facts.region = QStringLiteral("Тестовая обл");
    facts.cities = QStringList{QStringLiteral("Первомайск г"), QStringLiteral("Заречный пгт")};
    facts.streets = QStringList{QStringLiteral("Не задана")};
    facts.tableName = QStringLiteral("data7.tab");
    facts.started = QDateTime(QDate(2026, 12, 1), QTime(8, 0, 5));
    facts.ended = QDateTime(QDate(2026, 12, 8), QTime(17, 30, 0));
    facts.incompleteHouses = 3;
    facts.lostPages = 1;
    return facts;
}

QJsonObject FactCells(const RunFacts& facts) {
    return QJsonObject{{QStringLiteral("Регион"), facts.region},
                       {QStringLiteral("Города"), facts.cities.join(QStringLiteral(", "))},
                       {QStringLiteral("Улицы"), facts.streets.join(QStringLiteral(", "))},
                       {QStringLiteral("Таблица"), facts.tableName},
                       {QStringLiteral("Домов с неполными данными"), facts.incompleteHouses},
                       {QStringLiteral("Потерянных страниц поиска"), facts.lostPages}};
}

// check_overview.py's differences; empty when it found none.
QString OverviewDifferences(const QString& folder, const QString& name, const QJsonObject& facts) {
    const QString factsPath = folder + QStringLiteral("/facts.json");
    WriteFileBytes(factsPath, QJsonDocument(facts).toJson(QJsonDocument::Compact));
    ChildProcess check({QStringLiteral(OVERVIEW_PYTHON), QStringLiteral(OVERVIEW_CHECK),
                        folder + u'/' + name + QStringLiteral(".tab"),
                        folder + u'/' + name + QStringLiteral(".xlsx"),
                        folder + u'/' + name + QStringLiteral(".geojson"), factsPath});
    QStringList lines;
    for (QByteArray line; !(line = check.ReadLine(60000)).isEmpty();)
        lines.append(QString::fromUtf8(line).trimmed());
    const int status = check.Wait(60000);
    return status == 0 ? QString() : QStringLiteral("status %1\n").arg(status) + lines.join(u'\n');
}

constexpr int kRows = 83;

} // namespace

TEST(SummaryReadBack, CountsChartsAndMapAgreeWithTheTable) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString tablePath = dir.filePath(QStringLiteral("data7.tab"));
    WriteFileBytes(tablePath, TableBytes(MakeTable(kRows)));

    const RunFacts facts = Facts();
    SummarySheet summary(facts);
    HouseMapFile map(HouseMapPath(tablePath));
    SpreadsheetTable sheet;
    sheet.OpenText(tablePath);
    sheet.FreezeHeaderRow();
    sheet.AddSheetAfterTable(summary);
    sheet.WatchRows(map);
    sheet.SaveAs(dir.filePath(QStringLiteral("data7.xlsx")));
    sheet.Close();
    map.Commit();

    EXPECT_EQ(OverviewDifferences(dir.path(), QStringLiteral("data7"), FactCells(facts)),
              QString());
    // Neither the map's temporary file nor the workbook's is left beside them.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files), QStringList());
}

TEST(SummaryReadBack, TheTablesSheetIsTheSameWithTheSummaryAfterIt) {
    const QByteArray table = TableBytes(MakeTable(kRows));
    const Converted alone = Convert(table);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString tablePath = dir.filePath(QStringLiteral("data7.tab"));
    const QString workbookPath = dir.filePath(QStringLiteral("data7.xlsx"));
    WriteFileBytes(tablePath, table);
    SummarySheet summary(Facts());
    SpreadsheetTable sheet;
    sheet.OpenText(tablePath);
    sheet.FreezeHeaderRow();
    sheet.AddSheetAfterTable(summary);
    sheet.SaveAs(workbookPath);
    const std::vector<ReadSheet> sheets = ReadWorkbook(workbookPath);

    ASSERT_EQ(alone.sheets.size(), 1u);
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0].pane, alone.sheets[0].pane);
    EXPECT_EQ(sheets[0].widths, alone.sheets[0].widths);
    ASSERT_EQ(sheets[0].RowCount(), alone.sheets[0].RowCount());
    for (int row = 0; row < alone.sheets[0].RowCount(); ++row)
        EXPECT_EQ(sheets[0].Row(row), alone.sheets[0].Row(row)) << row;
}
