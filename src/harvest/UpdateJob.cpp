/*
 * Converts an UpdateJob to and from the JSON object that the run record's job line keeps, with
 * dates as year-month-day text. Reading checks every field and turns down a partial or
 * out-of-range object instead of filling in defaults.
 */
#include "harvest/UpdateJob.h"

#include <QJsonValue>

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

} // namespace

QJsonObject UpdateJobObject(const UpdateJob& update) {
    return {{QStringLiteral("base"), update.baseTable},
            {QStringLiteral("baseDate"), update.baseDate.toString(kDateFormat)},
            {QStringLiteral("date"), update.date.toString(kDateFormat)},
            {QStringLiteral("refresh"), update.refreshPercent},
            {QStringLiteral("baseBytes"), update.baseBytes}};
}

std::optional<UpdateJob> ReadUpdateJob(const QJsonObject& object) {
    UpdateJob update;
    update.baseTable = object.value(QStringLiteral("base")).toString();
    update.baseDate =
        QDate::fromString(object.value(QStringLiteral("baseDate")).toString(), kDateFormat);
    update.date = QDate::fromString(object.value(QStringLiteral("date")).toString(), kDateFormat);
    const QJsonValue refresh = object.value(QStringLiteral("refresh"));
    const QJsonValue bytes = object.value(QStringLiteral("baseBytes"));
    // A missing or non-numeric value becomes -1 here, so the range check below refuses it. For
    // example, no "refresh" key gives -1, which is below 0.
    update.refreshPercent = refresh.toInt(-1);
    // A missing baseBytes gives -1, and zero is refused below too.
    update.baseBytes = qint64(bytes.toDouble(-1));
    // A base name that contains '/' is refused, because the name is joined to the folder as a
    // plain file name.
    if (update.baseTable.isEmpty() || update.baseTable.contains(QLatin1Char('/')) ||
        !update.baseDate.isValid() || !update.date.isValid() || update.refreshPercent < 0 ||
        update.refreshPercent > 100 || update.baseBytes <= 0)
        return std::nullopt;
    return update;
}
