/*
 * Gives a workbook a fresh file beside its final path, named with that path, eight random hex
 * digits and ".tmp", and moves it into place only on Commit: data flushed, rename, then folder
 * flushed. A TemporaryWorkbookFile dropped without Commit unlinks its file.
 * RemoveTemporaryWorkbooks deletes files in the workbook's folder whose names fit that pattern.
 */
#include "workbook/TemporaryWorkbookFile.h"

#include "base/DurableSteps.h"
#include "base/FileDescriptor.h"
#include "base/MessageError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kNameAttempts = 16;

QString CandidateName(const QString& finalPath) {
    const quint32 random = QRandomGenerator::global()->generate();
    // Padding keeps the length fixed: 0x1a2b gives "book.xlsx.00001a2b.tmp".
    return finalPath + u'.' + QString::number(random, 16).rightJustified(8, u'0') + u".tmp";
}

} // namespace

TemporaryWorkbookFile::TemporaryWorkbookFile(const QString& finalPath) : finalPath_(finalPath) {
    int error = EEXIST;
    // Only EEXIST, a name already taken, leads to another name, up to 16 in all; any other error
    // from open ends the loop and is reported.
    for (int attempt = 0; attempt < kNameAttempts && error == EEXIST; ++attempt) {
        const QString candidate = CandidateName(finalPath);
        // 0666 less the umask: the workbook gets the permissions of any new file of the user.
        FileDescriptor fd(::open(QFile::encodeName(candidate).constData(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (fd.IsOpen()) {
            path_ = candidate;
            return;
        }
        error = errno;
    }
    throw MessageError(
        QStringLiteral("Cannot create file \"%1\". %2").arg(finalPath, SystemReason(error)));
}

TemporaryWorkbookFile::~TemporaryWorkbookFile() {
    if (!committed_)
        ::unlink(QFile::encodeName(path_).constData());
}

void TemporaryWorkbookFile::Commit() {
    const auto fail = [this](int error) {
        throw MessageError(
            QStringLiteral("Cannot save file \"%1\". %2").arg(finalPath_, SystemReason(error)));
    };
    // The bytes on the disk before the name points at them: a power cut must not leave an empty
    // or cut-off workbook under the final name.
    if (const int error = FlushFileData(path_); error != 0)
        fail(error);
    if (std::rename(QFile::encodeName(path_).constData(),
                    QFile::encodeName(finalPath_).constData()) != 0)
        fail(errno);
    // Set before the folder flush so that, should that flush fail, the destructor does not unlink
    // the file now under the final name.
    committed_ = true;
    if (const int error = FlushFolderOf(finalPath_); error != 0)
        fail(error);
}

void RemoveTemporaryWorkbooks(const QString& finalPath) {
    const QFileInfo workbook(finalPath);
    QDir folder = workbook.dir();
    const QStringList names = folder.entryList({workbook.fileName() + QStringLiteral(".*.tmp")},
                                               QDir::Files | QDir::Hidden);
    for (const QString& name : names)
        folder.remove(name);
}
