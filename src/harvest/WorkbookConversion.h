#pragma once

#include <QString>
#include <functional>

class RunWindow;
struct RunFacts;

// The run's last step: the closed table becomes the workbook, with the summary sheet of the run
// (`facts`; its end time is taken here) after the table, and the houses' map file beside it; the
// workbook is then handed to the desktop to be opened (a window without a desktop logs where it
// is instead). Every line goes through log; a failure is logged as "Ошибка: " + its message and
// skips what follows. Never throws; false after such a failure. When `cancelled` gives true the
// conversion is given up in silence, its half-made workbook and map file removed (the table
// stays). `carriedList`, when given, is an update's list of carried rows, shown in the sheet
// "Источник данных" after the summary.
bool ConvertToWorkbook(const QString& tablePath, const QString& workbookPath, const RunFacts& facts,
                       const std::function<void(const QString&)>& log, RunWindow& window,
                       const std::function<bool()>& cancelled = {},
                       const QString& carriedList = {});
