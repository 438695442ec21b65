#pragma once

#include "workbook/TableRowWatcher.h"
#include "workbook/TableSplitter.h"

#include <string>
#include <string_view>
#include <vector>

// Hands the table's fields on to the sheet filler and gathers each data line's fields into a row
// for the watchers. The watchers get the fields as the filler does, cut at the same cap; a table
// without watchers costs nothing more than the filler alone.
class RowFanOut final : public TableSink {
public:
    RowFanOut(TableSink& filler, const std::vector<TableRowWatcher*>& watchers);

    bool Field(std::size_t column, std::string_view bytes, bool overflowed) override;
    bool LineEnd() override;

private:
    TableSink& filler_;
    const std::vector<TableRowWatcher*>& watchers_;
    bool header_ = true;
    // The current line's fields, their memory kept from line to line.
    std::vector<std::string> fields_;
    std::vector<std::string_view> views_;
    std::size_t count_ = 0;
};
