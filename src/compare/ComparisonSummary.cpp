/*
 * Writes the summary sheet of a comparison workbook through a cursor that fills cells left to
 * right and then moves down a row. WriteSummary sets the column widths and then writes these
 * blocks in order, each followed by a blank row: a header row with one row per table and the
 * notes, the four house counts, and every table column with its count of changed houses, most
 * first. SummaryLines holds the current row and column. Text and Number move one column right, and
 * End starts the next row at column 0, so every line must finish with End.
 */
#include "compare/ComparisonSummary.h"

#include "workbook/WorkbookWriter.h"

#include <algorithm>
#include <numeric>

namespace {

// A write cursor over one sheet; it starts at row 0, column 0, and each call returns itself so
// that a row can be chained.
class SummaryLines {
public:
    SummaryLines(WorkbookWriter& writer, std::size_t sheet) : writer_(writer), sheet_(sheet) {}

    // An empty text writes no cell but still takes its column, so later cells stay under their
    // headers; an empty region, for example, leaves that cell blank.
    SummaryLines& Text(const QString& text, bool bold = false) {
        if (!text.isEmpty())
            writer_.WriteText(sheet_, row_, column_, text.toStdString(), bold);
        ++column_;
        return *this;
    }
    SummaryLines& Number(qint64 value) {
        writer_.WriteNumber(sheet_, row_, column_++, double(value), false);
        return *this;
    }
    // With no cells written since the last End, this leaves a blank row.
    void End() {
        ++row_;
        column_ = 0;
    }

private:
    WorkbookWriter& writer_;
    std::size_t sheet_;
    std::uint32_t row_ = 0;
    std::size_t column_ = 0;
};

// One row in the same six columns, in the same order, as the header row that WriteSummary writes
// above it.
void Table(SummaryLines& lines, const QString& role, const TableFacts& facts) {
    lines.Text(role)
        .Text(facts.name)
        .Number(facts.rows)
        .Text(facts.modified.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")))
        .Text(facts.region)
        .Number(facts.repeatedRows)
        .End();
}

} // namespace

void WriteSummary(WorkbookWriter& writer, std::size_t sheet, const ComparisonSummary& summary) {
    // One width for each of the six columns of the table rows.
    const double widths[] = {34, 24, 12, 20, 30, 22};
    for (std::size_t column = 0; column < std::size(widths); ++column)
        writer.SetColumnWidth(sheet, column, widths[column]);
    SummaryLines lines(writer, sheet);
    lines.Text(QStringLiteral("Таблица"), true)
        .Text(QStringLiteral("Файл"), true)
        .Text(QStringLiteral("Строк"), true)
        .Text(QStringLiteral("Дата файла"), true)
        .Text(QStringLiteral("Регион (первая строка)"), true)
        .Text(QStringLiteral("Повторных строк дома"), true)
        .End();
    Table(lines, QStringLiteral("Старая"), summary.oldTable);
    Table(lines, QStringLiteral("Новая"), summary.newTable);
    // Each note takes its own row, in the first column.
    for (const QString& note : summary.notes)
        lines.Text(note).End();
    lines.End();

    const ComparisonCounts& counts = summary.counts;
    lines.Text(QStringLiteral("Дома"), true).Text(QStringLiteral("Число"), true).End();
    lines.Text(QStringLiteral("Новые")).Number(counts.added).End();
    lines.Text(QStringLiteral("Исчезнувшие")).Number(counts.removed).End();
    lines.Text(QStringLiteral("Изменённые")).Number(counts.changed).End();
    lines.Text(QStringLiteral("Без изменений")).Number(counts.unchanged).End();
    lines.End();

    lines.Text(QStringLiteral("Столбец"), true)
        .Text(QStringLiteral("Номер столбца"), true)
        .Text(QStringLiteral("Изменённых домов"), true)
        .End();
    // The column numbers 0 to TableColumnCount - 1, sorted by their change counts, largest first;
    // the stable sort keeps ties in table order, so counts {0, 5, 5} give the order 1, 2, 0.
    std::array<int, TableColumnCount> order{};
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return summary.columnChanges[std::size_t(a)] > summary.columnChanges[std::size_t(b)];
    });
    const QStringList& names = TableHeaderNames();
    // The column number is shown from 1. The names list is indexed by the same numbers, so it
    // needs at least TableColumnCount names.
    for (const int column : order)
        lines.Text(names[column])
            .Number(column + 1)
            .Number(summary.columnChanges[std::size_t(column)])
            .End();
}
