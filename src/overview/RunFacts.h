#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// What the summary sheet says about the run that made the table.
struct RunFacts {
    QString region;
    QStringList cities;
    QStringList streets;
    QString tableName;
    QDateTime started; // local time
    QDateTime ended;
    qint64 incompleteHouses = 0;
    qint64 lostPages = 0;
};
