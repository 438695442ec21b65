#pragma once

#include <QString>

class WorkbookWriter;

// The sheet "Источник данных" of an update's workbook: the rows the update carried from earlier
// exports, one house a row, from the list beside its table (a header line, then the guid, the
// source table and the date of the data, TAB between them, CR LF after each line). The list is
// read line by line, so a long one costs no more memory than a short one; the header row stays
// in view. Fails with a MessageError naming the list when it cannot be read.
class DataSourceSheet {
public:
    static const QString& Name();
    static void Write(WorkbookWriter& writer, const QString& listPath);
};
