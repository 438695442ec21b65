// The window's offer, when a finished run has opened its workbook, to compare its table with the
// finished run of the same region in the same folder that began last before it.
#include "base/MessageError.h"
#include "compare/TableComparison.h"
#include "harvest/RunRecord.h"
#include "ui/MainForm.h"
#include "ui/WindowServices.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QProgressBar>
#include <QThread>
#include <algorithm>
#include <memory>

namespace {

// When a run began: its record says; a record kept by an older version, by its last change.
QDateTime StartOf(const FoundRecord& found) {
    return found.history.started.isValid() ? found.history.started
                                           : QFileInfo(found.path).lastModified();
}

QString When(const QDateTime& moment) {
    return QLocale::system().toString(moment.toLocalTime(), QLocale::ShortFormat);
}

} // namespace

void MainForm::OfferComparison(const QString& workbookPath) {
    const QFileInfo workbook(workbookPath);
    const QString folder = workbook.absolutePath() + QLatin1Char('/');
    const QString tableName = workbook.completeBaseName() + QStringLiteral(".tab");
    const QList<FoundRecord> records = RunRecordsIn(folder);
    const auto current =
        std::find_if(records.begin(), records.end(), [&](const FoundRecord& found) {
            return found.history.tableName == tableName;
        });
    // An update has made its comparison with its base itself.
    if (current == records.end() || !current->history.Finished() || current->history.update)
        return;
    // The run that began last before this one: a repair renews a record, not its start.
    const QDateTime started = StartOf(*current);
    const FoundRecord* earlier = nullptr;
    for (const FoundRecord& found : records) {
        if (&found == &*current || !found.history.Finished() ||
            found.history.job.regionCode != current->history.job.regionCode ||
            !QFileInfo::exists(folder + found.history.tableName) || StartOf(found) >= started)
            continue;
        if (earlier == nullptr || StartOf(found) > StartOf(*earlier))
            earlier = &found;
    }
    if (earlier == nullptr)
        return;
    QString question =
        QStringLiteral("Сравнить выгрузку %1 от %2 с выгрузкой %3 от %4?")
            .arg(tableName, When(started), earlier->history.tableName, When(StartOf(*earlier)));
    const QString note = LostPagesNote(tableName, current->history.lostPages.size());
    if (!note.isEmpty())
        question += QStringLiteral("\nВнимание: ") + note + QLatin1Char('.');
    if (!services_->AskYesNo(this, windowTitle(), question))
        return;
    if (comparison_)
        return; // one comparison at a time
    const QString older = folder + earlier->history.tableName;
    const QString newer = folder + tableName;
    const QString comparison = DefaultComparisonPath(older, newer);
    const QStringList notes = note.isEmpty() ? QStringList() : QStringList{note};
    // Seconds at 100,000 rows: the window stays usable, the bar busy.
    barMaximum_ = ProgressBar->maximum();
    barValue_ = ProgressBar->value();
    ProgressBar->setRange(0, 0);
    auto failure = std::make_shared<QString>();
    QThread* thread = QThread::create([older, newer, comparison, notes, failure] {
        try {
            CompareTables(older, newer, comparison, notes);
        } catch (const MessageError& error) {
            *failure = error.message();
        } catch (const std::exception& error) {
            *failure = QString::fromUtf8(error.what());
        }
    });
    comparison_ = thread;
    connect(thread, &QThread::finished, this, [this, thread, comparison, failure] {
        thread->wait(); // its result is read after it
        thread->deleteLater();
        ComparisonMade(comparison, *failure);
    });
    thread->start();
}

void MainForm::ComparisonMade(const QString& comparison, const QString& failure) {
    // A run started meanwhile shows its own progress.
    if (CurrentWorker() == nullptr) {
        ProgressBar->setRange(0, barMaximum_);
        ProgressBar->setValue(barValue_);
    }
    if (closing_)
        return;
    if (!failure.isEmpty()) {
        LogStamped(QStringLiteral("Ошибка: ") + failure);
        return;
    }
    LogStamped(QStringLiteral("Открываем файл сравнения ") + comparison);
    services_->OpenDocument(comparison);
}
