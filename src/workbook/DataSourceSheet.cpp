/*
 * Opens the list before adding the sheet, so an unreadable list throws while the workbook still
 * has no such sheet. The sheet gets three fixed column widths and a frozen first row. Each line
 * then loses its trailing CR and LF bytes and is split on TAB, and each field becomes a text cell,
 * bold in row 0 only.
 */
#include "workbook/DataSourceSheet.h"

#include "base/MessageError.h"
#include "workbook/SpreadsheetTable.h"
#include "workbook/WorkbookWriter.h"

#include <QFile>

namespace {

// Wide enough for a guid, a table's name and a date.
constexpr double kColumnWidths[] = {40, 20, 14};

} // namespace

const QString& DataSourceSheet::Name() {
    static const QString name = QStringLiteral("Источник данных");
    return name;
}

void DataSourceSheet::Write(WorkbookWriter& writer) {
    QFile list(listPath_);
    if (!list.open(QIODevice::ReadOnly))
        throw MessageError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(listPath_, list.errorString()));
    const std::size_t sheet = writer.AddSheet(Name());
    for (std::size_t column = 0; column < std::size(kColumnWidths); ++column)
        writer.SetColumnWidth(sheet, column, kColumnWidths[column]);
    writer.FreezeFirstRow(sheet);
    std::uint32_t row = 0;
    // Stops after kSheetRowLimit lines, header included: of a list of 1048577 lines, the last is
    // left unread.
    while (!list.atEnd() && row < SpreadsheetTable::kSheetRowLimit) {
        QByteArray line = list.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        const QList<QByteArray> fields = line.split('\t');
        for (qsizetype column = 0; column < fields.size(); ++column)
            writer.WriteText(sheet, row, std::size_t(column), fields[column].toStdString(),
                             row == 0);
        ++row;
    }
}
