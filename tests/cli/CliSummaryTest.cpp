// A whole run against the fake portal makes the summary sheet and the map file: 100 houses of
// two cities, every awkward case of the fake portal twice (no year, odd wear and floor texts,
// coordinates as strings, null, cut or missing), read back by check_overview.py against the
// run's table.
#include "ChildProcess.h"
#include "CliTestSupport.h"
#include "SimulatedPortal.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// The region's cities "Ключи" (50 houses on 5 streets) and "Зелёный Бор" (50, no streets).
QStringList TwoCities(QStringList& names) {
    const QJsonObject region = SimulatedPortal::DescribeRegion(QStringLiteral("thousand"));
    QStringList arguments{QStringLiteral("--region"),
                          region.value(QStringLiteral("code")).toString()};
    for (const QJsonValue& city : region.value(QStringLiteral("cities")).toArray()) {
        const QString name = city.toObject().value(QStringLiteral("name")).toString();
        if (name == QStringLiteral("Ключи") || name == QStringLiteral("Зелёный Бор")) {
            arguments << QStringLiteral("--city")
                      << city.toObject().value(QStringLiteral("code")).toString();
            names.append(name);
        }
    }
    return arguments + QStringList{QStringLiteral("--all-streets"), QStringLiteral("--interval"),
                                   QStringLiteral("0")};
}

} // namespace

TEST(CliSummaryTest, ARunsWorkbookHasItsSummaryAndItsTableAMapFile) {
    SimulatedPortal portal;
    TemporaryFolder folder;
    FakeClock clock(4000);
    QStringList cities;
    const InProcessRun run = RunInProcess(
        TwoCities(cities) + QStringList{QStringLiteral("--out"), folder.Path()}, clock);
    ASSERT_EQ(run.exitStatus, 0) << run.err.toStdString();
    ASSERT_EQ(cities.size(), 2);
    const QString base = folder.Path() + QStringLiteral("/data4000");
    ASSERT_EQ(CheckTable(base + QStringLiteral(".tab")).rows.size(), 100);

    // The log's end lines name the map file before the workbook.
    const QStringList out = run.OutLines();
    ASSERT_GE(out.size(), 2);
    EXPECT_TRUE(out[out.size() - 2].endsWith(QStringLiteral(": Карта домов записана в файл ") +
                                             base + QStringLiteral(".geojson")))
        << out[out.size() - 2].toStdString();

    const QJsonObject facts{
        {QStringLiteral("Регион"), QStringLiteral("Тысячная Респ")},
        {QStringLiteral("Города"), QStringLiteral("Ключи с, Зелёный Бор д")},
        {QStringLiteral("Улицы"), QStringLiteral("Не задана")},
        {QStringLiteral("Таблица"), QStringLiteral("data4000.tab")},
    };
    const QString factsPath = folder.Path() + QStringLiteral("/facts.json");
    QFile file(factsPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(facts).toJson(QJsonDocument::Compact));
    file.close();
    ChildProcess check({QStringLiteral(OVERVIEW_PYTHON), QStringLiteral(OVERVIEW_CHECK),
                        base + QStringLiteral(".tab"), base + QStringLiteral(".xlsx"),
                        base + QStringLiteral(".geojson"), factsPath});
    QStringList differences;
    for (QByteArray line; !(line = check.ReadLine(60000)).isEmpty();)
        differences.append(QString::fromUtf8(line).trimmed());
    EXPECT_EQ(check.Wait(60000), 0) << differences.join(u'\n').toStdString();
}
