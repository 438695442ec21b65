// The run's record and table: made new, or taken back from an earlier run of the same job.
#include "base/Clock.h"
#include "base/DurableSteps.h"
#include "base/MessageError.h"
#include "base/RussianPlural.h"
#include "harvest/HarvestRun.h"
#include "harvest/IncompleteList.h"
#include "harvest/RunRecord.h"
#include "harvest/RunWindow.h"
#include "harvest/Scraper.h"
#include "overview/HouseMapFile.h"
#include "records/OutputTable.h"
#include "records/TableReadBack.h"
#include "workbook/TemporaryWorkbookFile.h"

#include <QFile>
#include <QFileInfo>

namespace {

[[noreturn]] void Refuse(const QString& path, const QString& reason) {
    throw MessageError(QStringLiteral("Файл \"%1\" не подходит: %2").arg(path, reason));
}

// A refusal whose reason already says what the user can do next.
[[noreturn]] void RefuseWithNextStep(const QString& path, const QString& reason) {
    throw RunRefusal(QStringLiteral("Файл \"%1\" не подходит: %2").arg(path, reason));
}

// The table must be the one the record was kept for: as many rows at least as the record
// counted at its latest finished pair, ending exactly where that pair left it.
void CheckTable(const QString& tablePath, const RunHistory& history,
                const TableContents& contents) {
    const qint64 rows = qint64(contents.rowEnds.size());
    const auto endAtPair = [&] {
        return history.rowsAtPairEnd == 0 ? contents.headerEnd
                                          : contents.rowEnds[history.rowsAtPairEnd - 1];
    };
    if (rows < history.rowsAtPairEnd)
        RefuseWithNextStep(
            tablePath,
            QStringLiteral("в таблице %1, а по записи после последней завершённой пары их %2: "
                           "таблица короче, чем её записала эта выгрузка, и продолжить её "
                           "нельзя; начните новую выгрузку")
                .arg(CountOf(rows, QStringLiteral("строка"), QStringLiteral("строки"),
                             QStringLiteral("строк")))
                .arg(history.rowsAtPairEnd));
    if (history.bytesAtPairEnd != 0 && endAtPair() != history.bytesAtPairEnd)
        Refuse(tablePath, QStringLiteral("строки таблицы не те, что записала эта выгрузка "
                                         "(по записи %1 строк и %2 байт после последней пары)")
                              .arg(history.rowsAtPairEnd)
                              .arg(history.bytesAtPairEnd));
}

void FlushFolderOrFail(const QString& directory) {
    if (const int error = FlushFolder(directory); error != 0)
        throw MessageError(
            QStringLiteral("Cannot write file \"%1\". %2").arg(directory, SystemReason(error)));
}

} // namespace

RunJob HarvestRun::JobOfRun() const {
    return RunJob{worker_.RegionCode,      worker_.RegionName,           worker_.CitiesNamesList,
                  worker_.CitiesCodesList, worker_.StreetsNamesList,     worker_.StreetsCodesList,
                  window_.PageSize(),      window_.RequestCoordinates(), window_.RequestPassports(),
                  window_.RequestCards(),  window_.SavePassports()};
}

void HarvestRun::OpenTable() {
    const bool repair = !worker_.RepairedRecord.isEmpty();
    const QString recordPath = repair ? worker_.RepairedRecord : worker_.ContinuedRecord;
    if (recordPath.isEmpty()) {
        // The base is read before anything is written: a base that cannot be had leaves no files.
        if (worker_.Update)
            LoadUpdateBase(*worker_.Update, false);
        table_ = std::make_unique<OutputTable>(directory_, clock_.TickCount());
        // The tick count names the table; it comes round again after 49 days.
        if (worker_.Update &&
            QFileInfo(table_->TablePath()).fileName() == worker_.Update->baseTable)
            throw MessageError(QStringLiteral("Таблица обновления получила бы имя прошлой "
                                              "выгрузки %1; запустите обновление ещё раз")
                                   .arg(worker_.Update->baseTable));
        Log(QStringLiteral("Данные будут записываться в файл ") + table_->WorkbookPath());
        worker_.WaitWhileHeld();
        table_->Open();
        const QString name = QFileInfo(table_->TablePath()).fileName();
        try {
            // The table with its header on the disk before a record names it, and the record's
            // name before the first row: a power cut leaves a run that continues, or none.
            table_->Flush();
            FlushFolderOrFail(directory_);
            record_ = RunRecord::Create(directory_ + RunRecordName(name), name, JobOfRun(),
                                        worker_.Update);
            FlushFolderOrFail(directory_);
        } catch (const MessageError&) {
            // A start that cannot keep its record leaves nothing behind; the table is empty.
            const QString tablePath = table_->TablePath();
            if (record_) {
                record_.reset();
                QFile::remove(directory_ + RunRecordName(name));
            }
            table_.reset();
            QFile::remove(tablePath);
            throw;
        }
        return;
    }
    try {
        TakeUpTable(recordPath, repair);
    } catch (const MessageError& failure) {
        // Nothing of a refused run is reported or rewritten at the end.
        record_.reset();
        table_.reset();
        if (dynamic_cast<const RunRefusal*>(&failure) != nullptr)
            throw;
        throw MessageError(failure.message() +
                           (repair ? QStringLiteral("; догрузить её данные нельзя, начните "
                                                    "новую выгрузку")
                                   : QStringLiteral("; продолжить её нельзя, начните новую "
                                                    "выгрузку")));
    }
}

void HarvestRun::TakeUpTable(const QString& recordPath, bool repair) {
    worker_.WaitWhileHeld();
    record_ = RunRecord::Take(recordPath);
    const RunHistory& history = record_->History();
    if (history.job != JobOfRun())
        Refuse(recordPath, QStringLiteral("задание выгрузки в нём другое"));
    if (repair && !history.Finished())
        throw RunRefusal(QStringLiteral("Выгрузка \"%1\" не завершена, догружать её данные "
                                        "рано: сначала продолжите её")
                             .arg(recordPath));
    if (!repair && history.Finished() && !history.AwaitsWorkbook(directory_))
        Refuse(recordPath, QStringLiteral("выгрузка уже завершена"));
    if (history.update)
        LoadUpdateBase(*history.update, true);
    table_ = std::make_unique<OutputTable>(directory_, history.tableName);
    Log(QStringLiteral("Данные будут записываться в файл ") + table_->WorkbookPath());
    // A workbook that a kill left half-made is made again at the end of this run.
    RemoveTemporaryWorkbooks(table_->WorkbookPath());
    RemoveTemporaryWorkbooks(HouseMapPath(table_->TablePath()));
    // A record whose table lost its header to a power cut kept no row: the header is written
    // again and the run goes on from its first pair.
    const bool headerLost =
        !repair && history.bytesAtPairEnd == 0 && TableLacksHeader(table_->TablePath());
    auto contents = std::make_unique<TableContents>();
    if (headerLost) {
        worker_.WaitWhileHeld();
        table_->Open();
        table_->Flush();
        FlushFolderOrFail(directory_);
        contents->headerEnd = contents->wholeLinesEnd = table_->Size();
    } else {
        *contents = ReadTableBack(table_->TablePath());
        try {
            CheckTable(table_->TablePath(), history, *contents);
        } catch (const MessageError&) {
            // A repair killed before its new table took the old one's place: the old table is
            // still the run's, with what the record said of it before.
            const RunHistory* before = record_->HistoryBeforeRewrite();
            if (before == nullptr)
                throw;
            CheckTable(table_->TablePath(), *before, *contents);
            record_->UndoRewrite();
        }
    }
    tableRows_ = qint64(contents->rowEnds.size());

    // A house recorded incomplete whose row a kill kept from the table is visited again.
    const QSet<QString> inTable(contents->guids.begin(), contents->guids.end());
    for (const QString& guid : history.incomplete.keys())
        if (!inTable.contains(guid))
            record_->Repaired(guid);

    if (repair) {
        repairedEnd_ = contents->wholeLinesEnd;
        tableGuids_ = contents->guids;
        return;
    }
    worker_.WaitWhileHeld();
    if (!headerLost)
        table_->Continue(contents->wholeLinesEnd);
    rowsOfPairUnderWay_ = contents->guids.sliced(history.rowsAtPairEnd);
    for (const QString& guid : std::as_const(rowsOfPairUnderWay_))
        ++writtenInPair_[guid];
    Log(QStringLiteral("Продолжаем выгрузку в файл %1: строк в таблице %2, пропускаем "
                       "завершённых пар %3 из %4")
            .arg(QFileInfo(table_->TablePath()).fileName())
            .arg(tableRows_)
            .arg(history.pairsDone.size())
            .arg(history.job.Pairs()));
}

bool HarvestRun::SkipsWrittenHouse(const QString& guid) {
    const auto found = writtenInPair_.find(guid);
    if (found == writtenInPair_.end())
        return false;
    if (--found.value() == 0)
        writtenInPair_.erase(found);
    return true;
}

void HarvestRun::ReportIncompleteHouses() {
    if (!record_ || !table_)
        return;
    const RunHistory& history = record_->History();
    const QString listPath = IncompleteListPath(table_->TablePath());
    if (history.Complete()) {
        // A repair that filled every gap leaves no list behind.
        RemoveIncompleteList(listPath);
        return;
    }
    worker_.leftIncomplete_ = true;
    if (!history.incomplete.isEmpty())
        Log(QStringLiteral("Домов с неполными данными: ") +
            QString::number(history.incomplete.size()));
    if (!history.lostPages.isEmpty())
        Log(QStringLiteral("Страниц поиска не загружено: ") +
            QString::number(history.lostPages.size()));
    try {
        SaveIncompleteList(listPath, history);
    } catch (const MessageError& failure) {
        worker_.failed_ = true;
        Log(QStringLiteral("Ошибка: ") + failure.message());
    }
}
