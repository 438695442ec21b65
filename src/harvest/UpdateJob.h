#pragma once

#include <QDate>
#include <QJsonObject>
#include <QString>
#include <optional>

// What makes a run an update of an earlier, finished run (its base): the base's table, the date
// of the base's own data, the share of carried houses visited in full anyway, and the base
// table's size when the update began, so that a continued update finds the base it started from.
struct UpdateJob {
    QString baseTable;
    QDate baseDate;
    QDate date; // the update's own: the date of the data it fetches
    int refreshPercent = 10;
    qint64 baseBytes = 0;

    bool operator==(const UpdateJob&) const = default;
};

// The update as the run record's job line keeps it.
QJsonObject UpdateJobObject(const UpdateJob& update);
// No value when the object is not a whole update.
std::optional<UpdateJob> ReadUpdateJob(const QJsonObject& object);
