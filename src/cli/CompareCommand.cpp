/*
 * Runs --compare: it chooses the workbook path, warns when the new table's run record lists lost
 * pages, writes the comparison and prints its counts. The warning goes to stderr and into the
 * workbook as well.
 */
#include "cli/CompareCommand.h"

#include "base/MessageError.h"
#include "cli/CliOptions.h"
#include "compare/TableComparison.h"
#include "harvest/RunRecord.h"

#include <QDir>
#include <QFileInfo>

namespace {

void PrintLine(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
}

// What the new table's run record says of its lost pages, when there is one to read.
qint64 LostPagesOf(const QString& tablePath) {
    const QFileInfo table(tablePath);
    // The run record is looked for beside the table, under the name RunRecordName derives from the
    // table's file name.
    const QString record = table.dir().filePath(RunRecordName(table.fileName()));
    if (!QFileInfo::exists(record))
        return 0;
    try {
        // Only MessageError is caught; any other exception from reading the record propagates.
        return ReadRunRecord(record).lostPages.size();
    } catch (const MessageError&) {
        return 0; // not a record of this program's: nothing to warn of
    }
}

} // namespace

int CompareCommand(const CliOptions& options, const CliContext& context) {
    const QString workbook = options.compareWorkbook.isEmpty()
                                 ? DefaultComparisonPath(options.compareOld, options.compareNew)
                                 : options.compareWorkbook;
    // The note is built from the lost-page count, and an empty note means nothing to warn of.
    const QString note =
        LostPagesNote(QFileInfo(options.compareNew).fileName(), LostPagesOf(options.compareNew));
    if (!note.isEmpty())
        PrintLine(context.err, QStringLiteral("house-export-cli: ") + note);
    const ComparisonCounts counts =
        CompareTables(options.compareOld, options.compareNew, workbook,
                      note.isEmpty() ? QStringList() : QStringList{note});
    PrintLine(context.out, QStringLiteral("Книга сравнения: %1").arg(workbook));
    PrintLine(context.out,
              QStringLiteral("Новые дома: %1, исчезнувшие: %2, изменённые: %3, без изменений: %4")
                  .arg(counts.added)
                  .arg(counts.removed)
                  .arg(counts.changed)
                  .arg(counts.unchanged));
    // The exit code is the same however many differences were found.
    return kExitFinished;
}
