/*
 * Turns a run's text table into the workbook. The table sheet gets a frozen header, the run's
 * summary sheet follows it and, for an update, a data-source sheet built from the carried list.
 * The house map file is fed rows through the sheet's row watcher. Once saved, the workbook is
 * handed to the window.
 */
#include "harvest/WorkbookConversion.h"

#include "harvest/HarvestRun.h"
#include "harvest/RunWindow.h"
#include "overview/HouseMapFile.h"
#include "overview/RunFacts.h"
#include "overview/SummarySheet.h"
#include "workbook/DataSourceSheet.h"
#include "workbook/SpreadsheetTable.h"

#include <optional>

bool ConvertToWorkbook(const QString& tablePath, const QString& workbookPath, const RunFacts& facts,
                       const std::function<void(const QString&)>& log, RunWindow& window,
                       const std::function<bool()>& cancelled, const QString& carriedList) {
    log(QStringLiteral("Запускаем формирование файла Excel..."));
    try {
        SpreadsheetTable sheet;
        sheet.SetCancelCheck(cancelled);
        sheet.OpenText(tablePath);
        log(QStringLiteral("Файл сформирован, в нем ") + QString::number(sheet.UsedRowCount()) +
            QStringLiteral(" строк"));
        sheet.FreezeHeaderRow();
        RunFacts ended = facts;
        // The end time is stamped on a copy of the facts after the table sheet is built, so the
        // time taken by the conversion counts as part of the run.
        ended.ended = QDateTime::currentDateTime();
        SummarySheet summary(std::move(ended));
        sheet.AddSheetAfterTable(summary);
        const QString mapPath = HouseMapPath(tablePath);
        HouseMapFile map(mapPath);
        sheet.WatchRows(map);
        std::optional<DataSourceSheet> source;
        // An empty carriedList means an ordinary run, and the optional then stays empty.
        if (!carriedList.isEmpty())
            sheet.AddSheetAfterTable(source.emplace(carriedList));
        sheet.SaveAs(workbookPath);
        if (const auto cut = sheet.CutCellCount(); cut > 0)
            log(QStringLiteral("Ячеек, обрезанных до 32767 символов: ") + QString::number(cut));
        sheet.Close();
        // The map is committed only after the workbook has been saved and closed; a throw at any
        // earlier step skips the commit.
        map.Commit();
        log(QStringLiteral("Карта домов записана в файл ") + mapPath);
        log((window.OpensWorkbook() ? QStringLiteral("Открываем файл с результатами ")
                                    : QStringLiteral("Результаты записаны в файл ")) +
            workbookPath);
        window.OpenWorkbook(workbookPath);
    } catch (const ConversionCancelled&) {
        return false;
    } catch (const std::exception& failure) {
        log(QStringLiteral("Ошибка: ") + FailureMessage(failure));
        return false;
    }
    return true;
}
