/*
 * Each field and line end goes to the filler first, and the filler's answer is returned unchanged.
 * For data lines with watchers, fields are copied into strings reused across lines, and at the
 * line end views of the first count_ of them go to every watcher in turn.
 */
#include "workbook/RowFanOut.h"

RowFanOut::RowFanOut(TableSink& filler, const std::vector<TableRowWatcher*>& watchers)
    : filler_(filler), watchers_(watchers) {}

bool RowFanOut::Field(std::size_t column, std::string_view bytes, bool overflowed) {
    const bool goOn = filler_.Field(column, bytes, overflowed);
    if (header_ || watchers_.empty())
        return goOn;
    // The splitter's view may point into a block that the next field replaces.
    if (count_ == fields_.size())
        fields_.emplace_back();
    fields_[count_++].assign(bytes);
    return goOn;
}

bool RowFanOut::LineEnd() {
    const bool goOn = filler_.LineEnd();
    if (header_) {
        header_ = false;
        return goOn;
    }
    if (!watchers_.empty()) {
        views_.assign(fields_.begin(), fields_.begin() + static_cast<std::ptrdiff_t>(count_));
        for (TableRowWatcher* watcher : watchers_)
            watcher->SeeRow(views_);
    }
    count_ = 0;
    return goOn;
}
