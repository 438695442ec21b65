/*
 * Writes a run's log lines to a partial file named from a tick count; each line is encoded and
 * ended with CRLF. After the first failed write, failed_ stays set and later lines are dropped, so
 * the error is returned once, by Fail. Finish syncs the data and renames the file to its final
 * name, and lines after that go into the renamed file. Flush and Close sync the data as well.
 */
#include "harvest/RunLogFile.h"

#include "base/DurableSteps.h"
#include "base/MessageError.h"
#include "harvest/LogFile.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>

QString RunLogFile::Begin(const QString& directory, std::uint32_t tickCount) {
    // Closes any file from an earlier Begin before the path changes.
    file_ = FileDescriptor();
    directory_ = directory;
    path_ = directory + PartialLogFileName(tickCount);
    failed_ = false;
    const QByteArray name = QFile::encodeName(path_);
    // O_TRUNC empties a leftover partial file with the same tick count.
    file_ =
        FileDescriptor(::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!file_.IsOpen())
        return Fail(SystemReason(errno));
    return {};
}

QString RunLogFile::Append(const QString& line) {
    if (!file_.IsOpen() || failed_)
        return {};
    bytes_.clear();
    bytes_ += encoder_.encode(line);
    bytes_ += "\r\n";
    if (const int error =
            WriteAll(write_, file_.Get(), bytes_.constData(), std::size_t(bytes_.size()));
        error != 0)
        return Fail(SystemReason(error));
    return {};
}

void RunLogFile::Finish(const QString& name) {
    // The file lacks lines, so it keeps its partial name, and the message names that path.
    if (failed_) {
        file_ = FileDescriptor();
        throw MessageError(QStringLiteral("Cannot write file \"%1\".").arg(path_));
    }
    const QString target = directory_ + name;
    // The lines on the disk before the final name points at them.
    if (::fdatasync(file_.Get()) != 0) {
        const int error = errno;
        failed_ = true;
        file_ = FileDescriptor();
        throw MessageError(
            QStringLiteral("Cannot write file \"%1\". %2").arg(path_, SystemReason(error)));
    }
    if (std::rename(QFile::encodeName(path_).constData(), QFile::encodeName(target).constData()) !=
        0) {
        const int error = errno;
        failed_ = true;
        file_ = FileDescriptor();
        throw MessageError(QStringLiteral("Cannot write file \"%1\". %2 (the lines are in \"%3\")")
                               .arg(target, SystemReason(error), path_));
    }
    // The lines after the end report (the workbook's) follow in the renamed file.
    path_ = target;
    // A folder flush failure only stops later appends; Finish still returns normally.
    if (FlushFolderOf(target) != 0)
        failed_ = true;
}

QString RunLogFile::Flush() {
    if (!file_.IsOpen() || failed_)
        return {};
    if (::fdatasync(file_.Get()) != 0)
        return Fail(SystemReason(errno));
    return {};
}

void RunLogFile::Close() {
    if (!file_.IsOpen())
        return;
    // The sync is tried before closing, and either failure is kept in failed_.
    const bool flushed = ::fdatasync(file_.Get()) == 0;
    if (file_.Close() != 0 || !flushed)
        failed_ = true;
}

QString RunLogFile::Fail(const QString& reason) {
    failed_ = true;
    file_ = FileDescriptor();
    return QStringLiteral("Cannot write file \"%1\". %2").arg(path_, reason);
}
