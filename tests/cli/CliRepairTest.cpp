// Repair of a finished run's incomplete houses, and the records and tables that a continuation
// refuses or takes up (where it starts, what it asks), with the command in this process and a
// fake clock.
#include "CliTestSupport.h"
#include "SimulatedPortal.h"
#include "harvest/RunRecord.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <sys/file.h>
#include <sys/resource.h>

namespace {

int CountKind(const std::vector<QJsonObject>& log, std::size_t from, const char* kind) {
    int count = 0;
    for (std::size_t k = from; k < log.size(); ++k)
        count += log[k].value(QStringLiteral("endpoint")).toString() == QLatin1String(kind);
    return count;
}

QJsonObject Small() {
    static const QJsonObject region = SimulatedPortal::DescribeRegion(QStringLiteral("small"));
    return region;
}

QStringList SmallRun(const QString& out) {
    return {QStringLiteral("--region"),
            Small().value(QStringLiteral("code")).toString(),
            QStringLiteral("--all-streets"),
            QStringLiteral("--interval"),
            QStringLiteral("0"),
            QStringLiteral("--out"),
            out};
}

TEST(CliRepairTest, RepairAsksOnlyForTheFailedPartsAndGivesTheFaultFreeTable) {
    const QJsonArray houses = Small().value(QStringLiteral("sample_houses")).toArray();
    const QString failing[] = {houses[2].toObject().value(QStringLiteral("guid")).toString(),
                               houses[5].toObject().value(QStringLiteral("guid")).toString()};
    // The two cards fail for the whole run: 6 cards, then 20 attempts at each of the two.
    QJsonArray numbers;
    for (int n = 1; n <= 6 + 2 * 20; ++n)
        numbers.append(n);
    QJsonArray rules;
    for (const QString& guid : failing)
        rules.append(QJsonObject{{QStringLiteral("endpoint"), QStringLiteral("card")},
                                 {QStringLiteral("guid"), guid},
                                 {QStringLiteral("requests"), numbers},
                                 {QStringLiteral("fault"), QStringLiteral("status")},
                                 {QStringLiteral("status"), 500}});
    // And one passport: 7 passports, then 20 attempts at the third house's.
    const QString noPassport = houses[3].toObject().value(QStringLiteral("guid")).toString();
    QJsonArray passportNumbers;
    for (int n = 1; n <= 7 + 20; ++n)
        passportNumbers.append(n);
    rules.append(QJsonObject{{QStringLiteral("endpoint"), QStringLiteral("passport")},
                             {QStringLiteral("guid"), noPassport},
                             {QStringLiteral("requests"), passportNumbers},
                             {QStringLiteral("fault"), QStringLiteral("status")},
                             {QStringLiteral("status"), 503}});
    SimulatedPortal portal(
        QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("rules"), rules}}).toJson()));
    TemporaryFolder faulty, clean;
    FakeClock clock(1000);

    const InProcessRun run = RunInProcess(SmallRun(faulty.Path()), clock);
    ASSERT_EQ(run.exitStatus, 3) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral(": Домов с неполными данными: 3\n")));
    const QString list = faulty.Path() + QStringLiteral("/data1000-incomplete.txt");
    QStringList expectedList{QStringLiteral("Дом\tНет данных")};
    for (const QString& guid : failing)
        expectedList.append(guid + QStringLiteral("\tкарточка"));
    expectedList.append(noPassport + QStringLiteral("\tпаспорт"));
    std::sort(expectedList.begin() + 1, expectedList.end());
    EXPECT_EQ(QString::fromUtf8(ReadBytes(list)),
              expectedList.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));

    const std::size_t before = portal.Log().size();
    const InProcessRun repair =
        RunInProcess({QStringLiteral("--repair"), QStringLiteral("--out"), faulty.Path()}, clock);
    ASSERT_EQ(repair.exitStatus, 0) << repair.err.toStdString() << repair.out.toStdString();
    const std::vector<QJsonObject> log = portal.Log();
    EXPECT_EQ(CountKind(log, before, "card"), 2);
    EXPECT_EQ(CountKind(log, before, "passport"), 1);
    EXPECT_EQ(CountKind(log, before, "map") + CountKind(log, before, "search"), 0);
    const auto firstCardHeaders = [&](std::size_t from) {
        for (std::size_t k = from; k < log.size(); ++k)
            if (log[k].value(QStringLiteral("endpoint")).toString() == QStringLiteral("card"))
                return log[k].value(QStringLiteral("headers"));
        return QJsonValue();
    };
    EXPECT_EQ(firstCardHeaders(before), firstCardHeaders(0)) << "sent as a run sends it";
    EXPECT_FALSE(QFile::exists(list)) << "no incomplete house is left to list";
    EXPECT_FALSE(repair.out.contains(QStringLiteral("Домов с неполными данными")));

    ASSERT_EQ(RunInProcess(SmallRun(clean.Path()), clock).exitStatus, 0);
    const QStringList cleanTables = FilesIn(clean.Path(), QStringLiteral("data*.tab"));
    ASSERT_EQ(cleanTables.size(), 1);
    const QByteArray expected = ReadBytes(clean.Path() + QLatin1Char('/') + cleanTables.first());
    EXPECT_EQ(expected.count("\r\n"), 9);
    EXPECT_TRUE(ReadBytes(faulty.Path() + QStringLiteral("/data1000.tab")) == expected);
    EXPECT_EQ(RunInProcess({QStringLiteral("--repair"), QStringLiteral("--out"), faulty.Path(),
                            QStringLiteral("--run"), QStringLiteral("data1000")},
                           clock)
                  .exitStatus,
              0)
        << "nothing left to repair is no failure";
}

// The house of every row of a table's bytes.
QStringList Guids(const QByteArray& table) {
    QStringList guids;
    for (const QByteArray& line : table.split('\n').mid(1))
        if (!line.isEmpty())
            guids.append(RowGuid(QString::fromUtf8(line)));
    return guids;
}

// Requests from..to of one kind answered 500.
QJsonObject Outage(const char* endpoint, int from, int to) {
    QJsonArray numbers;
    for (int n = from; n <= to; ++n)
        numbers.append(n);
    return {{QStringLiteral("endpoint"), QString::fromUtf8(endpoint)},
            {QStringLiteral("requests"), numbers},
            {QStringLiteral("fault"), QStringLiteral("status")},
            {QStringLiteral("status"), 500}};
}

struct OutageCase {
    const char* name;
    QStringList job; // besides the region, the interval and the folder
    QJsonArray rules;
    const char* endLine; // what the run says at its end
    // Before the repair that fills every gap: the record's last pair line taken back and the run
    // continued, a repair under a file-size limit, repairs that leave gaps, or a repair whose
    // new table a kill kept from taking the old one's place.
    enum { kNothing, kContinued, kWriteFails, kTwoRepairs, kTableNotRenamed, kStopped } before;
    std::array<int, 4> requests; // search, map, passport and card requests of the last repair
    // A listing that moved between the run and the repair: this sample house listed by the
    // portal of the run only, or of the repair only; the table then has every house once, in
    // the order of the listing that has it.
    enum { kNotMoved, kGoneBeforeRepair, kNewAtRepair } moved = kNotMoved;
    int movedHouse = 1;
    // After it, the repair killed while making its workbook: the run is continued into one.
    bool workbookKilled = false;
};

TEST(CliRepairTest, WhatAnOutageLeftMissingIsRepairedIntoTheFaultFreeTable) {
    const QJsonValue cities = Small()[QStringLiteral("cities")];
    const auto city = [&](int k) { return cities[k][QStringLiteral("code")].toString(); };
    const QString mira = cities[1][QStringLiteral("first_streets")][1][QStringLiteral("code")]
                             .toString(); // the second city's, not the first's
    const QString all = QStringLiteral("--all-streets"), c = QStringLiteral("--city");
    const QStringList pagesOf3{all, QStringLiteral("--page-size"), QStringLiteral("3")};
    const char* pageLost = "Страниц поиска не загружено: 1";
    const char* houseIncomplete = "Домов с неполными данными: 1";
    const OutageCase cases[] = {
        // Its neighbours, pages 1 and 3, show that the listing around it is the run's.
        {"page 2 of 3",
         pagesOf3,
         {Outage("search", 2, 21)},
         pageLost,
         {},
         {3, 3, 3, 3},
         OutageCase::kNotMoved,
         1,
         true},
        // A house before the lost page gone from the listing: the pair is paged again, and the
        // house that moved from page 2 to page 1 gets its row; the gone one keeps its own.
        {"page 2 of 3, a house of page 1 gone before the repair",
         pagesOf3,
         {Outage("search", 2, 21)},
         pageLost,
         {},
         {4, 3, 3, 3},
         OutageCase::kGoneBeforeRepair},
        // A house added before the lost page pushes one from page 2 to page 3.
        {"page 2 of 3, a house added to page 1 before the repair",
         pagesOf3,
         {Outage("search", 2, 21)},
         pageLost,
         {},
         {4, 4, 4, 4},
         OutageCase::kNewAtRepair},
        // The first repair cannot check the page's neighbours: the page stays lost where it was.
        {"a page lost again in a repair",
         pagesOf3,
         {Outage("search", 2, 21), Outage("search", 24, 43)},
         pageLost,
         OutageCase::kTwoRepairs,
         {3, 3, 3, 3}},
        {"a repair killed before its table took the old one's place",
         pagesOf3,
         {Outage("search", 2, 21)},
         pageLost,
         OutageCase::kTableNotRenamed,
         {3, 3, 3, 3}},
        // Stopped (Ctrl-C) while the lost page's first house is asked for: the page stays lost
        // where it belongs, none of its houses inserted.
        {"a stopped repair",
         pagesOf3,
         {Outage("search", 2, 21), QJsonObject{{QStringLiteral("endpoint"), QStringLiteral("map")},
                                               {QStringLiteral("requests"), QJsonArray{6}},
                                               {QStringLiteral("fault"), QStringLiteral("delay")},
                                               {QStringLiteral("seconds"), 1}}},
         pageLost,
         OutageCase::kStopped,
         {3, 3, 3, 3}},
        // The second pair's rows are the same houses: none of them is taken for the first's.
        {"page 1 of the first of two pairs of the same city",
         {all, c, city(0), c, city(0)},
         {Outage("search", 1, 20)},
         pageLost,
         {},
         {1, 4, 4, 4}},
        // Its houses are on the first pair too: each pair has its own rows.
        {"page 2 of a second pair of the same city",
         {all, c, city(0), c, city(0), QStringLiteral("--page-size"), QStringLiteral("2")},
         {Outage("search", 4, 23)},
         pageLost,
         {},
         {2, 2, 2, 2}},
        // The continuation leaves the lost page to the repair: it belongs before page 3's rows.
        {"page 2 of 3, the run continued",
         pagesOf3,
         {Outage("search", 2, 21)},
         pageLost,
         OutageCase::kContinued,
         {3, 3, 3, 3}},
        {"page 1 of the first pair",
         {all, c, city(0), c, city(1)},
         {Outage("search", 1, 20)},
         pageLost,
         {},
         {1, 4, 4, 4}},
        {"a repair whose table cannot be written",
         pagesOf3,
         {Outage("search", 2, 21)},
         pageLost,
         OutageCase::kWriteFails,
         {3, 3, 3, 3}},
        // The first repair inserts the first pair before the third's rows, loses the second again.
        {"repairs one after another",
         {all, c, city(0), c, city(1), c, city(2)},
         {Outage("search", 1, 40), Outage("search", 43, 62)},
         "Страниц поиска не загружено: 2",
         OutageCase::kTwoRepairs,
         {1, 2, 2, 2}},
        {"a pair that found no houses",
         {c, city(0), c, city(1), QStringLiteral("--street"), mira},
         {Outage("card", 1, 20)},
         houseIncomplete,
         OutageCase::kContinued,
         {0, 0, 0, 1}},
        // The second house of the city misses its map on the first pair, its card on the second.
        {"a house on two pairs",
         {all, c, city(1), c, city(1)},
         {Outage("map", 2, 21), Outage("card", 4, 23)},
         houseIncomplete,
         {},
         {0, 1, 0, 1}},
    };
    const QJsonArray samples = Small().value(QStringLiteral("sample_houses")).toArray();
    for (const OutageCase& o : cases) {
        SCOPED_TRACE(o.name);
        const QStringList hide{QStringLiteral("--hide"),
                               samples[o.movedHouse][QStringLiteral("guid")].toString()};
        SimulatedPortal portal(
            QString::fromUtf8(
                QJsonDocument(QJsonObject{{QStringLiteral("rules"), o.rules}}).toJson()),
            o.moved == OutageCase::kNewAtRepair ? hide : QStringList());
        TemporaryFolder faulty, clean;
        FakeClock clock(1000);
        const QString table = faulty.Path() + QStringLiteral("/data1000.tab");
        const QString record = faulty.Path() + QStringLiteral("/data1000.run");
        const QString list = faulty.Path() + QStringLiteral("/data1000-incomplete.txt");
        const auto run = [&](const QString& folder) {
            return RunInProcess(SmallRun(folder).mid(0, 2) + o.job + SmallRun(folder).mid(3),
                                clock);
        };
        const auto takeUp = [&](const char* how) {
            return RunInProcess({QString::fromUtf8(how), QStringLiteral("--out"), faulty.Path()},
                                clock);
        };

        const InProcessRun faultyRun = run(faulty.Path());
        EXPECT_EQ(faultyRun.exitStatus, 3) << faultyRun.err.toStdString();
        EXPECT_TRUE(
            faultyRun.out.contains(QStringLiteral(": %1\n").arg(QString::fromUtf8(o.endLine))))
            << faultyRun.out.toStdString();
        const InProcessRun named =
            RunInProcess({QStringLiteral("--resume"), QStringLiteral("--run"),
                          QStringLiteral("data1000"), QStringLiteral("--out"), faulty.Path()},
                         clock);
        EXPECT_EQ(named.exitStatus, 1);
        EXPECT_TRUE(named.err.contains(QStringLiteral("догружает --repair")))
            << named.err.toStdString();
        if (o.before == OutageCase::kContinued) {
            const QByteArray bytes = ReadBytes(record);
            WriteBytes(record, bytes.left(bytes.lastIndexOf("\npair ") + 1));
            const InProcessRun resumed = takeUp("--resume");
            EXPECT_EQ(resumed.exitStatus, 3)
                << resumed.err.toStdString() << resumed.out.toStdString();
            EXPECT_FALSE(resumed.out.contains(QStringLiteral("Список домов изменился")));
        }
        if (o.before == OutageCase::kTwoRepairs) {
            EXPECT_EQ(takeUp("--repair").exitStatus, 3);
        }
        if (o.before == OutageCase::kWriteFails) {
            const QByteArray before[] = {ReadBytes(table), ReadBytes(record), ReadBytes(list)};
            const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit old{};
            getrlimit(RLIMIT_FSIZE, &old);
            rlimit small = old;
            small.rlim_cur = rlim_t(before[0].size());
            setrlimit(RLIMIT_FSIZE, &small);
            EXPECT_EQ(takeUp("--repair").exitStatus, 1);
            setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, oldHandler);
            EXPECT_TRUE(ReadBytes(table) == before[0]);
            EXPECT_TRUE(ReadBytes(record) == before[1]) << "nothing recorded as repaired";
            EXPECT_TRUE(ReadBytes(list) == before[2]);
        }

        if (o.before == OutageCase::kStopped) {
            QProcess process;
            process.setStandardOutputFile(QProcess::nullDevice());
            process.start(QStringLiteral(HX_CLI_PATH),
                          {QStringLiteral("--repair"), QStringLiteral("--out"), faulty.Path(),
                           QStringLiteral("--interval"), QStringLiteral("0")});
            const QDeadlineTimer deadline(60000);
            while (portal.Count(QStringLiteral("map")) < 6 && !deadline.hasExpired() &&
                   process.state() != QProcess::NotRunning)
                process.waitForFinished(10);
            ::kill(pid_t(process.processId()), SIGINT);
            ASSERT_TRUE(process.waitForFinished(60000));
            EXPECT_EQ(process.exitCode(), 130);
            EXPECT_TRUE(ReadRunRecord(record).lostPages.contains({0, 0, 2}));
        }
        if (o.before == OutageCase::kTableNotRenamed) {
            const QByteArray oldTable = ReadBytes(table);
            EXPECT_EQ(takeUp("--repair").exitStatus, 0);
            const QByteArray bytes = ReadBytes(record);
            const qsizetype tableLine = bytes.lastIndexOf("\ntable ");
            ASSERT_GT(tableLine, 0);
            WriteBytes(record, bytes.left(bytes.indexOf('\n', tableLine + 1) + 1));
            WriteBytes(table, oldTable);
        }

        // The moved listing: the repair asks a portal with the house hidden, or one without.
        std::optional<SimulatedPortal> movedPortal;
        if (o.moved != OutageCase::kNotMoved)
            movedPortal.emplace(QString(),
                                o.moved == OutageCase::kGoneBeforeRepair ? hide : QStringList());
        const SimulatedPortal& asked = movedPortal ? *movedPortal : portal;
        const std::size_t before = asked.Log().size();
        const InProcessRun repair = takeUp("--repair");
        EXPECT_EQ(repair.exitStatus, 0) << repair.out.toStdString();
        EXPECT_FALSE(repair.out.contains(QStringLiteral("для 0 домов")));
        const char* kinds[] = {"search", "map", "passport", "card"};
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_EQ(CountKind(asked.Log(), before, kinds[k]), o.requests[k])
                << kinds[k] << repair.out.toStdString() << repair.err.toStdString();
        EXPECT_FALSE(QFile::exists(list));
        // The reference: a fault-free run of the listing with every house.
        if (o.moved == OutageCase::kGoneBeforeRepair)
            movedPortal.reset();
        ASSERT_EQ(run(clean.Path()).exitStatus, 0);
        const QStringList cleanTables = FilesIn(clean.Path(), QStringLiteral("data*.tab"));
        ASSERT_EQ(cleanTables.size(), 1);
        const QByteArray expected =
            ReadBytes(clean.Path() + QLatin1Char('/') + cleanTables.first());
        if (o.moved == OutageCase::kNotMoved) {
            EXPECT_TRUE(ReadBytes(table) == expected);
        }
        // The other portal's links differ: the houses of the rows are compared.
        EXPECT_EQ(Guids(ReadBytes(table)), Guids(expected));
        if (o.workbookKilled) {
            const QByteArray bytes = ReadBytes(record);
            ASSERT_TRUE(bytes.endsWith("\nworkbook\n"));
            WriteBytes(record, bytes.chopped(9));
            EXPECT_EQ(takeUp("--resume").exitStatus, 0);
            EXPECT_TRUE(ReadBytes(record).endsWith("\nworkbook\n"));
        }
    }
}

struct DamageCase {
    DamageCase(const char* name, std::function<void(const QString&)> damage, const char* message,
               int exitStatus = 1, int searchesBeforeHouse = 0, QStringList hidden = {},
               bool reordered = false)
        : name(name), damage(std::move(damage)), message(message), exitStatus(exitStatus),
          searchesBeforeHouse(searchesBeforeHouse), hidden(std::move(hidden)),
          reordered(reordered) {}
    const char* name;
    std::function<void(const QString& folder)> damage;
    const char* message; // a part of what the command says
    int exitStatus;      // 0: continued into the uninterrupted run's table
    int searchesBeforeHouse;
    QStringList hidden; // houses the portal no longer lists when the run is continued
    bool reordered;     // rows not in the listing's order: every house once, in any order
};

// Search pages asked after `from` before the first house request (all of them when none came).
int SearchesBeforeFirstHouse(const std::vector<QJsonObject>& log, std::size_t from) {
    int searches = 0;
    for (std::size_t k = from; k < log.size(); ++k) {
        const QString kind = log[k].value(QStringLiteral("endpoint")).toString();
        if (kind == QStringLiteral("map"))
            break;
        searches += kind == QStringLiteral("search");
    }
    return searches;
}

QByteArray Replaced(const QByteArray& bytes, int line, const QByteArray& text) {
    QList<QByteArray> lines = bytes.split('\n');
    lines[line] = text;
    return lines.join('\n');
}

TEST(CliRepairTest, ARecordOrTableThatIsNotTheRunsIsRefusedAndNothingIsAppended) {
    SimulatedPortal portal;
    QString cities[2];
    const QJsonArray list = Small().value(QStringLiteral("cities")).toArray();
    cities[0] = list[1].toObject().value(QStringLiteral("code")).toString();
    cities[1] = list[0].toObject().value(QStringLiteral("code")).toString();
    // A finished run of two pairs (2 houses, then 4 on two pages), made unfinished by taking back
    // its last pair's line: a kill after the rows of the second pair.
    TemporaryFolder base;
    FakeClock clock(2000);
    ASSERT_EQ(RunInProcess(SmallRun(base.Path()) + QStringList{QStringLiteral("--city"), cities[0],
                                                               QStringLiteral("--city"), cities[1],
                                                               QStringLiteral("--page-size"),
                                                               QStringLiteral("2")},
                           clock)
                  .exitStatus,
              0);
    const QString record = QStringLiteral("/data2000.run"), table = QStringLiteral("/data2000.tab");
    QByteArray recordBytes = ReadBytes(base.Path() + record);
    ASSERT_TRUE(recordBytes.endsWith("\nworkbook\n"));
    recordBytes.truncate(recordBytes.lastIndexOf("\npair ") + 1);
    const QByteArray tableBytes = ReadBytes(base.Path() + table);
    ASSERT_EQ(tableBytes.count("\r\n"), 7);
    const QByteArray finishedRecord = ReadBytes(base.Path() + record);
    const QByteArray workbookBytes = ReadBytes(base.Path() + QStringLiteral("/data2000.xlsx"));
    ASSERT_GT(workbookBytes.size(), 1000);

    const auto editRecord = [&](int line, const QByteArray& text) {
        return [=](const QString& folder) {
            WriteBytes(folder + record, Replaced(recordBytes, line, text));
        };
    };
    const auto editTable = [&](int line, const std::function<QByteArray(QByteArray)>& change) {
        return [=](const QString& folder) {
            QList<QByteArray> lines = tableBytes.split('\n');
            lines[line] = change(lines[line]);
            WriteBytes(folder + table, lines.join('\n'));
        };
    };
    // A power cut after the record's tag and job reached the disk, before the table's header.
    const auto headerLost = [&](qsizetype headerBytes) {
        return [=](const QString& folder) {
            const QList<QByteArray> lines = recordBytes.split('\n');
            WriteBytes(folder + record, lines.first(2).join('\n') + '\n');
            if (headerBytes < 0)
                QFile::remove(folder + table);
            else
                WriteBytes(folder + table, tableBytes.left(headerBytes));
        };
    };
    // A finished run whose workbook line is on the disk but whose workbook is not whole.
    const auto workbookLost = [&](qsizetype workbookSize) {
        return [=](const QString& folder) {
            WriteBytes(folder + record, finishedRecord);
            WriteBytes(folder + QStringLiteral("/data2000.xlsx"), workbookBytes.left(workbookSize));
        };
    };
    const auto keepRows = [&](int rows) {
        return [=](const QString& folder) {
            const QList<QByteArray> lines = tableBytes.split('\n');
            WriteBytes(folder + table, lines.first(rows + 1).join('\n') + '\n');
        };
    };
    const QString secondOfPair = RowGuid(QString::fromUtf8(tableBytes.split('\n')[4]));
    int lockedFd = -1;
    const DamageCase cases[] = {
        {"intact", [](const QString&) {}, "строк в таблице 6, пропускаем завершённых пар 1 из 2\n",
         0, 1},
        {"a last row cut off before its line end",
         [&](const QString& folder) {
             WriteBytes(folder + table, tableBytes + tableBytes.split('\n')[1].left(90));
         },
         "строк в таблице 6", 0, 1},
        {"stopped in the middle of a page", keepRows(5), "строк в таблице 5", 0, 1},
        {"stopped at a page boundary", keepRows(4), "строк в таблице 4", 0, 2},
        {"the pair under way not begun", keepRows(2), "строк в таблице 2", 0, 1},
        // The stopped run's listing ended at the third house (the fourth, never reached, is the
        // same as one added at its end); the second is gone when it is continued.
        {"a house gone before the stop and one added at the end",
         keepRows(5),
         "Список домов изменился после остановки: страница 2",
         0,
         3,
         {secondOfPair}},
        // The stop page begins with the table's last row, but its next house is already
        // written further up: the listing moved, and the pair is paged anew.
        {"a later house of the stop page written before the stop",
         [&](const QString& folder) {
             QList<QByteArray> lines = tableBytes.split('\n').first(6);
             lines[4] = tableBytes.split('\n')[6];
             WriteBytes(folder + table, lines.join('\n') + '\n');
         },
         "Список домов изменился после остановки: страница 2",
         0,
         2,
         {},
         true},
        {"a record one pair line behind its table",
         [&](const QString& folder) {
             const QList<QByteArray> lines = recordBytes.split('\n');
             WriteBytes(folder + record, lines.first(2).join('\n') + '\n');
         },
         "строк в таблице 6, пропускаем завершённых пар 0 из 2", 0, 4},
        {"a record without its table", headerLost(-1),
         "строк в таблице 0, пропускаем завершённых пар 0 из 2", 0, 1},
        {"a record beside an empty table", headerLost(0),
         "строк в таблице 0, пропускаем завершённых пар 0 из 2", 0, 1},
        {"a record beside a header cut off", headerLost(100),
         "строк в таблице 0, пропускаем завершённых пар 0 из 2", 0, 1},
        {"a workbook line with an empty workbook", workbookLost(0),
         "пропускаем завершённых пар 2 из 2", 0, 0},
        {"a workbook line with a workbook cut off", workbookLost(workbookBytes.size() / 2),
         "пропускаем завершённых пар 2 из 2", 0, 0},
        {"a table shorter than the record says", keepRows(1),
         "в таблице 1 строка, а по записи после последней завершённой пары их 2: таблица короче, "
         "чем её записала эта выгрузка, и продолжить её нельзя; начните новую выгрузку"},
        {"a record of the first version", editRecord(0, "house-export-run 1"),
         "строк в таблице 6, пропускаем завершённых пар 1 из 2\n", 0, 1},
        {"a record of the second version, without its start time",
         [&](const QString& folder) {
             QList<QByteArray> lines = recordBytes.split('\n');
             lines[0] = "house-export-run 2";
             lines[1] = QString::fromUtf8(lines[1])
                            .remove(QRegularExpression(QStringLiteral("\"started\":\"[^\"]*\",")))
                            .toUtf8();
             ASSERT_FALSE(lines[1].contains("started"));
             WriteBytes(folder + record, lines.join('\n'));
         },
         "строк в таблице 6, пропускаем завершённых пар 1 из 2\n", 0, 1},
        {"a last record line cut off",
         [&](const QString& folder) { WriteBytes(folder + record, recordBytes + "pair 1 0 7"); },
         "строк в таблице 6, пропускаем завершённых пар 1 из 2\n", 0, 1},
        {"CR LF line ends",
         [&](const QString& folder) {
             WriteBytes(folder + record, QByteArray(recordBytes).replace("\n", "\r\n"));
         },
         "строк в таблице 6, пропускаем завершённых пар 1 из 2\n", 0, 1},
        {"an unreadable record beside",
         [&](const QString& folder) { WriteBytes(folder + QStringLiteral("/data9.run"), {}); },
         "data9.run\" не подходит: это не запись выгрузки, пропускаем его", 0, 1},
        {"an older stopped run beside",
         [&](const QString& folder) {
             WriteBytes(folder + QStringLiteral("/data1.run"),
                        QByteArray(recordBytes).replace("data2000.tab", "data1.tab"));
             WriteBytes(folder + QStringLiteral("/data1.tab"), tableBytes);
             QFile older(folder + QStringLiteral("/data1.run"));
             ASSERT_TRUE(older.open(QIODevice::ReadWrite));
             older.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                               QFileDevice::FileModificationTime);
         },
         ": Продолжаем выгрузку в файл data2000.tab", 0, 1},
        {"rows that are not the job's, with an incomplete house",
         [&](const QString& folder) {
             WriteBytes(folder + record, recordBytes + "incomplete card x\n");
             QList<QByteArray> lines = tableBytes.split('\n');
             lines.removeAt(1);
             WriteBytes(folder + table, lines.join('\n'));
         },
         "строки таблицы не те"},
        {"another version", editRecord(0, "house-export-run 9"), "другой версией"},
        {"damaged job", editRecord(1, "{\"table\": \"data2000.tab\""),
         "задание в записи повреждено"},
        {"damaged event", editRecord(2, "pair 0 x 4 100"), "строка 3 повреждена"},
        {"another table",
         editRecord(1, recordBytes.split('\n')[1].replace("data2000.tab", "data5.tab")),
         "чужую таблицу"},
        {"table missing", [&](const QString& folder) { QFile::remove(folder + table); },
         "не открывается"},
        {"another header",
         editTable(0, [](QByteArray line) { return line.replace("Регион", "Область"); }),
         "строка заголовка"},
        {"short row",
         editTable(2, [](QByteArray line) { return line.left(line.indexOf('\t')).append('\r'); }),
         "строка 2 не из 101 полей"},
        {"rows that are not the job's",
         [&](const QString& folder) {
             QList<QByteArray> lines = tableBytes.split('\n');
             lines.removeAt(1);
             WriteBytes(folder + table, lines.join('\n'));
         },
         "строки таблицы не те"},
        {"held by another process",
         [&](const QString& folder) {
             lockedFd = ::open(QFile::encodeName(folder + record).constData(), O_RDONLY);
             ::flock(lockedFd, LOCK_EX);
         },
         "другой запуск программы"},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        WriteBytes(folder.Path() + record, recordBytes);
        WriteBytes(folder.Path() + table, tableBytes);
        c.damage(folder.Path());
        const QByteArray tableBefore = ReadBytes(folder.Path() + table);
        std::optional<SimulatedPortal> moved;
        if (!c.hidden.isEmpty())
            moved.emplace(QString(), QStringList{QStringLiteral("--hide")} + c.hidden);
        const SimulatedPortal& asked = moved ? *moved : portal;
        const std::size_t before = asked.Log().size();
        // On a terminal, for the progress line.
        const InProcessRun run = RunInProcess(
            {QStringLiteral("--resume"), QStringLiteral("--out"), folder.Path()}, clock, 0, true);
        if (lockedFd >= 0)
            ::close(std::exchange(lockedFd, -1));
        EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err.toStdString() << run.out.toStdString();
        EXPECT_TRUE(QString(run.err + run.out).contains(QString::fromUtf8(c.message)))
            << run.err.toStdString() << run.out.toStdString();
        if (c.exitStatus == 0) {
            // Every house missing from the table asked for once, every house in it once only.
            const QByteArray after = ReadBytes(folder.Path() + table);
            if (c.hidden.isEmpty() && !c.reordered) {
                EXPECT_TRUE(after == tableBytes) << "the uninterrupted run's table";
            }
            // The other portal's links differ: the houses of the rows are compared.
            QStringList houses = Guids(after), expected = Guids(tableBytes);
            if (c.reordered) {
                houses.sort();
                expected.sort();
            }
            EXPECT_EQ(houses, expected);
            EXPECT_TRUE(after.startsWith(tableBefore.left(tableBefore.lastIndexOf('\n') + 1)));
            // A header lost with the table is no house.
            EXPECT_EQ(CountKind(asked.Log(), before, "map"),
                      tableBytes.count('\n') - std::max<qsizetype>(tableBefore.count('\n'), 1));
            EXPECT_FALSE(ReadRunRecord(folder.Path() + record)
                             .AwaitsWorkbook(folder.Path() + QLatin1Char('/')))
                << "the workbook made whole";
            EXPECT_LE(SearchesBeforeFirstHouse(asked.Log(), before), c.searchesBeforeHouse);
            EXPECT_TRUE(ReadRunRecord(folder.Path() + record).Finished()) << "read back whole";
            if (tableBefore.count('\n') == tableBytes.count('\n')) {
                EXPECT_FALSE(run.out.contains(QStringLiteral("с/дом"))) << "no house was fetched";
            }
            continue;
        }
        EXPECT_TRUE(ReadBytes(folder.Path() + table) == tableBefore) << "nothing appended";
        // A refusal says what to do next, and reports or rewrites nothing of the refused run.
        const QString said = run.err + run.out;
        EXPECT_TRUE(said.contains(QStringLiteral("начните новую выгрузку")) ||
                    said.contains(QStringLiteral("дождитесь")));
        EXPECT_FALSE(said.contains(QStringLiteral("Домов с неполными данными")));
        EXPECT_FALSE(QFile::exists(folder.Path() + QStringLiteral("/data2000-incomplete.txt")));
        EXPECT_EQ(CountKind(portal.Log(), before, "map"), 0);
    }
}

} // namespace
