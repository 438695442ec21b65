#pragma once

#include "harvest/RunRecord.h"

#include "json/JsonValue.h"
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class Clock;
class OutputTable;
class PortalClient;
class RunWindow;
class Scraper;
class TableRewrite;
class UpdateBase;

// The stop request was seen at a stop point: the run goes straight to its end steps.
struct RunStopped {};

// A row could not be written (the disk is full, say): the table is cut back to its last whole
// row and the run ends, since every later row would be lost as well.
struct TableWriteFailed {
    QString message;
};

// The text of a failure: a MessageError's message, else what() read as UTF-8.
QString FailureMessage(const std::exception& failure);

// Whether the failed request itself was answered "404", not merely one after an earlier 404.
bool WasNotFound(const std::exception& failure);

// The state of one run and the steps that the set-up, the paging and the house visits share:
// window calls, the interval wait, the attempts of one request, the stop points.
class HarvestRun {
public:
    HarvestRun(Scraper& worker, RunWindow& window, Clock& clock, QString directory);
    ~HarvestRun();
    HarvestRun(const HarvestRun&) = delete;
    HarvestRun& operator=(const HarvestRun&) = delete;

    // Set-up, every pair, the end steps. Never throws.
    void Execute();

private:
    bool SetUp();
    void WalkPairs();
    void ResetProgress();
    // Puts the table's rows on the disk; a failure ends the run as a failed row would.
    void FlushTable();
    void EndRun(bool tableOpened);
    // A table or record line that could not be written: said once, and the run ends.
    void EndAfterWriteFailure(const QString& message);

    // Paging of the pair of city i and street j; with onlyPage, that page alone.
    void HarvestPair(qsizetype i, qsizetype j, int onlyPage = 0);
    // What came of up to twenty attempts at one page: the latest answer, and whether the page
    // was given up (its latest answer, if any, blank or cut short).
    struct PageAnswer {
        QString text;
        bool givenUp = false;
    };
    // Where the paging of a pair begins: page 1, or, in the pair a continuation begins in, the
    // page where the run stopped when the listing has not moved (ResumedPair.cpp).
    struct PageStart {
        int pageIndex = 1; // 0: the pair is done
        qint64 received = 0;
        QString answer; // that page's answer when it has already been asked for
    };
    PageStart StartOfPair(qsizetype i, qsizetype j, int pageSize);
    // Clears pageIndex after a 404.
    PageAnswer LoadPage(int& pageIndex, int pageSize, const QString& cityCode,
                        const QString& streetCode);
    // Records a lost page at the table's row count.
    void LosePage(const LostPage& page);
    void VisitHouse(const JsonValue& item);
    // The answers of one house's requests among `parts` (HousePart) that the options allow,
    // the parts answered and the parts whose attempts were all used up.
    struct HouseAnswers {
        QString map;
        QString passport;
        QString card;
        int answered = 0;
        int missing = 0;
    };
    // Fills `answers` part by part, so that a stop keeps the parts answered before it.
    void FetchHouse(const QString& guid, const QString& cardUrl, int parts, HouseAnswers& answers);
    // The row of a listed house in an update: fetched in full, carried from the base, or with
    // the parts that may have changed asked for again (UpdateVisit.cpp).
    QStringList UpdatedRow(const JsonValue& item, const QString& guid, HouseAnswers& answers);
    // Reads the base of the update; on a continuation, checks that it is the one the update
    // began from.
    void LoadUpdateBase(const UpdateJob& update, bool continued);
    // The list of carried rows and, after a whole update, the line that says what it did.
    void ReportUpdate();
    QString CarriedListPath() const;
    // The comparison workbook of a whole update against its base; false after a failure, which
    // is logged.
    bool CompareWithBase();
    // Up to twenty attempts at one house request: send() sends it and keeps its answer; after
    // a request that succeeded, keep() (when given) stores what must be stored. False when all
    // twenty failed (a 404 is an answer: "no data").
    bool HouseAttempts(const QString& message, const std::function<void()>& send,
                       const std::function<void()>& keep = {});

    // The table and the run's record: a new pair of files, or those of the run continued or
    // repaired, read back and checked (RunContinuation.cpp).
    void OpenTable();
    // The table and record of the run continued or repaired, read back and checked.
    void TakeUpTable(const QString& recordPath, bool repair);
    RunJob JobOfRun() const;
    // Whether the house already has its row from before the continuation (written after the
    // record's last finished pair); each row spares one visit.
    bool SkipsWrittenHouse(const QString& guid);
    // "Домов с неполными данными: N" and the list beside the table, when there are any.
    void ReportIncompleteHouses();
    // Asks again for the lost pages and the missing parts of the incomplete houses, inserts
    // and replaces their rows (TableRepair.cpp).
    void RepairTable();
    // The lost pages of one pair, grouped by the old row before which they belong, and what the
    // portal's listing says of them now (LostPagePlan.cpp).
    struct LostGroup {
        qint64 row = 0;
        QList<int> pages;
        std::vector<JsonValue> houses; // when the listing around them is the one the run saw
    };
    struct PairRepair {
        qint64 i = 0;
        qint64 j = 0;
        std::vector<LostGroup> groups; // in table order
        enum { kUnasked, kKept, kRepaged } plan = kUnasked;
        // Repaged: the pair's old rows [first, end) and the pair's whole listing now.
        qint64 first = 0;
        qint64 end = 0;
        std::vector<JsonValue> listing;
    };
    // Asks the portal for the pages of the pair's lost pages and their neighbours; the whole
    // pair when the neighbours are not the rows the run wrote; its rows end by `limit` (the next
    // pair's lost pages). A stop leaves it unasked.
    void PlanPairRepair(PairRepair& pair, const QStringList& guids, qint64 limit);
    // One search page of a pair: its houses and total, or none when it was not had.
    struct ListedPage {
        std::int64_t total = 0;
        std::vector<JsonValue> houses;
    };
    std::optional<ListedPage> AskPage(const PairRepair& pair, int page);
    // A new house row for a repair, with its missing parts noted in `missing`.
    QByteArray FreshRow(const JsonValue& item, QMap<QString, int>& missing);
    // An old row as a repair writes it: mended when its house was incomplete.
    QByteArray RepairedRowText(const QByteArray& row);
    // Writes the old rows [from, pair.end) of a repaged pair in the order of its listing now,
    // the houses it lacks inserted; unchanged, its pages still lost, after a stop.
    void WriteRepagedPair(const PairRepair& pair, qint64 from);
    // Writes a kept group's houses; after a stop, records its pages lost here instead.
    void WriteLostGroup(const PairRepair& pair, const LostGroup& group);
    void KeepLost(const PairRepair& pair, const LostGroup& group);
    // A rewrite whose table could not take the old one's place is taken back out of the record.
    void UndoRecordedRewrite();

    void Log(const QString& message);
    // The line of a request about to be sent; a stop that released a held worker ends the run
    // before it.
    void LogRequest(const QString& message);
    // Waits out a hold; a stop that released the worker ends the run before the next request.
    void WaitToBegin();
    void ShowHouseProgress();
    void ShowStageProgress();
    void PauseAfterError(const QString& failure);
    void WaitForInterval();
    void StopPoint() const;

    Scraper& worker_;
    RunWindow& window_;
    Clock& clock_;
    QString directory_;
    QDateTime started_; // for the summary sheet of a run whose record does not say
    std::unique_ptr<PortalClient> client_;
    std::unique_ptr<OutputTable> table_;
    std::uint32_t lastSuccessTick_ = 0;
    std::int64_t lastTotal_ = 0;
    std::uint32_t intervalMs_ = 0;
    bool savePassports_ = true; // off when the passport folder could not be made
    std::unique_ptr<RunRecord> record_;
    // A repair: the table's end when read back, its houses in order, the new table while it is
    // written, what is recorded once it is whole, and whether a stop was seen.
    qint64 repairedEnd_ = 0;
    QStringList tableGuids_;
    TableRewrite* rewrite_ = nullptr;
    QMap<LostPage, qint64> lostInRepair_;
    QMap<QString, int> missingInRepair_;
    struct Fetched {
        QStringList fresh;
        int answered = 0;
    };
    QHash<QString, Fetched> fetched_; // every row of a house gets the same new columns
    bool repairStopped_ = false;
    // Rows written after the record's last finished pair, each sparing one visit of its house.
    // Kept past the first pair: a record that fell behind its table leaves rows of later pairs.
    QHash<QString, int> writtenInPair_;
    QStringList rowsOfPairUnderWay_; // their houses in table order, until the first pair begins
    qint64 tableRows_ = 0;
    bool walkedToEnd_ = false; // every pair, or every house of a repair, was done
    // An update's base, and what the end line counts: the requests sent and the search pages
    // answered.
    std::unique_ptr<UpdateBase> base_;
    qint64 requestsSent_ = 0;
    qint64 pagesAnswered_ = 0;
};
