// Repair of a finished run: its lost search pages are asked for again and their houses inserted
// where an uninterrupted run would have written them, and the missing parts of its incomplete
// houses are asked for again and put into their rows, in a new table that takes the old one's
// name only when it is whole. The table streams through: only the houses being repaired are
// held.
#include "base/RussianPlural.h"
#include "harvest/HarvestRun.h"
#include "harvest/RunRecord.h"
#include "harvest/RunWindow.h"
#include "harvest/Scraper.h"
#include "portal/PortalAnswers.h"
#include "portal/PortalApi.h"
#include "records/HouseRow.h"
#include "records/OutputTable.h"
#include "records/RecordsError.h"
#include "records/TableHeader.h"
#include "records/TableReadBack.h"
#include "records/TableRewrite.h"
#include "records/TableRowText.h"

#include "json/JsonAccess.h"
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSet>
#include <algorithm>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr std::pair<int, HouseRequest> kPartRequests[] = {{kCoordinatesPart, HouseRequest::Map},
                                                          {kPassportPart, HouseRequest::Passport},
                                                          {kCardPart, HouseRequest::Card}};

// The search item as far as the card columns read it: the house guid.
JsonValue ItemOf(const QString& guid) {
    const QByteArray text =
        QJsonDocument(QJsonObject{{QStringLiteral("guid"), guid}}).toJson(QJsonDocument::Compact);
    return ParseLenient(QString::fromUtf8(text)).value_or(JsonValue());
}

// The row with the columns of the answered parts taken from the fresh row.
QByteArray Mended(const QByteArray& row, const QStringList& fresh, int answered) {
    QStringList fields = QString::fromUtf8(row).split(u'\t');
    for (int column = 1; column <= TableColumnCount; ++column)
        for (const auto& [part, request] : kPartRequests)
            if ((answered & part) && FilledByRequest(request, column))
                fields[ColumnIndex(column)] = fresh[ColumnIndex(column)];
    return TableRowText(fields).toUtf8();
}

} // namespace

QByteArray HarvestRun::RepairedRowText(const QByteArray& row) {
    const QMap<QString, int>& incomplete = record_->History().incomplete;
    const QString guid = RowHouseGuid(row);
    const auto parts = incomplete.constFind(guid);
    if (parts == incomplete.cend())
        return row;
    auto house = fetched_.find(guid);
    if (house == fetched_.end()) {
        HouseAnswers answers;
        if (!repairStopped_) {
            ++worker_.ProgressBarPosition;
            ShowHouseProgress();
            try {
                FetchHouse(guid, HouseCardUrl(RowHouseTypeCode(row), guid), parts.value(), answers);
            } catch (const RunStopped&) {
                repairStopped_ = true;
            }
        }
        house = fetched_.insert(
            guid, {BuildHouseRow(ItemOf(guid), answers.map, answers.passport, answers.card),
                   answers.answered});
    }
    return house->answered == 0 ? row : Mended(row, house->fresh, house->answered);
}

QByteArray HarvestRun::FreshRow(const JsonValue& item, QMap<QString, int>& missing) {
    if (repairStopped_)
        throw RunStopped{};
    ++worker_.ProgressBarPosition;
    ShowHouseProgress();
    const QString guid = HouseGuid(&item);
    HouseAnswers answers;
    FetchHouse(guid, HouseCardUrl(HouseTypeCode(&item), guid),
               kCoordinatesPart | kPassportPart | kCardPart, answers);
    if (answers.missing != 0)
        missing[guid] |= answers.missing;
    return TableRowText(BuildHouseRow(item, answers.map, answers.passport, answers.card)).toUtf8();
}

void HarvestRun::KeepLost(const PairRepair& pair, const LostGroup& group) {
    for (const int page : group.pages)
        lostInRepair_.insert({pair.i, pair.j, page}, rewrite_->Rows());
}

void HarvestRun::WriteLostGroup(const PairRepair& pair, const LostGroup& group) {
    // A page's houses go in together or not at all, so that a page still lost has one place.
    std::vector<QByteArray> rows;
    QMap<QString, int> missing;
    try {
        for (const JsonValue& house : group.houses)
            rows.push_back(FreshRow(house, missing));
    } catch (const RunStopped&) {
        repairStopped_ = true;
        KeepLost(pair, group);
        return;
    }
    worker_.WaitWhileHeld();
    for (const QByteArray& row : rows)
        rewrite_->WriteRowText(row);
    for (auto house = missing.cbegin(); house != missing.cend(); ++house)
        missingInRepair_[house.key()] |= house.value();
}

void HarvestRun::WriteRepagedPair(const PairRepair& pair, qint64 from) {
    std::vector<QByteArray> old; // the pair's rows: a pair's worth held at a time
    QStringList oldGuids;
    QByteArray row;
    for (qint64 k = from; k < pair.end && rewrite_->NextRow(row); ++k) {
        old.push_back(row);
        oldGuids.append(RowHouseGuid(row));
    }
    QSet<QString> listed;
    for (const JsonValue& house : pair.listing)
        listed.insert(HouseGuid(&house));
    // A listed house's first row takes its place in the listing; a row of a house no longer
    // listed stays after the listed row before it.
    QHash<QString, qsizetype> rowOf;
    QHash<qsizetype, QList<qsizetype>> followers;
    qsizetype lastListed = -1;
    for (qsizetype k = 0; k < qsizetype(old.size()); ++k) {
        if (listed.contains(oldGuids[k]) && !rowOf.contains(oldGuids[k])) {
            rowOf.insert(oldGuids[k], k);
            lastListed = k;
        } else if (!listed.contains(oldGuids[k])) {
            followers[lastListed].append(k);
        }
    }
    std::vector<QByteArray> written;
    QMap<QString, int> missing;
    const auto writeFollowers = [&](qsizetype k) {
        for (const qsizetype follower : followers.value(k))
            written.push_back(RepairedRowText(old[std::size_t(follower)]));
    };
    const auto writeOld = [&](qsizetype k) {
        written.push_back(RepairedRowText(old[std::size_t(k)]));
        writeFollowers(k);
    };
    bool whole = true;
    try {
        writeFollowers(-1); // before the first listed row
        for (const JsonValue& house : pair.listing) {
            const auto at = rowOf.constFind(HouseGuid(&house));
            if (at != rowOf.cend())
                writeOld(at.value());
            else
                written.push_back(FreshRow(house, missing));
        }
    } catch (const RunStopped&) {
        repairStopped_ = true;
        whole = false;
    }
    worker_.WaitWhileHeld();
    if (whole) {
        for (const QByteArray& text : written)
            rewrite_->WriteRowText(text);
        for (auto house = missing.cbegin(); house != missing.cend(); ++house)
            missingInRepair_[house.key()] |= house.value();
        return;
    }
    // Stopped: the rows as they were, the pages still lost where they belong among them.
    auto group = pair.groups.cbegin();
    for (qsizetype k = 0; k <= qsizetype(old.size()); ++k) {
        for (; group != pair.groups.cend() && group->row <= from + k; ++group)
            KeepLost(pair, *group);
        if (k < qsizetype(old.size()))
            rewrite_->WriteRowText(RepairedRowText(old[std::size_t(k)]));
    }
}

void HarvestRun::RepairTable() {
    const RunHistory history = record_->History();
    const QMap<QString, int>& incomplete = history.incomplete;
    intervalMs_ = std::uint32_t(std::clamp<qint64>(qint64(window_.IntervalSeconds()) * 1000, 0,
                                                   std::numeric_limits<std::int32_t>::max()));
    if (!incomplete.isEmpty())
        Log(QStringLiteral("Догружаем недостающие данные для ") +
            CountOf(incomplete.size(), QStringLiteral("дома"), QStringLiteral("домов"),
                    QStringLiteral("домов")));
    if (!history.lostPages.isEmpty())
        Log(QStringLiteral("Загружаем заново страниц поиска: %1").arg(history.lostPages.size()));

    // The lost pages pair by pair (the walk's order), those of one row together.
    std::vector<PairRepair> pairs;
    for (auto page = history.lostPages.cbegin(); page != history.lostPages.cend(); ++page) {
        const LostPage& lost = page.key();
        if (pairs.empty() || pairs.back().i != lost.i || pairs.back().j != lost.j)
            pairs.push_back({lost.i, lost.j, {}, PairRepair::kUnasked, 0, 0, {}});
        auto& groups = pairs.back().groups;
        // A row past the table's end (an edited record) means its end.
        const qint64 row = std::min<qint64>(page.value(), tableGuids_.size());
        if (groups.empty() || groups.back().row != row)
            groups.push_back({row, {}, {}});
        groups.back().pages.append(lost.page);
    }
    for (PairRepair& pair : pairs)
        std::sort(pair.groups.begin(), pair.groups.end(),
                  [](const LostGroup& a, const LostGroup& b) { return a.row < b.row; });
    repairStopped_ = false;
    try {
        for (PairRepair& pair : pairs) {
            qint64 limit = std::numeric_limits<qint64>::max();
            for (const PairRepair& other : pairs)
                for (const LostGroup& group : other.groups)
                    if (&other != &pair && group.row > pair.groups.back().row)
                        limit = std::min(limit, group.row);
            PlanPairRepair(pair, tableGuids_, limit);
        }
    } catch (const RunStopped&) {
        repairStopped_ = true;
    }

    std::optional<TableRewrite> rewrite;
    try {
        rewrite.emplace(table_->TablePath(), repairedEnd_);
    } catch (const RecordsError& failure) {
        throw TableWriteFailed{failure.message()};
    }
    rewrite_ = &*rewrite;
    const auto detach = qScopeGuard([this] { rewrite_ = nullptr; });

    qint64 houses = incomplete.size();
    for (const PairRepair& pair : pairs) {
        for (const LostGroup& group : pair.groups)
            houses += qint64(group.houses.size());
        if (pair.plan == PairRepair::kRepaged)
            houses += std::max<qint64>(qint64(pair.listing.size()) - (pair.end - pair.first), 0);
    }
    worker_.ProgressBarMax =
        std::int32_t(std::min<qint64>(houses, std::numeric_limits<std::int32_t>::max()));
    worker_.ProgressBarPosition = 0;
    ShowHouseProgress();

    // What happens before each old row: a repaged pair's rows rewritten, or lost pages inserted
    // (or kept lost); at one row, in the order of the walk.
    struct Step {
        qint64 row;
        std::size_t pair;
        const LostGroup* group; // none: the repaged pair's rows begin here
    };
    std::vector<Step> steps;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        if (pairs[k].plan == PairRepair::kRepaged)
            steps.push_back({pairs[k].first, k, nullptr});
        else
            for (const LostGroup& group : pairs[k].groups)
                steps.push_back({group.row, k, &group});
    }
    std::stable_sort(steps.begin(), steps.end(),
                     [](const Step& a, const Step& b) { return a.row < b.row; });
    std::size_t next = 0;
    QByteArray row;
    for (qint64 oldRow = 0;; ++oldRow) {
        for (; next < steps.size() && steps[next].row <= oldRow; ++next) {
            const PairRepair& pair = pairs[steps[next].pair];
            if (steps[next].group == nullptr) {
                WriteRepagedPair(pair, oldRow);
                oldRow = pair.end;
            } else if (pair.plan == PairRepair::kKept && !repairStopped_) {
                WriteLostGroup(pair, *steps[next].group);
            } else {
                KeepLost(pair, *steps[next].group);
            }
        }
        if (!rewrite->NextRow(row))
            break;
        rewrite->WriteRowText(RepairedRowText(row));
    }

    worker_.WaitWhileHeld();
    tableRows_ = rewrite->Rows();
    // All written before the new table takes the old one's place: a kill between the two leaves
    // a record that knows both tables (see RunRecord).
    try {
        record_->BeginRewrite();
        for (auto page = lostInRepair_.cbegin(); page != lostInRepair_.cend(); ++page)
            record_->PageLost(page.key(), page.value());
        for (const LostPage& page : history.lostPages.keys())
            if (!lostInRepair_.contains(page))
                record_->PageFound(page);
        for (auto house = fetched_.cbegin(); house != fetched_.cend(); ++house) {
            const int missing = incomplete.value(house.key()) & ~house->answered;
            if (missing == 0)
                record_->Repaired(house.key());
            else if (missing != incomplete.value(house.key()))
                record_->StillMissing(house.key(), missing);
        }
        for (auto house = missingInRepair_.cbegin(); house != missingInRepair_.cend(); ++house)
            record_->Incomplete(house.key(), house.value());
        record_->TableRewritten(rewrite->Rows(), rewrite->Bytes());
        rewrite->Commit();
    } catch (const RecordsError& failure) {
        UndoRecordedRewrite();
        throw TableWriteFailed{failure.message()};
    } catch (const RecordWriteFailed&) {
        UndoRecordedRewrite();
        throw;
    }
    if (repairStopped_)
        throw RunStopped{};
}

void HarvestRun::UndoRecordedRewrite() {
    // The old table stays: so does what the record said of it.
    try {
        record_->UndoRewrite();
    } catch (const RecordWriteFailed&) {
        // The next take-up finds the old table beside the block and undoes it itself.
    }
    tableRows_ = record_->History().rowsAtPairEnd;
}
