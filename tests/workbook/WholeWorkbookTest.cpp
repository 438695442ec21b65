// What a power cut can leave of a workbook: only a whole one is taken as made.
#include "workbook/WholeWorkbook.h"

#include "WorkbookTestSupport.h"
#include "workbook/SpreadsheetTable.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Builds a real workbook to damage: writes a two-row table, opens it as a sheet, freezes its
// header row and saves it as .xlsx; returns the saved bytes, or empty if they cannot be read back.
QByteArray MadeWorkbook(const QString& folder) {
    WriteFileBytes(folder + QStringLiteral("/data1.tab"),
                   TableBytes({{QStringLiteral("a"), QStringLiteral("b")},
                               {QStringLiteral("1"), QStringLiteral("текст")}}));
    SpreadsheetTable sheet;
    sheet.OpenText(folder + QStringLiteral("/data1.tab"));
    sheet.FreezeHeaderRow();
    sheet.SaveAs(folder + QStringLiteral("/data1.xlsx"));
    sheet.Close();
    QFile file(folder + QStringLiteral("/data1.xlsx"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(WholeWorkbookTest, OnlyAWholeArchiveIsAWorkbook) {
    QTemporaryDir folder;
    const QByteArray whole = MadeWorkbook(folder.path());
    // Needs a file of some size, so that halving it or overwriting its last 100 bytes still leaves
    // a real fragment rather than nothing.
    ASSERT_GT(whole.size(), 1000);
    struct Case {
        const char* name;
        std::function<QByteArray()> bytes; // none: no file
        bool expected;
    };
    // Each case departs from the whole file in one way: its length, its last bytes, its content or
    // whether it exists at all.
    const Case cases[] = {
        {"whole", [&]() -> QByteArray { return whole; }, true},
        {"missing", nullptr, false},
        {"empty", []() -> QByteArray { return QByteArray(); }, false},
        {"cut in the middle", [&]() -> QByteArray { return whole.left(whole.size() / 2); }, false},
        {"its last byte cut off", [&]() -> QByteArray { return whole.chopped(1); }, false},
        {"zeros where its end should be",
         [&]() -> QByteArray { return whole.left(whole.size() - 100) + QByteArray(100, '\0'); },
         false},
        {"not an archive", []() -> QByteArray { return QByteArray(4096, 'x'); }, false},
        {"something after its end", [&]() -> QByteArray { return whole + "tail"; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.path() + QStringLiteral("/case.xlsx");
        // Every case reuses one path, so the previous case's file goes first; only then does
        // "missing" truly leave no file.
        QFile::remove(path);
        if (c.bytes)
            WriteFileBytes(path, c.bytes());
        EXPECT_EQ(IsWholeWorkbook(path), c.expected);
    }
}

} // namespace
