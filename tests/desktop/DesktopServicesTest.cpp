// The sleep inhibitor against a private bus with fake services.
#include "PrivateBus.h"
#include "desktop/SleepInhibitor.h"

#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// The name the inhibitor gives for itself; logind receives it as the second field of its request.
const QString kWho = QStringLiteral("Парсер домов с localhost");
// A bus address with no socket behind it, so every connection to it fails.
const QString kNoBus = QStringLiteral("unix:path=/nonexistent/hx-bus");

// Polls every 5 ms for up to 10 s and checks once more after the deadline, since a released lock
// leaves the bus only after a delay.
bool Eventually(const std::function<bool()>& condition) {
    const QDeadlineTimer deadline(10000);
    while (!condition() && !deadline.hasExpired())
        QThread::msleep(5);
    return condition();
}

TEST(SleepInhibitor, TakesLogindsLockOrThePortalsAndLetsGoOfIt) {
    const struct {
        const char* name;
        bool logind, usePortal, bus;
        QString request; // empty: no lock
    } cases[] = {
        {"logind", true, true, true,
         QStringLiteral("idle:sleep|") + kWho + QStringLiteral("|Идёт выгрузка домов|block")},
        {"the portal in its stead", false, true, true, QStringLiteral("12|Идёт выгрузка домов")},
        {"no logind, no portal wanted", false, false, true, {}},
        {"no bus at all", true, true, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The argument decides whether the private bus offers the fake logind; without it only the
        // portal can take the lock.
        const PrivateBus bus(c.logind);
        const QString address = c.bus ? bus.Address() : kNoBus;
        SleepInhibitor inhibitor(DesktopBuses::At(address, address), kWho, c.usePortal);
        EXPECT_EQ(inhibitor.Take(), !c.request.isEmpty());
        // A second Take while the lock is held gives the same answer and, as the Requests check
        // shows, sends no new request.
        EXPECT_EQ(inhibitor.Take(), !c.request.isEmpty()) << "no second lock";
        EXPECT_EQ(bus.Requests(), c.request.isEmpty() ? QStringList() : QStringList{c.request});
        EXPECT_EQ(bus.Locks(), c.request.isEmpty() ? 0 : 1);
        inhibitor.Release();
        EXPECT_TRUE(Eventually([&] { return bus.Locks() == 0; }));
        // A later run is kept awake as the first was.
        EXPECT_EQ(inhibitor.Take(), !c.request.isEmpty());
        EXPECT_EQ(bus.Locks(), c.request.isEmpty() ? 0 : 1);
        inhibitor.Release();
        EXPECT_TRUE(Eventually([&] { return bus.Locks() == 0; }));
    }
}

} // namespace
