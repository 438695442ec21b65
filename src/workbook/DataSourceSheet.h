#pragma once

#include "workbook/TableRowWatcher.h"

#include <QString>
#include <utility>

// The sheet "Источник данных" of an update's workbook: the rows the update carried from earlier
// exports, one house a row, from the list beside its table (a header line, then the guid, the
// source table and the date of the data, TAB between them, CR LF after each line). The list is
// read line by line, so a long one costs no more memory than a short one; the header row stays
// in view. Fails with a MessageError naming the list when it cannot be read.
class DataSourceSheet : public SheetAfterTable {
public:
    explicit DataSourceSheet(QString listPath) : listPath_(std::move(listPath)) {}
    static const QString& Name();
    void SeeRow(TableRowFields) override {}
    void Write(WorkbookWriter& writer) override;

private:
    QString listPath_;
};
