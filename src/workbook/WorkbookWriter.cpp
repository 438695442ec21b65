/*
 * Wraps a libxlsxwriter workbook opened in constant-memory mode, with its temporary files in the
 * system's temporary folder. The constructor makes four shared cell formats. The write methods
 * address sheets by the number AddSheet returned and turn each library error code into a
 * MessageError through Check, and charts refer to cell ranges of a sheet already added. Close
 * first flushes each sheet's row file, then lets the library assemble the .xlsx. The destructor
 * discards a workbook not closed, closing the row files the library would leave open.
 */
#include "workbook/WorkbookWriter.h"

#include "base/MessageError.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <xlsxwriter.h>

namespace {

// A light yellow, as a marker pen leaves it.
constexpr lxw_color_t kHighlightColour = 0xFFF2A8;
constexpr double kTitleFontSize = 14;

// Column is also the answer for any value outside the three kinds.
lxw_chart_type ChartType(WorkbookChart::Kind kind) {
    switch (kind) {
    case WorkbookChart::Kind::Bar:
        return LXW_CHART_BAR;
    case WorkbookChart::Kind::Pie:
        return LXW_CHART_PIE;
    case WorkbookChart::Kind::Column:
        break;
    }
    return LXW_CHART_COLUMN;
}

} // namespace

WorkbookWriter::WorkbookWriter(const QString& filePath, const QString& shownPath)
    : shownPath_(shownPath), tempDir_(QFile::encodeName(QDir::tempPath())) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    // tempDir_ is declared before workbook_, so it is set before this line and outlives the
    // workbook that holds the pointer.
    options.tmpdir = tempDir_.data();
    workbook_ = workbook_new_opt(QFile::encodeName(filePath).constData(), &options);
    // Check always throws for this code, so the constructor never finishes with a null workbook.
    if (workbook_ == nullptr)
        Check(LXW_ERROR_MEMORY_MALLOC_FAILED);
    bold_ = workbook_add_format(workbook_);
    highlighted_ = workbook_add_format(workbook_);
    dateTime_ = workbook_add_format(workbook_);
    title_ = workbook_add_format(workbook_);
    if (bold_ == nullptr || highlighted_ == nullptr || dateTime_ == nullptr || title_ == nullptr) {
        // A throwing constructor runs no destructor, so the workbook is freed here before the
        // throw.
        Discard();
        Check(LXW_ERROR_MEMORY_MALLOC_FAILED);
    }
    format_set_bold(bold_);
    format_set_bg_color(highlighted_, kHighlightColour);
    format_set_num_format(dateTime_, "dd.mm.yyyy hh:mm:ss");
    format_set_bold(title_);
    format_set_font_size(title_, kTitleFontSize);
}

WorkbookWriter::~WorkbookWriter() {
    Discard();
}

std::size_t WorkbookWriter::AddSheet(const QString& name) {
    const QByteArray utf8Name = name.toUtf8();
    // An empty name passes null, so the library picks its own default name.
    lxw_worksheet* sheet =
        workbook_add_worksheet(workbook_, name.isEmpty() ? nullptr : utf8Name.constData());
    if (sheet == nullptr) {
        // In constant-memory mode this is the sheet's temporary file that could not be made.
        const int error = errno;
        // errno was copied just above, because building this message may change it.
        throw MessageError(QStringLiteral("Cannot create a temporary file in \"%1\" for \"%2\". %3")
                               .arg(QFile::decodeName(tempDir_), shownPath_, SystemReason(error)));
    }
    sheets_.push_back(sheet);
    return sheets_.size() - 1;
}

void WorkbookWriter::WriteText(std::size_t sheet, std::uint32_t row, std::size_t column,
                               const std::string& text, bool bold) {
    // at() throws std::out_of_range for a sheet number that AddSheet never returned.
    Check(worksheet_write_string(sheets_.at(sheet), row, static_cast<lxw_col_t>(column),
                                 text.c_str(), bold ? bold_ : nullptr));
}

void WorkbookWriter::WriteHighlightedText(std::size_t sheet, std::uint32_t row, std::size_t column,
                                          const std::string& text) {
    Check(worksheet_write_string(sheets_.at(sheet), row, static_cast<lxw_col_t>(column),
                                 text.c_str(), highlighted_));
}

void WorkbookWriter::WriteNumber(std::size_t sheet, std::uint32_t row, std::size_t column,
                                 double value, bool bold) {
    Check(worksheet_write_number(sheets_.at(sheet), row, static_cast<lxw_col_t>(column), value,
                                 bold ? bold_ : nullptr));
}

void WorkbookWriter::WriteDateTime(std::size_t sheet, std::uint32_t row, std::size_t column,
                                   const QDateTime& localTime) {
    const QDate date = localTime.date();
    const QTime time = localTime.time();
    // Only whole seconds reach the cell: 12:00:05.900 shows as 12:00:05.
    lxw_datetime value{date.year(), date.month(),  date.day(),
                       time.hour(), time.minute(), static_cast<double>(time.second())};
    Check(worksheet_write_datetime(sheets_.at(sheet), row, static_cast<lxw_col_t>(column), &value,
                                   dateTime_));
}

void WorkbookWriter::WriteTitle(std::size_t sheet, std::uint32_t row, std::size_t column,
                                const std::string& text) {
    Check(worksheet_write_string(sheets_.at(sheet), row, static_cast<lxw_col_t>(column),
                                 text.c_str(), title_));
}

void WorkbookWriter::InsertChart(std::size_t sheet, std::uint32_t row, std::size_t column,
                                 const WorkbookChart& chart) {
    lxw_chart* drawn = workbook_add_chart(workbook_, ChartType(chart.kind));
    // Check with this code always throws, so a null chart is never used.
    if (drawn == nullptr)
        Check(LXW_ERROR_MEMORY_MALLOC_FAILED);
    lxw_chart_series* series = chart_add_series(drawn, nullptr, nullptr);
    if (series == nullptr)
        Check(LXW_ERROR_MEMORY_MALLOC_FAILED);
    // libxlsxwriter quotes the sheet's name in the references where it needs quotes.
    const char* dataSheet = sheets_.at(chart.dataSheet)->name;
    const auto labelColumn = static_cast<lxw_col_t>(chart.labelColumn);
    const auto valueColumn = static_cast<lxw_col_t>(chart.valueColumn);
    // The sheet's name is read from the library's sheet, so a sheet added without a name is
    // referred to by the name the library gave it.
    chart_series_set_categories(series, dataSheet, chart.firstRow, labelColumn, chart.lastRow,
                                labelColumn);
    chart_series_set_values(series, dataSheet, chart.firstRow, valueColumn, chart.lastRow,
                            valueColumn);
    // In constant-memory mode libxlsxwriter cannot look at the cells and would declare the labels
    // numbers; they are texts.
    series->categories->has_string_cache = LXW_TRUE;
    chart_series_set_name(series, chart.seriesName.toUtf8().constData());
    chart_title_set_name(drawn, chart.title.toUtf8().constData());
    if (chart.kind == WorkbookChart::Kind::Pie) {
        chart_legend_set_position(drawn, LXW_CHART_LEGEND_RIGHT);
    } else {
        chart_legend_set_position(drawn, LXW_CHART_LEGEND_NONE);
        // Bars list the first label at the top, as the table does, the values' axis staying at
        // the bottom (libxlsxwriter's y axis of a bar chart is its vertical category axis).
        if (chart.kind == WorkbookChart::Kind::Bar) {
            chart_axis_set_reverse(drawn->y_axis);
            chart_axis_set_crossing_max(drawn->y_axis);
        }
    }
    lxw_chart_options options{};
    options.x_scale = 1;
    // Only the height scales: heightScale 2 gives a chart of 480 x 576 pixels.
    options.y_scale = chart.heightScale;
    Check(worksheet_insert_chart_opt(sheets_.at(sheet), row, static_cast<lxw_col_t>(column), drawn,
                                     &options));
}

void WorkbookWriter::SetColumnWidth(std::size_t sheet, std::size_t column, double width) {
    const auto col = static_cast<lxw_col_t>(column);
    Check(worksheet_set_column(sheets_.at(sheet), col, col, width, nullptr));
}

void WorkbookWriter::FreezeFirstRow(std::size_t sheet) {
    // Split at row 1, column 0: row 0 stays in view and no column is frozen.
    worksheet_freeze_panes(sheets_.at(sheet), 1, 0);
}

void WorkbookWriter::PrintToPageWidth(std::size_t sheet) {
    worksheet_set_landscape(sheets_.at(sheet));
    // 0 pages tall: as many as the rows need.
    worksheet_fit_to_pages(sheets_.at(sheet), 1, 0);
}

void WorkbookWriter::Close() {
    // Runs before workbook_close, so a failed row file is reported while the .xlsx is still
    // unwritten.
    CheckRowFiles();
    // Cleared so that only an errno set during workbook_close is added to the reason.
    errno = 0;
    const lxw_error error = workbook_close(workbook_);
    const int systemError = errno;
    // workbook_close frees the workbook whatever its outcome.
    workbook_ = nullptr;
    // The sheet pointers went with the workbook; with workbook_ null, the destructor's Discard
    // does nothing.
    sheets_.clear();
    if (error == LXW_NO_ERROR)
        return;
    QString reason = QString::fromUtf8(lxw_strerror(error));
    // The reason is then the library's text, a space, the system's reason and a full stop.
    if (systemError != 0)
        reason += u' ' + SystemReason(systemError) + u'.';
    throw MessageError(QStringLiteral("Cannot write file \"%1\". %2").arg(shownPath_, reason));
}

void WorkbookWriter::Check(int error) const {
    if (error == LXW_NO_ERROR)
        return;
    throw MessageError(
        QStringLiteral("Cannot write file \"%1\". %2")
            .arg(shownPath_, QString::fromUtf8(lxw_strerror(static_cast<lxw_error>(error)))));
}

// libxlsxwriter does not look at the outcome of its writes to the rows' temporary files, so a
// full disk would give a workbook with rows missing; this looks before the workbook is put
// together.
void WorkbookWriter::CheckRowFiles() const {
    for (lxw_worksheet* sheet : sheets_) {
        // A sheet without a row file is skipped.
        FILE* rows = sheet->optimize_tmpfile;
        if (rows == nullptr)
            continue;
        errno = 0;
        const bool flushed = std::fflush(rows) == 0;
        if (flushed && !std::ferror(rows))
            continue;
        // A failed fflush reports its errno; an error seen only by ferror, or an fflush failing
        // with errno 0, is reported as EIO.
        const int error = !flushed && errno != 0 ? errno : EIO;
        throw MessageError(QStringLiteral("Cannot write a temporary file in \"%1\" for \"%2\". %3")
                               .arg(QFile::decodeName(tempDir_), shownPath_, SystemReason(error)));
    }
}

void WorkbookWriter::Discard() {
    // Reached from the constructor's failure path and from the destructor; after Close or an
    // earlier Discard it returns at once.
    if (workbook_ == nullptr)
        return;
    // lxw_workbook_free leaves the rows' temporary files open.
    for (lxw_worksheet* sheet : sheets_) {
        if (sheet->optimize_tmpfile != nullptr) {
            // Each row file is closed here, before lxw_workbook_free, while the sheet pointers are
            // still valid.
            std::fclose(sheet->optimize_tmpfile);
            sheet->optimize_tmpfile = nullptr;
        }
    }
    sheets_.clear();
    lxw_workbook_free(workbook_);
    workbook_ = nullptr;
}
