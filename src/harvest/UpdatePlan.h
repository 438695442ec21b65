#pragma once

#include "harvest/RunRecord.h"
#include "harvest/UpdateJob.h"

#include <QList>
#include <QString>

// The update of a finished run in `folder` (with its trailing "/"): the base is checked (every
// pair done, its table the one its record kept) and its date read. Refuses with a RunRefusal
// whose message names the run, says why and what to do, before anything is written.
UpdateJob PlanUpdate(const QString& folder, const FoundRecord& base, int refreshPercent);

// The date of a run's own data: an update's is its record's; an ordinary run's is the earlier
// of its record's creation (where the file system keeps it) and its table's last change, so
// that no row is said to be fresher than it is.
QDate DataDateOf(const QString& folder, const FoundRecord& run);

// The run a plain update takes among the folder's records (newest first): the newest finished
// one. Refuses when there is none, or when a later run of its job is still unfinished (that run
// is to be continued first).
const FoundRecord& NewestUpdateBase(const QList<FoundRecord>& found, const QString& folder);

// The newest run of every distinct job, newest first: what "update all" updates (an unfinished
// one is refused by PlanUpdate: it is to be continued, not updated).
QList<FoundRecord> UpdateBasesOfEveryJob(const QList<FoundRecord>& found);

// "01.11.2026".
QString DayText(const QDate& date);

// "9 445": thousands set apart by a space.
QString GroupedNumber(qint64 number);
