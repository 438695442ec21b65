#pragma once

#include <QString>

// Whether the file at `path` is a whole workbook: a zip archive from its first local header to
// its end-of-archive record, the central directory inside the file. A missing or empty file, or
// one that a power cut left cut off, is not; such a workbook is made again.
bool IsWholeWorkbook(const QString& path);
