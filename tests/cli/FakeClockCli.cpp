// The headless command with a fake clock: the crash-state test runs it as a process of its own
// (to record its file operations), and its error pauses and retries cost no real time.
#include "FakeClock.h"
#include "cli/CliCommand.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    FakeClock clock;
    const CliContext context{.clock = clock,
                             .out = stdout,
                             .err = stderr,
                             .terminal = false,
                             .readTimeoutMs = 0,
                             .catchStopSignals = false};
    return RunCli(QCoreApplication::arguments().mid(1), context);
}
