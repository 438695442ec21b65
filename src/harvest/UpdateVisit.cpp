// An update of a finished run: each listed house is fetched in full when the base lacks it or
// its turn in the refresh share has come, carried as the base row when its list item is the
// same, and asked again for what may have changed otherwise.
#include "harvest/CarriedList.h"
#include "harvest/HarvestRun.h"
#include "harvest/RunRecord.h"
#include "harvest/RunWindow.h"
#include "harvest/Scraper.h"
#include "harvest/UpdateBase.h"
#include "harvest/UpdatePlan.h"
#include "portal/PortalAnswers.h"
#include "portal/PortalApi.h"
#include "records/HouseRow.h"
#include "records/OutputTable.h"
#include "records/TableHeader.h"

#include <QFileInfo>
#include <utility>

namespace {

constexpr int kAllParts = kCoordinatesPart | kPassportPart | kCardPart;
constexpr std::pair<int, HouseRequest> kPartRequests[] = {{kCoordinatesPart, HouseRequest::Map},
                                                          {kPassportPart, HouseRequest::Passport},
                                                          {kCardPart, HouseRequest::Card}};

// A count rounded to its two leading digits: "около 30 000".
qint64 Rounded(qint64 number) {
    qint64 unit = 1;
    while (number / unit >= 100)
        unit *= 10;
    return (number + unit / 2) / unit * unit;
}

} // namespace

QStringList HarvestRun::UpdatedRow(const JsonValue& item, const QString& guid,
                                   HouseAnswers& answers) {
    const QString cardUrl = HouseCardUrl(HouseTypeCode(&item), guid);
    const UpdateBase::House* house = base_->Find(guid);
    if (house == nullptr || house->due) {
        FetchHouse(guid, cardUrl, kAllParts, answers);
        return BuildHouseRow(item, answers.map, answers.passport, answers.card);
    }
    const QStringList baseRow = RowFields(base_->RowText(*house));
    int parts = house->missing;
    if (!SameItemColumns(item, baseRow)) {
        // The search cannot see the coordinates change: they are asked for only where the
        // base has none.
        parts |= kPassportPart | kCardPart;
        if (baseRow[ColumnIndex(8)].isEmpty())
            parts |= kCoordinatesPart;
    }
    if (parts == 0)
        return baseRow;
    FetchHouse(guid, cardUrl, parts, answers);
    QStringList row = BuildHouseRow(item, answers.map, answers.passport, answers.card);
    for (const auto& [part, request] : kPartRequests)
        if ((parts & part) == 0)
            for (int column = 1; column <= TableColumnCount; ++column)
                if (FilledByRequest(request, column))
                    row[ColumnIndex(column)] = baseRow[ColumnIndex(column)];
    return row;
}

void HarvestRun::LoadUpdateBase(const UpdateJob& update, bool continued) {
    const QString basePath = directory_ + update.baseTable;
    if (continued && QFileInfo(basePath).size() != update.baseBytes)
        throw RunRefusal(QStringLiteral("Таблица прошлой выгрузки %1 изменилась после начала "
                                        "обновления: продолжить его так, как оно началось, "
                                        "нельзя; начните новое обновление")
                             .arg(basePath));
    worker_.WaitWhileHeld();
    base_ = std::make_unique<UpdateBase>(directory_, update);
    Log(QStringLiteral("Обновляем выгрузку %1 от %2: домов в ней %3, из них заново целиком "
                       "загрузим %4 с самыми старыми данными")
            .arg(update.baseTable, DayText(update.baseDate))
            .arg(base_->Houses().size())
            .arg(base_->DueHouses()));
}

void HarvestRun::ReportUpdate() {
    worker_.WaitWhileHeld();
    const UpdateCounts counts =
        SaveCarriedList(*base_, table_->TablePath(),
                        directory_ + CarriedListName(QFileInfo(table_->TablePath()).fileName()));
    if (!walkedToEnd_)
        return;
    const UpdateJob& update = *record_->History().update;
    if (counts.completed > 0)
        Log(QStringLiteral("Догружены недостающие данные домов прошлой выгрузки: ") +
            GroupedNumber(counts.completed));
    const RunJob& job = record_->History().job;
    const qint64 parts = qint64(job.coordinates) + job.passports + job.cards;
    // The houses of a lost page are in neither the table nor the counts: they are counted as
    // gone, which the line says, and the full export is judged by the base's houses.
    const qint64 lost = record_->History().lostPages.size();
    const qint64 rows =
        lost > 0 ? std::max(tableRows_, qint64(base_->Houses().size())) : tableRows_;
    const qint64 pages = std::max(pagesAnswered_, (rows + job.pageSize - 1) / job.pageSize);
    QString line =
        QStringLiteral("Обновление выгрузки %1 от %2: новых домов %3, исчезло %4, изменилось %5, "
                       "обновлено полностью %6, взято из прошлых выгрузок %7; запросов к "
                       "порталу %8 (полная выгрузка — около %9)")
            .arg(update.baseTable, DayText(update.baseDate), GroupedNumber(counts.added),
                 GroupedNumber(counts.gone), GroupedNumber(counts.changed),
                 GroupedNumber(counts.refreshed), GroupedNumber(counts.carried),
                 GroupedNumber(requestsSent_), GroupedNumber(Rounded(pages + rows * parts)));
    if (lost > 0)
        line += QStringLiteral("; страниц поиска не загружено: %1, дома с них посчитаны "
                               "исчезнувшими")
                    .arg(lost);
    Log(line);
}

QString HarvestRun::CarriedListPath() const {
    return directory_ + CarriedListName(QFileInfo(table_->TablePath()).fileName());
}

bool HarvestRun::CompareWithBase() {
    try {
        const QString workbook = worker_.CompareUpdate(base_->TablePath(), table_->TablePath(),
                                                       record_->History().lostPages.size());
        Log(QStringLiteral("Новые, исчезнувшие и изменившиеся дома записаны в файл ") + workbook);
    } catch (const std::exception& failure) {
        Log(QStringLiteral("Ошибка: ") + FailureMessage(failure));
        return false;
    }
    return true;
}
