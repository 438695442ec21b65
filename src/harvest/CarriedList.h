#pragma once

#include <QString>
#include <functional>

struct DataSource;
class UpdateBase;

// The list of the rows an update carried from earlier exports, beside its table: "data<n>.tab"
// has "data<n>.carried.tab", a header line, then one line per carried row in table order: the
// house guid, TAB, the table that fetched the row's data, TAB, that run's date (dd.MM.yyyy).
// UTF-8, CR LF. It is made anew from the table and the base at the end of every run of the
// update: a carried row is one that the update wrote as the base's row without asking for it.
QString CarriedListName(const QString& tableName);

// Calls `row` for every line of a list; fails with MessageError naming the file and the line.
void ReadCarriedRows(const QString& path,
                     const std::function<void(const QString& guid, const DataSource& source)>& row);

// What an update made of its base's houses, house by house.
struct UpdateCounts {
    qint64 added = 0;     // not in the base
    qint64 gone = 0;      // in the base, listed by no pair
    qint64 changed = 0;   // their house list item changed
    qint64 refreshed = 0; // visited in full for the refresh share
    qint64 completed = 0; // the parts the base missed asked for, the rest carried
    qint64 carried = 0;   // written as the base had them, houses
    qint64 carriedRows = 0;
};

// Reads the update's table against its base and writes the list under a temporary name that
// then takes its place. Fails with MessageError (or RecordsError).
UpdateCounts SaveCarriedList(UpdateBase& base, const QString& tablePath, const QString& listPath);
