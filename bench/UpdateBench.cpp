// An update of a 100,000-house export beside the full export, in the same run: the fake portal's
// demo region at 100,000 houses (city and street placeholders, one search over the region, page
// size 100, coordinates, passport and card of every house) exported in full at interval 0, then
// the portal's revision 1 at scale 0.15 (about 1 % of the houses new, gone or changed) and the
// export updated with refresh 0 and, from a copy of the same base, with refresh 10. Each run is
// the headless command as a process of its own: its requests (the fake portal's log), its time
// at interval 0, its time computed for the default 2 s (the measured time plus 2 s before every
// request) and its peak resident memory (its VmHWM, read every 20 ms).
//
// clang-format off
//   cmake -S . -B build/h-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DHX_BUILD_TESTS=OFF
//       -DHX_BUILD_BENCH=ON    (one command line)
//   cmake --build build/h-bench -j2 --target update_bench house-export-cli
//   build/h-bench/bench/update_bench [houses]
// clang-format on
#include "PortalSimProcess.h"
#include "ProcessStatus.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <memory>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr double kDefaultIntervalSeconds = 2;
const char* const kRevisionScale = "0.15";

struct Measured {
    int status = -1;
    double seconds = 0;
    long peakKiB = 0;
};

Measured RunCli(const QStringList& arguments) {
    std::vector<QByteArray> bytes{QByteArrayLiteral(HOUSE_EXPORT_CLI_FILE)};
    for (const QString& argument : arguments)
        bytes.push_back(argument.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& argument : bytes)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    QElapsedTimer elapsed;
    elapsed.start();
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start the command");
    posix_spawn_file_actions_destroy(&actions);
    // The peak is the child's own VmHWM, read until it ends: wait4()'s ru_maxrss would count the
    // memory the child shared with this process between the spawn and its exec.
    Measured measured;
    const QString pid = QString::number(child);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        measured.peakKiB = std::max(measured.peakKiB, long(StatusKiB(pid, "VmHWM:")));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    measured.seconds = double(elapsed.nsecsElapsed()) / 1e9;
    measured.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return measured;
}

// The fake portal at a revision, on the port of the first one: the tables' links hold it.
std::unique_ptr<PortalSimProcess> Portal(const QString& houses, int revision, const QString& port) {
    PortalSimProcess::Options options;
    options.extraArguments = {
        QStringLiteral("--demo-count"),     houses,
        QStringLiteral("--revision"),       QString::number(revision),
        QStringLiteral("--revision-scale"), QString::fromLatin1(kRevisionScale),
        QStringLiteral("--port"),           port};
    auto portal = std::make_unique<PortalSimProcess>(QStringLiteral(HX_PORTAL_SIM), options);
    qputenv("PORTAL_ORIGIN", portal->Origin().toUtf8());
    return portal;
}

std::map<QString, int> Requests(const PortalSimProcess& portal, std::size_t from) {
    std::map<QString, int> counts;
    const std::vector<QJsonObject> log = portal.LogEntries();
    for (std::size_t k = from; k < log.size(); ++k)
        ++counts[log[k].value(QStringLiteral("endpoint")).toString()];
    return counts;
}

void Report(const char* what, const Measured& run, const std::map<QString, int>& requests,
            int fullRequests) {
    int total = 0;
    for (const auto& [kind, count] : requests)
        total += count;
    std::printf(
        "%-22s exit %d  requests %7d (search %5d, map %6d, passport %6d, card %6d) "
        "%5.2f %% of the full export's  time %7.1f s  at 2 s: %8.1f h  peak %6.1f MiB\n",
        what, run.status, total,
        requests.count(QStringLiteral("search")) ? requests.at(QStringLiteral("search")) : 0,
        requests.count(QStringLiteral("map")) ? requests.at(QStringLiteral("map")) : 0,
        requests.count(QStringLiteral("passport")) ? requests.at(QStringLiteral("passport")) : 0,
        requests.count(QStringLiteral("card")) ? requests.at(QStringLiteral("card")) : 0,
        fullRequests > 0 ? 100.0 * total / fullRequests : 100.0, run.seconds,
        (run.seconds + kDefaultIntervalSeconds * total) / 3600, double(run.peakKiB) / 1024);
    std::fflush(stdout);
}

int Total(const std::map<QString, int>& requests) {
    int total = 0;
    for (const auto& [kind, count] : requests)
        total += count;
    return total;
}

void CopyRun(const QString& from, const QString& to) {
    for (const QString& name : QDir(from).entryList({QStringLiteral("data*")}, QDir::Files))
        if (!QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name))
            throw std::runtime_error("cannot copy the base");
}

} // namespace

int main(int argc, char** argv) {
    const QString houses = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("100000");
    QTemporaryDir base, none, tenth;
    auto portal = Portal(houses, 0, QStringLiteral("0"));
    const QString port = portal->Origin().section(QLatin1Char(':'), -1);
    const QStringList exportArguments{QStringLiteral("--region"),
                                      QStringLiteral("Показательный"),
                                      QStringLiteral("--all-streets"),
                                      QStringLiteral("--interval"),
                                      QStringLiteral("0"),
                                      QStringLiteral("--out"),
                                      base.path()};
    std::size_t from = portal->LogEntries().size();
    const Measured full = RunCli(exportArguments);
    const std::map<QString, int> fullRequests = Requests(*portal, from);
    Report("full export", full, fullRequests, 0);
    CopyRun(base.path(), none.path());
    CopyRun(base.path(), tenth.path());

    portal.reset(); // its port is the revised portal's
    portal = Portal(houses, 1, port);
    for (const auto& [folder, refresh, name] :
         {std::tuple{none.path(), "0", "update, refresh 0"},
          std::tuple{tenth.path(), "10", "update, refresh 10"}}) {
        from = portal->LogEntries().size();
        const Measured update = RunCli({QStringLiteral("--update"), QStringLiteral("--out"), folder,
                                        QStringLiteral("--interval"), QStringLiteral("0"),
                                        QStringLiteral("--refresh"), QString::fromLatin1(refresh)});
        Report(name, update, Requests(*portal, from), Total(fullRequests));
    }
    return 0;
}
