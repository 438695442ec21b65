// A table that a power cut left before its header reached the disk holds no row to keep.
#include "records/OutputTable.h"
#include "records/TableReadBack.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

// A real header is written by opening and closing an empty OutputTable, and each case's bytes are
// then planted in case.tab.
TEST(TableStartTest, OnlyAMissingTableOrABeginningOfItsHeaderLacksTheHeader) {
    QTemporaryDir folder;
    const QString directory = folder.path() + QLatin1Char('/');
    OutputTable written(directory, 7u);
    written.Open();
    written.Close();
    QFile file(written.TablePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray header = file.readAll();
    file.close();
    // The header must end in CRLF so that chopped(2) below removes exactly its line end.
    ASSERT_TRUE(header.endsWith("\r\n"));
    struct Case {
        const char* name;
        std::optional<QByteArray> bytes; // none: no file
        bool expected;
    };
    // The cases give the rule: no file, or any proper beginning of the written header, lacks it.
    // The whole header, the header with more after it, or bytes that are no beginning of it
    // (another header's start, zeros) do not.
    const Case cases[] = {
        {"missing", std::nullopt, true},
        {"empty", QByteArray(), true},
        {"the byte-order mark only", header.left(3), true},
        {"the header cut off", header.left(header.size() / 2), true},
        {"the header without its line end", header.chopped(2), true},
        {"the whole header", header, false},
        {"the header and a row begun", header + "https://", false},
        {"another header cut off", QByteArray("\xEF\xBB\xBFРегион"), false},
        {"zeros", QByteArray(40, '\0'), false},
    };
    const QString path = directory + QStringLiteral("case.tab");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is removed first so that the "missing" case really has no file and no case sees
        // the bytes of the one before.
        QFile::remove(path);
        if (c.bytes) {
            // The file is closed as this block ends, so its bytes are written before
            // TableLacksHeader reads it.
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            ASSERT_EQ(out.write(*c.bytes), c.bytes->size());
        }
        EXPECT_EQ(TableLacksHeader(path), c.expected);
    }
}

} // namespace
