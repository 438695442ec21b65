/*
 * Reads the first four bytes and the file's last 22 + 65535 bytes, the most an end record and its
 * comment can take. The last end-record signature there must leave room for the whole record, and
 * its comment must end exactly at the file's end. The central directory it points at must end
 * where the record begins.
 */
#include "workbook/WholeWorkbook.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>

namespace {

constexpr QByteArrayView kLocalHeader = "PK\x03\x04";
constexpr QByteArrayView kEndRecord = "PK\x05\x06";
constexpr qint64 kEndRecordSize = 22;
constexpr qint64 kLongestComment = 0xFFFF;
constexpr QByteArrayView kZip64EndRecord = "PK\x06\x06";
constexpr quint32 kZip64Mark = 0xFFFFFFFF;

} // namespace

bool IsWholeWorkbook(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size < kEndRecordSize || file.read(4) != kLocalHeader)
        return false;
    // The end record is the archive's last part, followed only by its comment.
    const qint64 tailStart = std::max<qint64>(0, size - kEndRecordSize - kLongestComment);
    if (!file.seek(tailStart))
        return false;
    const QByteArray tail = file.readAll();
    const qsizetype end = tail.lastIndexOf(kEndRecord);
    if (end < 0 || tail.size() - end < kEndRecordSize)
        return false;
    const auto* record = reinterpret_cast<const uchar*>(tail.constData() + end);
    const quint16 commentSize = qFromLittleEndian<quint16>(record + 20);
    const quint32 directorySize = qFromLittleEndian<quint32>(record + 12);
    const quint32 directoryStart = qFromLittleEndian<quint32>(record + 16);
    const qint64 recordAt = tailStart + end;
    // E.g. a record at offset 1000 with a 10-byte comment fits only a file of 1032 bytes.
    if (recordAt + kEndRecordSize + commentSize != size)
        return false;
    // A workbook over 4 GB keeps the directory's place in its zip64 record before this one.
    if (directoryStart == kZip64Mark || directorySize == kZip64Mark)
        return tail.lastIndexOf(kZip64EndRecord, end) >= 0;
    // Without zip64 marks, the directory must end right where the end record starts; with them,
    // only a zip64 end-record signature before that record was looked for.
    return qint64(directoryStart) + directorySize == recordAt;
}
