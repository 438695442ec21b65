#pragma once

#include <QString>

// The steps that make a change to a folder outlive a power cut: a file's data reaches the disk
// before a rename or a record line points at it, and a folder's names (files created, renamed or
// removed in it) reach the disk before the program counts on them. Each gives 0 or the error
// number of the call that failed.

// fdatasync of the file at `path`.
int FlushFileData(const QString& path);

// fsync of the folder that holds `path`. A file system that cannot flush a folder (EINVAL) keeps
// its names by other means: that is no failure.
int FlushFolderOf(const QString& path);

// fsync of the folder itself (with or without its trailing "/").
int FlushFolder(const QString& folder);
