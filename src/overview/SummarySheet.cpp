/*
 * Writes the sheet "Сводка" with widened label and value columns, fitted to the page width. The
 * run's facts come first, one row each; the rows for incomplete houses and lost search pages
 * appear only when their counts are above zero. Then each count table of HouseCounts follows, with
 * a chart whose data range is that table's own cells, anchored to the right of it. SheetRows holds
 * the next free row. WriteCount moves it past both the table and its chart, so the writer receives
 * rows in increasing order only.
 */
#include "overview/SummarySheet.h"

#include "workbook/CellText.h"
#include "workbook/SpreadsheetTable.h"
#include "workbook/WorkbookWriter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::size_t kLabelColumn = 0;
constexpr std::size_t kValueColumn = 1;
// Column D, so column C stays empty between the values and the charts.
constexpr std::size_t kChartColumn = 3;
constexpr double kLabelWidth = 36;
constexpr double kValueWidth = 20;
// The header of each count table's value column and the series name of each chart.
constexpr QStringView kHouses = u"Домов";
// Rows a chart covers at its default size (288 pixels of 20-pixel rows).
constexpr std::uint32_t kChartRows = 15;

// A text as a cell can hold it (cut to a cell's length: the list of a region's streets may be
// longer).
std::string CellOf(const QString& text) {
    std::string cell;
    MakeCellText(text.toStdString(), false, SpreadsheetTable::kCellTextLimit, cell);
    return cell;
}

// Writes the summary's rows top to bottom: the writer keeps a sheet's rows in order only.
class SheetRows {
public:
    SheetRows(WorkbookWriter& writer, std::size_t sheet) : writer_(writer), sheet_(sheet) {}

    std::uint32_t Row() const { return row_; }
    void Skip(std::uint32_t rows) { row_ += rows; }

    // The title takes column 0 only, the label column.
    void Title(const QString& text) { writer_.WriteTitle(sheet_, row_++, 0, CellOf(text)); }
    void Text(const QString& label, const QString& value) {
        writer_.WriteText(sheet_, row_, kLabelColumn, CellOf(label), false);
        writer_.WriteText(sheet_, row_++, kValueColumn, CellOf(value), false);
    }
    void Number(const QString& label, qint64 value) {
        writer_.WriteText(sheet_, row_, kLabelColumn, CellOf(label), false);
        writer_.WriteNumber(sheet_, row_++, kValueColumn, static_cast<double>(value), false);
    }
    // An invalid time leaves the value cell empty but still takes its row, so the rows below keep
    // their places.
    void Time(const QString& label, const QDateTime& value) {
        writer_.WriteText(sheet_, row_, kLabelColumn, CellOf(label), false);
        if (value.isValid())
            writer_.WriteDateTime(sheet_, row_, kValueColumn, value);
        ++row_;
    }
    // The count table's header row: the chart's data range starts on the row below it.
    void Heading(const QString& label, const QString& value) {
        writer_.WriteText(sheet_, row_, kLabelColumn, CellOf(label), true);
        writer_.WriteText(sheet_, row_++, kValueColumn, CellOf(value), true);
    }

private:
    WorkbookWriter& writer_;
    std::size_t sheet_;
    std::uint32_t row_ = 0;
};

void WriteCount(WorkbookWriter& writer, std::size_t sheet, SheetRows& rows,
                const CountTable& count) {
    // The heading's row; the chart is anchored here, and its data runs from the next row to the
    // last group's row. With no groups, lastRow is top, one row above firstRow.
    const std::uint32_t top = rows.Row();
    rows.Heading(count.groupHeader, kHouses.toString());
    for (const auto& [group, houses] : count.rows)
        rows.Number(group, houses);
    // A bar chart grows with its table, so that every bar keeps room for its label.
    const std::uint32_t used = rows.Row() - top;
    // Pie and other kinds keep the default height. A bar chart of more than 15 rows (heading
    // included) is stretched in proportion, so chartRows comes out about equal to used.
    const double scale = count.chart == WorkbookChart::Kind::Bar
                             ? std::max(1.0, static_cast<double>(used) / kChartRows)
                             : 1.0;
    const auto chartRows = static_cast<std::uint32_t>(std::ceil(scale * kChartRows));
    const WorkbookChart chart{.kind = count.chart,
                              .title = count.title,
                              .seriesName = kHouses.toString(),
                              .dataSheet = sheet,
                              .firstRow = top + 1,
                              .lastRow = rows.Row() - 1,
                              .labelColumn = kLabelColumn,
                              .valueColumn = kValueColumn,
                              .heightScale = scale};
    // The chart's top edge lines up with the heading, to the right of the table.
    writer.InsertChart(sheet, top, kChartColumn, chart);
    // The next count begins below the table and the chart, one row apart.
    rows.Skip((used < chartRows ? chartRows - used : 0) + 1);
}

} // namespace

SummarySheet::SummarySheet(RunFacts facts) : facts_(std::move(facts)) {}

void SummarySheet::Write(WorkbookWriter& writer) {
    const std::size_t sheet = writer.AddSheet(QStringLiteral("Сводка"));
    writer.SetColumnWidth(sheet, kLabelColumn, kLabelWidth);
    writer.SetColumnWidth(sheet, kValueColumn, kValueWidth);
    writer.PrintToPageWidth(sheet);
    SheetRows rows(writer, sheet);
    rows.Title(QStringLiteral("Сводка по выгрузке"));
    // One empty row between the title and the facts.
    rows.Skip(1);
    rows.Text(QStringLiteral("Регион"), facts_.region);
    rows.Text(QStringLiteral("Города"), facts_.cities.join(QStringLiteral(", ")));
    rows.Text(QStringLiteral("Улицы"), facts_.streets.join(QStringLiteral(", ")));
    rows.Text(QStringLiteral("Таблица"), facts_.tableName);
    rows.Time(QStringLiteral("Начало"), facts_.started);
    rows.Time(QStringLiteral("Окончание"), facts_.ended);
    // Counted from the rows SeeRow passed to counts_ while the table streamed.
    rows.Number(QStringLiteral("Домов в таблице"), counts_.Houses());
    if (facts_.incompleteHouses > 0)
        rows.Number(QStringLiteral("Домов с неполными данными"), facts_.incompleteHouses);
    if (facts_.lostPages > 0)
        rows.Number(QStringLiteral("Потерянных страниц поиска"), facts_.lostPages);
    rows.Number(QStringLiteral("Домов без координат"), counts_.WithoutCoordinates());
    // One empty row before the first count table.
    rows.Skip(1);
    for (const CountTable& count : counts_.Tables())
        WriteCount(writer, sheet, rows, count);
}
