// The window's offer to take up an earlier run of the job that START is about to begin, and at
// start-up the offer of an unfinished run with its selection shown again.
#include "base/MessageError.h"
#include "base/RussianPlural.h"
#include "compare/TableComparison.h"
#include "harvest/RunRecord.h"
#include "harvest/Scraper.h"
#include "harvest/UpdatePlan.h"
#include "records/TableReadBack.h"
#include "ui/MainForm.h"
#include "ui/RunFilesDirectory.h"
#include "ui/WindowServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>

namespace {

// Rows of the run's table as it stands; the record's count when the table cannot be read (the
// run says why when it is taken up).
qint64 TableRows(const QString& directory, const RunHistory& history) {
    try {
        return qint64(ReadTableBack(directory + history.tableName).rowEnds.size());
    } catch (const MessageError&) {
        return history.rowsAtPairEnd;
    }
}

} // namespace

// Returns false only when OfferUpdate cancels the start; StartButtonClick then deletes the worker
// that was never started. In every other case it returns true, with at most one of
// ContinuedRecord, RepairedRecord or Update set on the worker.
bool MainForm::OfferEarlierRun(Scraper& worker) {
    // The job a record must equal to be offered. The region and lists come from the worker, which
    // StartButtonClick filled from the selections, and the options come from the window's
    // controls.
    const RunJob job{worker.RegionCode,
                     worker.RegionName,
                     worker.CitiesNamesList,
                     worker.CitiesCodesList,
                     worker.StreetsNamesList,
                     worker.StreetsCodesList,
                     PageSize(),
                     RequestCoordinates(),
                     RequestPassports(),
                     RequestCards(),
                     SavePassports()};
    // The exchange clears offered_, so the start-up offer serves only this one START; a later
    // click searches the records again.
    if (const auto offered = std::exchange(offered_, nullptr)) {
        // The run the start-up offer took up, with its own job whatever the lists now say.
        const RunJob& taken = offered->history.job;
        worker.CitiesNamesList = taken.cityNames;
        worker.CitiesCodesList = taken.cityCodes;
        worker.StreetsNamesList = taken.streetNames;
        worker.StreetsCodesList = taken.streetCodes;
        worker.RegionCode = taken.regionCode;
        worker.RegionName = taken.regionName;
        const RunHistory& history = offered->history;
        // A finished run whose workbook is still due is continued like an unfinished one; any
        // other finished run is repaired.
        const bool unfinished = !history.Finished() || history.AwaitsWorkbook(runDirectory_);
        (unfinished ? worker.ContinuedRecord : worker.RepairedRecord) = offered->path;
        return true;
    }
    // Runs taken up through the start-up offer return above and never get this setting.
    worker.CompareUpdate = CompareIntoDefaultWorkbook;
    // The first record whose job matches decides the outcome; the records after it are never
    // looked at.
    for (const FoundRecord& found : RunRecordsIn(runDirectory_)) {
        const RunHistory& history = found.history;
        if (history.job != job)
            continue;
        // Answering No to continuing leaves the worker without a record, so a fresh run starts and
        // true is still returned.
        if (!history.Finished() || history.AwaitsWorkbook(runDirectory_)) {
            const qint64 rows = TableRows(runDirectory_, history);
            if (services_->AskYesNo(this, windowTitle(),
                                    QStringLiteral("Найдена незавершённая выгрузка %1 (%2). "
                                                   "Продолжить её?")
                                        .arg(history.tableName, CountOf(rows, QStringLiteral("дом"),
                                                                        QStringLiteral("дома"),
                                                                        QStringLiteral("домов")))))
                worker.ContinuedRecord = found.path;
        } else if (!history.NeedsAttention(runDirectory_)) {
            // A finished run that needs no attention is offered an update, and that answer alone
            // decides whether the run starts.
            return OfferUpdate(worker, found);
        } else if (!history.Complete() &&
                   services_->AskYesNo(
                       this, windowTitle(),
                       history.lostPages.isEmpty()
                           ? QStringLiteral("Выгрузка %1 завершена, но данные части "
                                            "домов неполные. Догрузить недостающие "
                                            "данные для %2?")
                                 .arg(history.tableName,
                                      CountOf(history.incomplete.size(), QStringLiteral("дома"),
                                              QStringLiteral("домов"), QStringLiteral("домов")))
                           : QStringLiteral("Выгрузка %1 завершена, но страниц поиска не "
                                            "загружено: %2, домов с неполными данными: %3. "
                                            "Догрузить недостающие данные?")
                                 .arg(history.tableName)
                                 .arg(history.lostPages.size())
                                 .arg(history.incomplete.size()))) {
            // A finished run that needs attention but reports Complete() asks nothing and falls
            // through to a fresh run, as does a No here.
            worker.RepairedRecord = found.path;
        }
        return true; // only the newest run of the job is offered
    }
    // No record matches this job, so the run is a plain new one.
    return true;
}

// The choice indices are 0 to update, 1 to start anew and 2 to cancel; AskChoice also returns 2
// when the box is closed.
bool MainForm::OfferUpdate(Scraper& worker, const FoundRecord& base) {
    const QDate date = DataDateOf(runDirectory_, base);
    const int choice = services_->AskChoice(
        this, windowTitle(),
        QStringLiteral("В папке есть завершённая выгрузка этого выбора (%1 от %2, %3 %4). "
                       "Обновить её — загрузить только новые и изменившиеся дома?")
            .arg(base.history.tableName, DayText(date), GroupedNumber(base.history.rowsAtPairEnd),
                 PluralForm(base.history.rowsAtPairEnd, QStringLiteral("дом"),
                            QStringLiteral("дома"), QStringLiteral("домов"))),
        {QStringLiteral("Обновить"), QStringLiteral("Выгрузить заново"), QStringLiteral("Отмена")});
    // Cancel ends the start; StartButtonClick deletes the worker.
    if (choice == 2)
        return false;
    // Choice 1 returns true without setting Update, so the whole job runs again.
    if (choice == 0) {
        try {
            // A refusal from PlanUpdate is shown as an error and the start is cancelled, not
            // turned into a full run.
            worker.Update = PlanUpdate(runDirectory_, base, kUpdateRefreshPercent);
        } catch (const MessageError& refusal) {
            services_->ShowError(this, windowTitle(), refusal.message());
            return false;
        }
    }
    return true;
}

namespace {

QString OfferText(const RunHistory& history, qint64 rows) {
    QString figures = QStringLiteral("готово пар %1 из %2, в таблице %3")
                          .arg(history.pairsDone.size())
                          .arg(history.job.Pairs())
                          .arg(CountOf(rows, QStringLiteral("дом"), QStringLiteral("дома"),
                                       QStringLiteral("домов")));
    // The incomplete and lost-page figures are added only when there are any.
    if (!history.incomplete.isEmpty())
        figures += QStringLiteral(", с неполными данными %1").arg(history.incomplete.size());
    if (!history.lostPages.isEmpty())
        figures +=
            QStringLiteral(", страниц поиска не загружено: %1").arg(history.lostPages.size());
    return QStringLiteral("Найдена незавершённая выгрузка по региону %1 (%2): %3. Продолжить её?")
        .arg(history.job.regionName, history.tableName, figures);
}

// Selects the entries of these codes in the list, in order; an entry the list lacks is added
// with the record's name (an empty code stands for the placeholder at the top).
void SelectEntries(QListWidget* list, const QStringList& names, const QStringList& codes) {
    // Blocking the signals keeps the list's change handlers from firing once per entry;
    // RestoreSelection calls the city click handler itself afterwards.
    const QSignalBlocker blocker(list);
    list->clearSelection();
    for (qsizetype k = 0; k < codes.size(); ++k) {
        int found = -1;
        for (int row = 0; row < list->count() && found < 0; ++row) {
            // The placeholder is row 0 and carries no code, so an empty code in the record can
            // match only that row.
            const bool placeholder = row == 0 && list->item(row)->data(Qt::UserRole).isNull();
            if (codes[k].isEmpty() ? placeholder
                                   : list->item(row)->data(Qt::UserRole).toString() == codes[k])
                found = row;
        }
        if (found < 0) {
            // A missing placeholder goes to the top and any other missing entry goes to the end;
            // in a list of 5 rows an unknown code is inserted at row 5. A duplicate code selects
            // the same row again and adds nothing.
            found = codes[k].isEmpty() ? 0 : list->count();
            auto* item = new QListWidgetItem(names.value(k));
            if (!codes[k].isEmpty())
                item->setData(Qt::UserRole, codes[k]);
            list->insertItem(found, item);
        }
        list->item(found)->setSelected(true);
    }
    // Makes a selected item current without touching the selection (NoUpdate).
    if (!codes.isEmpty())
        list->setCurrentRow(list->row(list->selectedItems().value(0)),
                            QItemSelectionModel::NoUpdate);
}

} // namespace

void MainForm::OfferUnfinishedRun() {
    // Passing false means the documents folder is not created just for this search.
    const QString directory = RunFilesDirectory(programDirectory_, documentsDirectory_, false);
    for (const FoundRecord& found : RunRecordsIn(directory)) {
        if (!found.history.NeedsAttention(directory))
            continue;
        const qint64 rows = TableRows(directory, found.history);
        if (!services_->AskYesNo(this, windowTitle(), OfferText(found.history, rows)))
            continue; // the next older one is offered
        RestoreSelection(found);
        // Must be set before the click, because OfferEarlierRun takes it from there to continue or
        // repair this record.
        offered_ = std::make_shared<const FoundRecord>(found);
        StartButtonClick();
        return;
    }
}

// Tries to restore the job on the live lists first; on a MessageError it rebuilds the region and
// lists from the record alone. The streets and options are then set the same way in both cases.
void MainForm::RestoreSelection(const FoundRecord& found) {
    const RunJob& job = found.history.job;
    try {
        // The region load may have run while the question was open.
        StartupTimer->stop();
        // If the regions have not been loaded yet, the start-up load runs here directly instead of
        // waiting for the timer.
        if (RegionComboBox->count() == 0)
            StartupTimerTimer();
        const int region = RegionComboBox->findData(job.regionCode);
        // Index 0 is the placeholder, so both a failed lookup (-1) and the placeholder itself
        // count as the region being missing.
        if (region <= 0)
            throw MessageError(QStringLiteral("нет региона ") + job.regionName);
        {
            const QSignalBlocker blocker(RegionComboBox);
            // The change handler is kept silent here so that it runs exactly once, explicitly, on
            // the next line.
            RegionComboBox->setCurrentIndex(region);
        }
        RegionComboBoxChange();
        SelectEntries(ListBox1, job.cityNames, job.cityCodes);
        // Called by hand because SelectEntries blocked the list's signals.
        ListBox1Click();
    } catch (const MessageError& failure) {
        // From here on only the record is used: a placeholder plus the record's region at index 1,
        // and all three lists emptied, so SelectEntries adds every city and street from the
        // record's names and codes.
        LogPlain(QStringLiteral("Списки заполнены из записи выгрузки: ") + failure.message());
        const QSignalBlocker blocker(RegionComboBox);
        RegionComboBox->clear();
        RegionComboBox->addItem(QStringLiteral("Выберите регион!"));
        RegionComboBox->addItem(job.regionName, job.regionCode);
        RegionComboBox->setCurrentIndex(1);
        for (QListWidget* list : {ListBox1, ListBox2, ListBox3}) {
            const QSignalBlocker listBlocker(list);
            list->clear();
        }
        SelectEntries(ListBox1, job.cityNames, job.cityCodes);
    }
    // The streets are selected after the city click in both paths, so that click cannot replace
    // this selection.
    SelectEntries(ListBox3, job.streetNames, job.streetCodes);
    elementsPerPageSpinEdit->setValue(job.pageSize);
    CoordsCheckBox->setChecked(job.coordinates);
    PassCheckBox->setChecked(job.passports);
    CardCheckBox->setChecked(job.cards);
    SavePassportsCheckBox->setChecked(job.savePassports);
}
