// --update: an export of the fake portal's demo region updated against the same portal, against
// its revision, with every refresh share, killed and continued, updated twice, and refused.
#include "CliTestSupport.h"
#include "ComparisonReadBack.h"
#include "SimulatedPortal.h"
#include "compare/TableComparison.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QProcess>
#include <QSet>
#include <csignal>
#include <gtest/gtest.h>
#include <map>

using namespace Qt::StringLiterals;

namespace {

constexpr int kEndMs = 120000;
const QStringList kDemoSize = {u"--demo-count"_s, u"300"_s};

// The demo region as the fake portal describes it at `revision`.
QJsonObject DemoRegion(int revision) {
    return SimulatedPortal::DescribeRegion(
        u"demo"_s, QStringList{u"--revision"_s, QString::number(revision)} + kDemoSize);
}

// The fake portal at a revision on one port for the whole test: the table's links hold its
// origin, so every export compared must ask the same one.
class Portal {
public:
    explicit Portal(int revision, const QString& scenario = {}) { Serve(revision, scenario); }
    void Serve(int revision, const QString& scenario = {}) {
        sim_.reset();
        sim_ = std::make_unique<SimulatedPortal>(
            scenario, QStringList{u"--port"_s, port_, u"--revision"_s, QString::number(revision)} +
                          kDemoSize);
        port_ = sim_->HostLine().section(u':', 1);
    }
    SimulatedPortal& Sim() { return *sim_; }

private:
    QString port_ = u"0"_s;
    std::unique_ptr<SimulatedPortal> sim_;
};

int CountKind(const SimulatedPortal& portal, std::size_t from, const char* kind) {
    int count = 0;
    const std::vector<QJsonObject> log = portal.Log();
    for (std::size_t k = from; k < log.size(); ++k)
        count += log[k][u"endpoint"_s].toString() == QLatin1String(kind);
    return count;
}

QStringList ExportArguments(const QString& out) {
    return {u"--region"_s,
            DemoRegion(0)[u"code"_s].toString(),
            u"--all-streets"_s,
            u"--interval"_s,
            u"0"_s,
            u"--out"_s,
            out};
}

QStringList UpdateArguments(const QString& out, int refresh) {
    return {u"--update"_s,           u"--out"_s, out, u"--interval"_s, u"0"_s, u"--refresh"_s,
            QString::number(refresh)};
}

// The newest table of a folder: tables are named by the tick count, which the tests advance.
QString NewestTable(const QString& folder) {
    QStringList tables = FilesIn(folder, u"data*.tab"_s);
    tables.removeIf([](const QString& name) { return name.endsWith(u".carried.tab"_s); });
    std::sort(tables.begin(), tables.end(), [](const QString& a, const QString& b) {
        return a.mid(4).section(u'.', 0, 0).toLongLong() <
               b.mid(4).section(u'.', 0, 0).toLongLong();
    });
    return tables.isEmpty() ? QString() : folder + u'/' + tables.last();
}

// A run of the command; the clock moves on so that the next run's files get a name of their own.
InProcessRun RunAndTick(const QStringList& arguments, FakeClock& clock) {
    const InProcessRun run = RunInProcess(arguments, clock);
    clock.Advance(1000);
    return run;
}

struct CarriedRow {
    QString table;
    QString date;
};

// The carried list beside a table: guid -> where its data came from; a bad line fails the test.
std::map<QString, CarriedRow> CarriedList(const QString& table) {
    std::map<QString, CarriedRow> rows;
    QString path = table;
    path.replace(u".tab"_s, u".carried.tab"_s);
    QStringList lines = QString::fromUtf8(ReadBytes(path)).split(u"\r\n"_s);
    EXPECT_EQ(lines.value(0), u"Дом\tТаблица\tДата данных"_s) << path.toStdString();
    EXPECT_EQ(lines.value(lines.size() - 1), QString()) << "ends with its line end";
    for (qsizetype k = 1; k + 1 < lines.size(); ++k) {
        const QStringList fields = lines[k].split(u'\t');
        EXPECT_EQ(fields.size(), 3) << lines[k].toStdString();
        rows[fields.value(0)] = {fields.value(1), fields.value(2)};
    }
    return rows;
}

std::map<QString, QString> RowsByGuid(const QStringList& rows) {
    std::map<QString, QString> byGuid;
    for (const QString& row : rows)
        byGuid.emplace(RowGuid(row), row);
    return byGuid;
}

QString FileName(const QString& path) {
    return QFileInfo(path).fileName();
}

QString Today() {
    return QDate::currentDate().toString(u"dd.MM.yyyy"_s);
}

// The workbook's sheet names, then the rows of its sheet "Источник данных" (TAB between the
// cells), read back with openpyxl.
QStringList WorkbookSources(const QString& workbook) {
    QProcess python;
    python.start(PythonCommand(),
                 {u"-c"_s,
                  u"import sys, openpyxl\n"
                  "book = openpyxl.load_workbook(sys.argv[1], read_only=True)\n"
                  "print('\\t'.join(book.sheetnames))\n"
                  "for row in book['Источник данных'].iter_rows(values_only=True):\n"
                  "    print('\\t'.join(row))\n"_s,
                  workbook});
    python.waitForFinished(kEndMs);
    return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// Sets a table's last change to noon of a day: the date of the run's data.
void DateTable(const QString& table, const QDate& day) {
    QFile file(table);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime(day, QTime(12, 0)), QFileDevice::FileModificationTime));
}

TEST(CliUpdateTest, AnUnchangedPortalCostsOnlySearchPagesAndGivesTheBaseTable) {
    Portal portal(0);
    TemporaryFolder folder;
    FakeClock clock(1000);
    ASSERT_EQ(RunAndTick(ExportArguments(folder.Path()), clock).exitStatus, 0);
    const QString base = NewestTable(folder.Path());
    DateTable(base, QDate(2026, 11, 1));

    const std::size_t before = portal.Sim().Log().size();
    const InProcessRun update = RunAndTick(UpdateArguments(folder.Path(), 0), clock);
    ASSERT_EQ(update.exitStatus, 0) << update.err.toStdString() << update.out.toStdString();
    const QString table = NewestTable(folder.Path());
    ASSERT_NE(table, base);
    EXPECT_EQ(CountKind(portal.Sim(), before, "search"), 3);
    EXPECT_EQ(int(portal.Sim().Log().size() - before), 3) << "nothing but the three pages";
    EXPECT_TRUE(ReadBytes(table) == ReadBytes(base));
    const std::map<QString, CarriedRow> carried = CarriedList(table);
    EXPECT_EQ(carried.size(), 300u);
    for (const auto& [guid, source] : carried) {
        EXPECT_EQ(source.table, FileName(base));
        EXPECT_EQ(source.date, u"01.11.2026"_s);
    }
    QString workbook = table;
    workbook.replace(u".tab"_s, u".xlsx"_s);
    const QStringList sources = WorkbookSources(workbook);
    ASSERT_EQ(sources.size(), 2 + 300);
    EXPECT_TRUE(sources[0].endsWith(u"\tИсточник данных"_s)) << sources[0].toStdString();
    EXPECT_EQ(sources[1], u"Дом\tТаблица\tДата данных"_s);
    const QString firstGuid = RowGuid(CheckTable(table).rows.value(0));
    EXPECT_EQ(sources[2], firstGuid + u'\t' + FileName(base) + u"\t01.11.2026"_s);
    EXPECT_TRUE(update.out.contains(
        u": Обновление выгрузки %1 от 01.11.2026: новых домов 0, исчезло 0, изменилось 0, "
        u"обновлено полностью 0, взято из прошлых выгрузок 300; запросов к порталу 3 (полная "
        u"выгрузка — около 900)\n"_s.arg(FileName(base))))
        << update.out.toStdString();
}

// A search page lost in the update: its houses are counted as gone, and the end line, like the
// comparison, says so rather than announce houses gone that the portal still lists.
TEST(CliUpdateTest, AnUpdateThatLostASearchPageSaysItsGoneHousesIncludeThatPage) {
    Portal portal(0);
    TemporaryFolder folder;
    FakeClock clock(1000);
    ASSERT_EQ(RunAndTick(ExportArguments(folder.Path()), clock).exitStatus, 0);
    const QString base = NewestTable(folder.Path());
    DateTable(base, QDate(2026, 11, 1));
    // The update's second search request and its nineteen retries answered 500: page 2 is lost.
    const QJsonObject outage{{u"endpoint"_s, u"search"_s},
                             {u"requests"_s, QJsonArray{2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                                        12, 13, 14, 15, 16, 17, 18, 19, 20, 21}},
                             {u"fault"_s, u"status"_s},
                             {u"status"_s, 500}};
    portal.Serve(0, QString::fromUtf8(
                        QJsonDocument(QJsonObject{{u"rules"_s, QJsonArray{outage}}}).toJson()));

    const InProcessRun update = RunAndTick(UpdateArguments(folder.Path(), 0), clock);
    EXPECT_EQ(update.exitStatus, 3) << update.err.toStdString();
    EXPECT_TRUE(update.out.contains(
        u": Обновление выгрузки %1 от 01.11.2026: новых домов 0, исчезло 100, изменилось 0, "
        u"обновлено полностью 0, взято из прошлых выгрузок 200; запросов к порталу %2 (полная "
        u"выгрузка — около 900); страниц поиска не загружено: 1, дома с них посчитаны "
        u"исчезнувшими\n"_s.arg(FileName(base))
            .arg(portal.Sim().Log().size())))
        << update.out.toStdString();
    const QString table = NewestTable(folder.Path());
    const QJsonObject comparison = ReadComparison(DefaultComparisonPath(base, table));
    EXPECT_EQ(comparison[u"notes"_s].toArray().at(0).toString(), LostPagesNote(FileName(table), 1));
}

struct RevisedCase {
    const char* name;
    int refresh;
    int fullyVisited; // houses of the base visited in full for the refresh share
};

void PrintTo(const RevisedCase& row, std::ostream* os) {
    *os << row.name;
}

class UpdateOfRevisedPortal : public testing::TestWithParam<RevisedCase> {};

// Against the revised portal the update's table is a fresh export's, but for the rows it carried
// of houses whose change a search page cannot show: those are the base's rows, and the carried
// list names exactly the houses written as the base had them, with the base's date.
TEST_P(UpdateOfRevisedPortal, GivesAFreshExportButForCarriedRowsOfUnseenChanges) {
    const RevisedCase& row = GetParam();
    const QJsonObject changes = DemoRegion(1)[u"revision"_s].toObject();
    ASSERT_FALSE(changes[u"changed"_s].toObject().isEmpty());
    Portal portal(0);
    TemporaryFolder folder, fresh;
    FakeClock clock(1000);
    ASSERT_EQ(RunAndTick(ExportArguments(folder.Path()), clock).exitStatus, 0);
    const QString base = NewestTable(folder.Path());
    DateTable(base, QDate(2026, 11, 1));
    portal.Serve(1);
    ASSERT_EQ(RunAndTick(ExportArguments(fresh.Path()), clock).exitStatus, 0);
    const QStringList freshRows = CheckTable(NewestTable(fresh.Path())).rows;
    ASSERT_EQ(freshRows.size(), 300);

    const std::size_t before = portal.Sim().Log().size();
    const InProcessRun update = RunAndTick(UpdateArguments(folder.Path(), row.refresh), clock);
    ASSERT_EQ(update.exitStatus, 0) << update.err.toStdString() << update.out.toStdString();
    const QString table = NewestTable(folder.Path());
    const QStringList rows = CheckTable(table).rows;
    ASSERT_EQ(rows.size(), 300);
    const std::map<QString, QString> baseRows = RowsByGuid(CheckTable(base).rows);
    const std::map<QString, CarriedRow> carried = CarriedList(table);

    const QJsonObject changed = changes[u"changed"_s].toObject();
    int unseenCarried = 0;
    for (qsizetype k = 0; k < rows.size(); ++k) {
        const QString guid = RowGuid(rows[k]);
        const bool isCarried = carried.count(guid) == 1;
        if (isCarried) {
            EXPECT_EQ(rows[k], baseRows.at(guid)) << "carried as the base had it";
            EXPECT_EQ(carried.at(guid).table, FileName(base));
            EXPECT_EQ(carried.at(guid).date, u"01.11.2026"_s);
        }
        if (rows[k] == freshRows[k])
            continue;
        // Only a carried row of a change that the search cannot see may differ.
        const QString kind = changed[guid].toString();
        EXPECT_TRUE(isCarried) << guid.toStdString();
        EXPECT_TRUE(kind == u"card"_s || kind == u"passport"_s || kind == u"coordinates"_s)
            << guid.toStdString() << " " << kind.toStdString();
        ++unseenCarried;
    }
    // Carried are the base's houses that are listed still, unchanged to the search, and not
    // visited for the refresh share.
    const qsizetype gone = changes[u"removed"_s].toArray().size();
    qsizetype searchChanged = 0;
    for (const QJsonValue& kind : changed)
        searchChanged += kind.toString() == u"search"_s;
    const qsizetype expectedCarried = 300 - gone - searchChanged - row.fullyVisited;
    if (row.refresh == 0) {
        EXPECT_EQ(qsizetype(carried.size()), expectedCarried);
        EXPECT_EQ(unseenCarried, changed.size() - searchChanged);
        // The changed houses ask for their passport and card; only the new ones for coordinates.
        EXPECT_EQ(CountKind(portal.Sim(), before, "passport"), gone + searchChanged);
        EXPECT_EQ(CountKind(portal.Sim(), before, "card"), gone + searchChanged);
        EXPECT_EQ(CountKind(portal.Sim(), before, "map"), gone);
    }
    if (row.refresh == 100) {
        EXPECT_TRUE(carried.empty());
        EXPECT_TRUE(ReadBytes(table) == ReadBytes(NewestTable(fresh.Path())));
    }
    EXPECT_TRUE(update.out.contains(
        u"новых домов %1, исчезло %1, изменилось %2, "_s.arg(gone).arg(searchChanged)))
        << update.out.toStdString();
    const QStringList comparisons = FilesIn(folder.Path(), u"сравнение-*.xlsx"_s);
    ASSERT_EQ(comparisons.size(), 1) << "the comparison workbook of the update and its base";
    if (row.refresh == 0) {
        // New, gone and the changes the update could see, in one place.
        const QJsonObject read = ReadComparison(folder.Path() + u'/' + comparisons.first());
        QStringList added, expectedAdded, seen, shown;
        for (const QJsonValue& guid : read[u"added"_s].toArray())
            added.append(guid.toString());
        for (const QJsonValue& guid : changes[u"added"_s].toArray())
            expectedAdded.append(guid.toString());
        for (const QString& guid : changed.keys())
            if (changed[guid].toString() == u"search"_s)
                seen.append(guid);
        shown = read[u"changed"_s].toObject().keys();
        added.sort();
        expectedAdded.sort();
        EXPECT_EQ(added, expectedAdded);
        EXPECT_EQ(shown, seen);
        EXPECT_EQ(read[u"removed"_s].toArray().size(), gone);
    }
}

INSTANTIATE_TEST_SUITE_P(Refresh, UpdateOfRevisedPortal,
                         testing::Values(RevisedCase{"none", 0, 0}, RevisedCase{"all", 100, 300}),
                         [](const testing::TestParamInfo<RevisedCase>& info) {
                             return std::string(info.param.name);
                         });

// The table of a folder other than `base` and the lists beside tables.
QString OtherTable(const QString& folder, const QString& base) {
    for (const QString& name : FilesIn(folder, u"data*.tab"_s))
        if (!name.endsWith(u".carried.tab"_s) && name != FileName(base))
            return folder + u'/' + name;
    return {};
}

TEST(CliUpdateTest, AnUpdateOfAnUpdateKeepsTheDateOfTheDataItCarriesOn) {
    Portal portal(0);
    TemporaryFolder folder;
    FakeClock clock(1000);
    ASSERT_EQ(RunAndTick(ExportArguments(folder.Path()), clock).exitStatus, 0);
    const QString base = NewestTable(folder.Path());
    DateTable(base, QDate(2026, 11, 1));
    portal.Serve(1);
    ASSERT_EQ(RunAndTick(UpdateArguments(folder.Path(), 0), clock).exitStatus, 0);
    const QString first = NewestTable(folder.Path());
    const InProcessRun second = RunAndTick(UpdateArguments(folder.Path(), 0), clock);
    ASSERT_EQ(second.exitStatus, 0) << second.err.toStdString();
    const QString table = NewestTable(folder.Path());
    ASSERT_NE(table, first);
    EXPECT_TRUE(ReadBytes(table) == ReadBytes(first)) << "nothing changed in between";

    const std::map<QString, CarriedRow> once = CarriedList(first);
    const std::map<QString, CarriedRow> twice = CarriedList(table);
    EXPECT_EQ(twice.size(), 300u) << "every house is carried the second time";
    int fromBase = 0;
    for (const auto& [guid, source] : twice) {
        const bool carriedBefore = once.count(guid) == 1;
        fromBase += carriedBefore;
        EXPECT_EQ(source.table, FileName(carriedBefore ? base : first)) << guid.toStdString();
        EXPECT_EQ(source.date, carriedBefore ? u"01.11.2026"_s : Today()) << guid.toStdString();
    }
    EXPECT_EQ(fromBase, int(once.size()));
    EXPECT_LT(fromBase, 300);
    EXPECT_TRUE(second.out.contains(
        u"Обновление выгрузки %1 от %2: новых домов 0, исчезло 0, изменилось 0, "_s.arg(
            FileName(first), Today())));
}

// Card requests 5 to 24 fail: the fifth house's card is given up.
QString FailingFifthCard() {
    QJsonArray numbers;
    for (int n = 5; n <= 24; ++n)
        numbers.append(n);
    const QJsonObject rule{{u"endpoint"_s, u"card"_s},
                           {u"requests"_s, numbers},
                           {u"fault"_s, u"status"_s},
                           {u"status"_s, 500}};
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{u"rules"_s, QJsonArray{rule}}}).toJson(QJsonDocument::Compact));
}

TEST(CliUpdateTest, TheIncompleteHousesOfTheBaseAreCompleted) {
    Portal portal(0, FailingFifthCard());
    TemporaryFolder folder, clean;
    FakeClock clock(1000);
    ASSERT_EQ(RunAndTick(ExportArguments(folder.Path()), clock).exitStatus, 3);
    const QString base = NewestTable(folder.Path());
    portal.Serve(0);
    ASSERT_EQ(RunAndTick(ExportArguments(clean.Path()), clock).exitStatus, 0);

    const std::size_t before = portal.Sim().Log().size();
    const InProcessRun update = RunAndTick(UpdateArguments(folder.Path(), 0), clock);
    ASSERT_EQ(update.exitStatus, 0) << update.err.toStdString() << update.out.toStdString();
    EXPECT_EQ(CountKind(portal.Sim(), before, "card"), 1);
    EXPECT_EQ(int(portal.Sim().Log().size() - before), 3 + 1);
    const QString table = NewestTable(folder.Path());
    EXPECT_TRUE(ReadBytes(table) == ReadBytes(NewestTable(clean.Path())));
    EXPECT_EQ(CarriedList(table).size(), 299u);
    EXPECT_TRUE(
        update.out.contains(u": Догружены недостающие данные домов прошлой выгрузки: 1\n"_s));
}

TEST(CliUpdateTest, AKilledUpdateContinuedGivesTheUninterruptedUpdate) {
    // Every map answer takes 20 ms, so that the kill falls among the house requests.
    Portal portal(0);
    TemporaryFolder killed, whole;
    FakeClock clock(1000);
    ASSERT_EQ(RunAndTick(ExportArguments(killed.Path()), clock).exitStatus, 0);
    const QString base = NewestTable(killed.Path());
    for (const QString& name : FilesIn(killed.Path(), u"data*"_s))
        ASSERT_TRUE(QFile::copy(killed.Path() + u'/' + name, whole.Path() + u'/' + name));
    portal.Serve(1, uR"({"rules": [{"endpoint": "map", "fault": "delay", "seconds": 0.02}]})"_s);

    ASSERT_EQ(RunAndTick(UpdateArguments(whole.Path(), 50), clock).exitStatus, 0);
    const QString expected = OtherTable(whole.Path(), FileName(base));

    const std::size_t before = portal.Sim().Log().size();
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(QStringLiteral(HX_CLI_PATH), UpdateArguments(killed.Path(), 50));
    ASSERT_TRUE(process.waitForStarted(kEndMs));
    const QDeadlineTimer deadline(kEndMs);
    while (CountKind(portal.Sim(), before, "map") < 40 && !deadline.hasExpired() &&
           process.state() != QProcess::NotRunning)
        process.waitForFinished(5);
    ASSERT_EQ(process.state(), QProcess::Running) << "killed half-way";
    process.kill();
    process.waitForFinished(kEndMs);

    const InProcessRun resumed =
        RunAndTick({u"--resume"_s, u"--out"_s, killed.Path(), u"--interval"_s, u"0"_s}, clock);
    ASSERT_EQ(resumed.exitStatus, 0) << resumed.err.toStdString() << resumed.out.toStdString();
    const QString table = OtherTable(killed.Path(), FileName(base));
    ASSERT_FALSE(table.isEmpty());
    EXPECT_TRUE(ReadBytes(table) == ReadBytes(expected));
    QString carried = table, expectedCarried = expected;
    carried.replace(u".tab"_s, u".carried.tab"_s);
    expectedCarried.replace(u".tab"_s, u".carried.tab"_s);
    EXPECT_TRUE(ReadBytes(carried) == ReadBytes(expectedCarried));
    EXPECT_GT(CarriedList(table).size(), 100u);
}

TEST(CliUpdateTest, UpdateAllUpdatesTheNewestFinishedRunOfEveryJob) {
    Portal portal(0);
    TemporaryFolder folder;
    FakeClock clock(1000);
    // Two jobs: the region in pages of 100 (twice, the older run is not updated) and of 50.
    ASSERT_EQ(RunAndTick(ExportArguments(folder.Path()), clock).exitStatus, 0);
    const QString older = NewestTable(folder.Path());
    ASSERT_EQ(RunAndTick(ExportArguments(folder.Path()), clock).exitStatus, 0);
    const QString hundreds = NewestTable(folder.Path());
    ASSERT_EQ(
        RunAndTick(ExportArguments(folder.Path()) << u"--page-size"_s << u"50"_s, clock).exitStatus,
        0);
    const QString fifties = NewestTable(folder.Path());
    for (const QString& table : {older, hundreds, fifties})
        DateTable(table, QDate(2026, 11, 1));

    const std::size_t before = portal.Sim().Log().size();
    QStringList arguments = UpdateArguments(folder.Path(), 0);
    arguments << u"--all"_s;
    const InProcessRun update = RunAndTick(arguments, clock);
    ASSERT_EQ(update.exitStatus, 0) << update.err.toStdString();
    EXPECT_EQ(int(portal.Sim().Log().size() - before), 3 + 6) << "the search pages of both jobs";
    const QString line = u": Обновление выгрузки %1 от 01.11.2026: новых домов 0"_s;
    EXPECT_TRUE(update.out.contains(line.arg(FileName(hundreds))));
    EXPECT_TRUE(update.out.contains(line.arg(FileName(fifties))));
    EXPECT_FALSE(update.out.contains(line.arg(FileName(older))));
    EXPECT_EQ(FilesIn(folder.Path(), u"data*.carried.tab"_s).size(), 2);
}

void Unfinish(const QString&, const QString& record) {
    // The record as it stood before its one pair was finished.
    QByteArray bytes = ReadBytes(record);
    const qsizetype pair = bytes.indexOf("\npair ");
    bytes.truncate(pair + 1);
    WriteBytes(record, bytes);
}

void Lengthen(const QString& table, const QString&) {
    const QStringList rows = CheckTable(table).rows;
    QFile file(table);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(rows.value(0).toUtf8() + "\r\n");
}

void Remove(const QString& table, const QString& record) {
    QFile::remove(table);
    QFile::remove(record);
}

void Unchanged(const QString&, const QString&) {}

void UpdateTagLost(const QString&, const QString& record) {
    QByteArray bytes = ReadBytes(record);
    bytes.replace("house-export-run 4\n", "house-export-run 3\n");
    WriteBytes(record, bytes);
}

struct CommandCase {
    const char* name;
    // An update of the revised portal made, then taken back to before its one pair was
    // finished: the command continues it (--resume). Else the command updates the export.
    bool continued;
    // Changes the folder: the export's table and the record of the run the command takes up.
    void (*change)(const QString& base, const QString& record);
    bool named; // --run names the export
    int exitStatus;
    const char* message; // a part of what the command says
};

void PrintTo(const CommandCase& row, std::ostream* os) {
    *os << row.name;
}

class UpdateCommand : public testing::TestWithParam<CommandCase> {};

// An update takes up a finished export, and a continued update the base its record names; any
// other base is refused with what to do, nothing asked and nothing written.
TEST_P(UpdateCommand, TakesUpItsBaseOrSaysWhyAndWritesNothing) {
    const CommandCase& row = GetParam();
    Portal portal(0);
    TemporaryFolder folder;
    FakeClock clock(1000);
    ASSERT_EQ(RunAndTick(ExportArguments(folder.Path()), clock).exitStatus, 0);
    const QString base = NewestTable(folder.Path());
    QString table = base;
    QStringList arguments = UpdateArguments(folder.Path(), 10);
    if (row.named)
        arguments << u"--run"_s << FileName(base).chopped(4);
    if (row.continued) {
        portal.Serve(1);
        ASSERT_EQ(RunAndTick(UpdateArguments(folder.Path(), 0), clock).exitStatus, 0);
        table = NewestTable(folder.Path());
        arguments = {u"--resume"_s, u"--out"_s, folder.Path(), u"--interval"_s, u"0"_s};
    }
    const QByteArray finished = ReadBytes(table);
    const QString record = QString(table).replace(u".tab"_s, u".run"_s);
    if (row.continued)
        Unfinish(table, record);
    row.change(base, record);
    // A continuation, once begun, says in a log file of its own why it was refused.
    const auto folderBytes = [&] {
        std::map<QString, QByteArray> files;
        for (const QString& name : FilesIn(folder.Path(), u"*"_s))
            if (!row.continued || !name.startsWith(u"log-"_s))
                files[name] = ReadBytes(folder.Path() + u'/' + name);
        return files;
    };
    const std::map<QString, QByteArray> files = folderBytes();

    const std::size_t before = portal.Sim().Log().size();
    const InProcessRun run = RunAndTick(arguments, clock);
    EXPECT_EQ(run.exitStatus, row.exitStatus) << run.err.toStdString();
    EXPECT_TRUE(QString(run.out + run.err).contains(QString::fromUtf8(row.message)))
        << run.out.toStdString() << run.err.toStdString();
    if (row.exitStatus == 0) {
        EXPECT_TRUE(ReadBytes(table) == finished) << "the update's own table";
    } else {
        EXPECT_EQ(portal.Sim().Log().size(), before);
        EXPECT_TRUE(folderBytes() == files) << "nothing written";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bases, UpdateCommand,
    testing::Values(
        CommandCase{"unfinished", false, Unfinish, true, 1,
                    "не завершена, обновлять её рано: "
                    "сначала продолжите её (--resume --run"},
        CommandCase{"unfinished_newest", false, Unfinish, false, 1, "нет завершённой выгрузки"},
        CommandCase{"table_longer", false, Lengthen, false, 1, "не совпадает с записью выгрузки"},
        CommandCase{"no_run", false, Remove, false, 1, "нет завершённой выгрузки"},
        CommandCase{"continued", true, Unchanged, false, 0, "Обновление выгрузки "},
        CommandCase{"continued_base_changed", true, Lengthen, false, 1,
                    "изменилась после начала обновления: продолжить его так, как "
                    "оно началось, нельзя; начните новое обновление"},
        CommandCase{"continued_with_a_plain_runs_tag", true, UpdateTagLost, false, 1,
                    "задание в записи повреждено"}),
    [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

} // namespace
