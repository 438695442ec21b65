#pragma once

#include <span>
#include <string_view>

class WorkbookWriter;

// The fields of one data line of the table in column order: its bytes as the table holds them
// (UTF-8, not checked), a field longer than a cell can hold cut to what the cell gets. A line may
// have fewer or more fields than the header.
using TableRowFields = std::span<const std::string_view>;

// Sees every data line of the table (the header line left out), in the order of the table, while
// SpreadsheetTable::SaveAs streams the table into the workbook: whatever is made from the rows
// beside the workbook is made in the same pass, without a second reading or the table in memory.
// The views are valid during the call only.
class TableRowWatcher {
public:
    virtual ~TableRowWatcher() = default;
    virtual void SeeRow(TableRowFields fields) = 0;
};

// A worksheet after the table's own: it sees every row, then, once the table's rows are all in,
// writes itself with Write(), its rows in order (the writer keeps constant memory, so a sheet's
// rows go out in order and a sheet written later cannot go back to them).
class SheetAfterTable : public TableRowWatcher {
public:
    virtual void Write(WorkbookWriter& writer) = 0;
};
