#pragma once

#include "overview/HouseCounts.h"
#include "overview/RunFacts.h"
#include "workbook/TableRowWatcher.h"

// The sheet "Сводка" after the table: the run's facts, then each count of HouseCounts as a small
// table with a native chart beside it that refers to the table's cells. Counted while the table
// streams into the workbook, written after it.
class SummarySheet final : public SheetAfterTable {
public:
    explicit SummarySheet(RunFacts facts);

    void SeeRow(TableRowFields fields) override { counts_.See(fields); }
    void Write(WorkbookWriter& writer) override;

    const HouseCounts& Counts() const { return counts_; }

private:
    RunFacts facts_;
    HouseCounts counts_;
};
