/*
 * Each step opens the path and calls fdatasync or fsync on it, returning the failing call's errno.
 */
#include "base/DurableSteps.h"

#include "base/FileDescriptor.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

int Sync(const QString& path, int flags, int (*sync)(int)) {
    FileDescriptor file(::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC));
    if (!file.IsOpen())
        return errno;
    // The errno is read into the return value before the descriptor is destroyed.
    if (sync(file.Get()) != 0)
        return errno;
    return 0;
}

} // namespace

int FlushFileData(const QString& path) {
    return Sync(path, O_RDONLY, &::fdatasync);
}

int FlushFolderOf(const QString& path) {
    return FlushFolder(QFileInfo(path).absolutePath());
}

int FlushFolder(const QString& folder) {
    // An empty folder name stands for the current directory.
    const int error =
        Sync(folder.isEmpty() ? QStringLiteral(".") : folder, O_RDONLY | O_DIRECTORY, &::fsync);
    return error == EINVAL ? 0 : error;
}
