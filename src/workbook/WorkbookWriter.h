#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// A chart of one series drawn from cells of the workbook: labels in one column, values in the
// next rows of another, both from firstRow to lastRow (counted from 0) of sheet `dataSheet`.
struct WorkbookChart {
    enum class Kind { Bar, Column, Pie };
    Kind kind = Kind::Column;
    QString title;
    QString seriesName;
    std::size_t dataSheet = 0;
    std::uint32_t firstRow = 0;
    std::uint32_t lastRow = 0;
    std::size_t labelColumn = 0;
    std::size_t valueColumn = 1;
    double heightScale = 1; // of the default 480 x 288 pixels
};

// One libxlsxwriter workbook in constant-memory mode: every row goes to a temporary file as soon
// as the next row begins, so rows must come in order within a sheet. The temporary files lie in
// the system's temporary folder and have no name (libxlsxwriter removes each as it creates it).
// Close() writes the .xlsx file; a writer dropped without Close() writes nothing.
// Every failure is a MessageError naming `shownPath`, the path the user knows.
class WorkbookWriter {
public:
    WorkbookWriter(const QString& filePath, const QString& shownPath);
    ~WorkbookWriter();
    WorkbookWriter(const WorkbookWriter&) = delete;
    WorkbookWriter& operator=(const WorkbookWriter&) = delete;

    // Adds a worksheet at the end, with the spreadsheet's own name or the one given; gives its
    // number, counted from 0.
    std::size_t AddSheet(const QString& name = {});
    std::size_t SheetCount() const { return sheets_.size(); }

    // A text cell; never a formula, whatever the text begins with.
    void WriteText(std::size_t sheet, std::uint32_t row, std::size_t column,
                   const std::string& text, bool bold);
    // A text cell with a highlighted background: a value that changed.
    void WriteHighlightedText(std::size_t sheet, std::uint32_t row, std::size_t column,
                              const std::string& text);
    void WriteNumber(std::size_t sheet, std::uint32_t row, std::size_t column, double value,
                     bool bold);
    // A date and time cell shown as "31.12.2026 23:59:59".
    void WriteDateTime(std::size_t sheet, std::uint32_t row, std::size_t column,
                       const QDateTime& localTime);
    // A text cell in a larger bold font: a sheet's title.
    void WriteTitle(std::size_t sheet, std::uint32_t row, std::size_t column,
                    const std::string& text);
    // A native chart whose top left corner lies on the cell given; it refers to its cells, so a
    // spreadsheet application draws it from them and the user can restyle or extend it.
    void InsertChart(std::size_t sheet, std::uint32_t row, std::size_t column,
                     const WorkbookChart& chart);
    void SetColumnWidth(std::size_t sheet, std::size_t column, double width);
    // Freezes the rows above the second, so the first stays in view.
    void FreezeFirstRow(std::size_t sheet);
    // Prints the sheet in landscape, scaled to the width of one page.
    void PrintToPageWidth(std::size_t sheet);

    void Close();

private:
    void Check(int error) const;
    void CheckRowFiles() const;
    void Discard();

    QString shownPath_;
    QByteArray tempDir_; // libxlsxwriter keeps the pointer
    lxw_workbook* workbook_ = nullptr;
    lxw_format* bold_ = nullptr;
    lxw_format* highlighted_ = nullptr;
    lxw_format* dateTime_ = nullptr;
    lxw_format* title_ = nullptr;
    std::vector<lxw_worksheet*> sheets_;
};
