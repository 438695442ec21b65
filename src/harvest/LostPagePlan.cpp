// What the portal lists now around the lost pages of a repair: the pages before and after each
// run of lost pages must list the rows the run wrote there, in order, and the lost pages none of
// them; otherwise the pair's listing has moved since the run, and the pair is paged again whole.
#include "harvest/HarvestRun.h"
#include "harvest/RunWindow.h"
#include "harvest/Scraper.h"
#include "portal/PortalAnswers.h"

#include <QSet>
#include <algorithm>

namespace {

// Whether the houses are exactly the rows `guids[from, from + houses.size())`.
bool SameRows(const std::vector<JsonValue>& houses, const QStringList& guids, qint64 from) {
    if (from < 0 || from + qint64(houses.size()) > guids.size())
        return false;
    for (std::size_t k = 0; k < houses.size(); ++k)
        if (HouseGuid(&houses[k]) != guids[from + qint64(k)])
            return false;
    return true;
}

bool Consecutive(const QList<int>& pages) {
    for (qsizetype k = 1; k < pages.size(); ++k)
        if (pages[k] != pages[k - 1] + 1)
            return false;
    return true;
}

} // namespace

std::optional<HarvestRun::ListedPage> HarvestRun::AskPage(const PairRepair& pair, int page) {
    int pageIndex = page;
    const PageAnswer answer =
        LoadPage(pageIndex, window_.PageSize(), worker_.CitiesCodesList[pair.i],
                 worker_.StreetsCodesList[pair.j]);
    if (pageIndex == 0)
        return ListedPage{}; // 404: the portal lists nothing there
    if (answer.givenUp) {
        Log(QStringLiteral("Ошибка: страница ") + QString::number(page) +
            QStringLiteral(" не загрузилась, дома с нее не загружены"));
        return std::nullopt;
    }
    const SearchPageAnswer parsed(answer.text);
    ListedPage listed{parsed.Total(), {}};
    if (const JsonArray* items = parsed.Items())
        for (std::size_t k = 0; k < items->size(); ++k)
            listed.houses.push_back((*items)[k]);
    return listed;
}

void HarvestRun::PlanPairRepair(PairRepair& pair, const QStringList& guids, qint64 limit) {
    const qint64 pageSize = window_.PageSize();
    // A lost first page left the pair without a total, so without rows: nothing to check.
    bool kept = pair.groups.front().pages.front() != 1;
    for (LostGroup& group : pair.groups) {
        if (!kept)
            break;
        const std::optional<ListedPage> before = AskPage(pair, group.pages.front() - 1);
        if (!before)
            return;
        kept = Consecutive(group.pages) && qint64(before->houses.size()) == pageSize &&
               SameRows(before->houses, guids, group.row - pageSize);
        std::int64_t total = before->total;
        for (const int page : group.pages) {
            if (!kept)
                break;
            const std::optional<ListedPage> listed = AskPage(pair, page);
            if (!listed)
                return;
            total = listed->total;
            group.houses.insert(group.houses.end(), listed->houses.begin(), listed->houses.end());
        }
        QSet<QString> neighbours(guids.begin() + std::max<qint64>(group.row - pageSize, 0),
                                 guids.begin() + group.row);
        if (kept && qint64(group.pages.back()) * pageSize < total) {
            const std::optional<ListedPage> after = AskPage(pair, group.pages.back() + 1);
            if (!after)
                return;
            kept = SameRows(after->houses, guids, group.row);
            for (const JsonValue& house : after->houses)
                neighbours.insert(HouseGuid(&house));
        }
        kept = kept &&
               std::none_of(group.houses.begin(), group.houses.end(), [&](const JsonValue& house) {
                   return neighbours.contains(HouseGuid(&house));
               });
    }
    if (kept) {
        pair.plan = PairRepair::kKept;
        return;
    }

    if (pair.groups.front().pages.front() != 1)
        Log(QStringLiteral("Список домов изменился после выгрузки: страницы рядом со страницей "
                           "%1 не те, что в таблице, загружаем пару с первой страницы")
                .arg(pair.groups.front().pages.front()));
    for (LostGroup& group : pair.groups)
        group.houses.clear();
    std::int64_t total = 0;
    qint64 received = 0;
    for (int page = 1;; ++page) {
        const std::optional<ListedPage> listed = AskPage(pair, page);
        if (!listed)
            return;
        if (page == 1)
            total = listed->total;
        received += qint64(listed->houses.size());
        pair.listing.insert(pair.listing.end(), listed->houses.begin(), listed->houses.end());
        if (listed->houses.empty() || received >= total)
            break;
    }
    // The pair's rows: every page before its first lost one is whole; after its last lost one,
    // the rows of houses it still lists, each once, up to the next pair's lost pages. A lost
    // first page ended the pair's paging: it has no rows, whatever houses follow.
    const LostGroup& first = pair.groups.front();
    pair.first = std::max<qint64>(first.row - qint64(first.pages.front() - 1) * pageSize, 0);
    pair.end = pair.groups.back().row;
    pair.plan = PairRepair::kRepaged;
    if (first.pages.front() == 1)
        return;
    QSet<QString> listed;
    for (const JsonValue& house : pair.listing)
        listed.insert(HouseGuid(&house));
    QSet<QString> seen(guids.begin() + pair.first, guids.begin() + pair.end);
    while (pair.end < std::min<qint64>(limit, guids.size()) && listed.contains(guids[pair.end]) &&
           !seen.contains(guids[pair.end]))
        seen.insert(guids[pair.end++]);
}
