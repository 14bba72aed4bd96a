// Stable COM numbers for the serial devices and change detection.
#include "platform/serial_catalogue.h"
#include "test_time.h"

#include "platform/device_monitor.h"
#include "platform/pump_wait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace
{

using platform::SerialCatalogue;

TEST(SerialCatalogue, NumberingRule)
{
    const struct {
        const char* path;
        int number;
    } cases[] = {
        {"/dev/ttyS0", 1},      {"/dev/ttyS4", 5},     {"/dev/ttyS99", 100},  {"/dev/ttyUSB0", 101},
        {"/dev/ttyUSB12", 113}, {"/dev/ttyACM0", 201}, {"/dev/ttyACM3", 204}, {"/dev/ttyS100", 0},
        {"/dev/ttyAMA0", 0},    {"/dev/pts/3", 0},     {"ttyUSB0", 0},        {"/dev/ttyUSB", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SerialCatalogue::ruleNumber(QString::fromLatin1(c.path)), c.number) << c.path;
}

TEST(SerialCatalogue, ListsPresentPortsByNumberWhateverTheirOrder)
{
    QStringList present{"/dev/ttyUSB1", "/dev/ttyS0", "/dev/ttyAMA0", "/dev/ttyACM0"};
    SerialCatalogue cat(nullptr, [&] { return present; });
    ASSERT_EQ(cat.ports().size(), 3);
    EXPECT_EQ(cat.ports()[0], (SerialCatalogue::Port{1, "/dev/ttyS0"}));
    EXPECT_EQ(cat.ports()[1], (SerialCatalogue::Port{102, "/dev/ttyUSB1"}));
    EXPECT_EQ(cat.ports()[2], (SerialCatalogue::Port{201, "/dev/ttyACM0"}));
    EXPECT_EQ(cat.pathOf(102), "/dev/ttyUSB1");
    EXPECT_EQ(cat.pathOf(101), "");
}

TEST(SerialCatalogue, ChangesAreReportedOnce)
{
    QStringList present{"/dev/ttyUSB0"};
    SerialCatalogue cat(nullptr, [&] { return present; });
    QSignalSpy spy(&cat, &SerialCatalogue::changed);
    cat.refresh();
    EXPECT_EQ(spy.count(), 0);

    // A second adapter arrives: the first keeps its number.
    present = {"/dev/ttyUSB0", "/dev/ttyUSB1"};
    cat.startWatching(5);
    ASSERT_TRUE(spy.wait(TestMs(10000))); // a ceiling only
    cat.stopWatching();
    ASSERT_EQ(spy.count(), 1);
    auto added = spy[0][0].value<QList<SerialCatalogue::Port>>();
    EXPECT_EQ(added, (QList<SerialCatalogue::Port>{{102, "/dev/ttyUSB1"}}));
    EXPECT_EQ(cat.pathOf(101), "/dev/ttyUSB0");

    present = {"/dev/ttyUSB1"};
    cat.refresh();
    ASSERT_EQ(spy.count(), 2);
    auto removed = spy[1][1].value<QList<SerialCatalogue::Port>>();
    EXPECT_EQ(removed, (QList<SerialCatalogue::Port>{{101, "/dev/ttyUSB0"}}));
    EXPECT_EQ(cat.pathOf(102), "/dev/ttyUSB1");
}

// Stands for udev's monitor: the test says when a node came or went.
class FakeMonitor : public platform::DeviceMonitor
{
public:
    void fire(const char* action, const QString& node)
    {
        emit deviceEvent(QString::fromLatin1(action), QStringLiteral("tty"), node);
    }
};

TEST(SerialCatalogue, ArrivalAndRemovalComeFromDeviceEvents)
{
    QStringList present;
    SerialCatalogue cat(nullptr, [&] { return present; });
    auto monitor = std::make_unique<FakeMonitor>();
    FakeMonitor* events = monitor.get();
    cat.setMonitor(std::move(monitor));
    cat.startWatching(5);
    EXPECT_TRUE(cat.watchingEvents());
    EXPECT_FALSE(cat.polling()); // nothing runs between events
    QSignalSpy spy(&cat, &SerialCatalogue::changed);

    struct Step {
        const char* name;
        QStringList present; // the system's list from then on
        const char* action;  // the event that follows; none: no event
        QList<SerialCatalogue::Port> added, removed;
    };
    const SerialCatalogue::Port usb0{101, "/dev/ttyUSB0"};
    const Step steps[] = {
        {"a node made, no event yet: not seen", {"/dev/ttyUSB0"}, nullptr, {}, {}},
        {"its event", {"/dev/ttyUSB0"}, "add", {usb0}, {}},
        {"an event of no change", {"/dev/ttyUSB0"}, "change", {}, {}},
        {"the node gone", {}, "remove", {}, {usb0}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        spy.clear();
        present = step.present;
        if (step.action)
            events->fire(step.action, QStringLiteral("/dev/ttyUSB0"));
        (void)platform::PumpWait::wait(30);
        if (step.added.isEmpty() && step.removed.isEmpty()) {
            EXPECT_EQ(spy.count(), 0);
            continue;
        }
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy[0][0].value<QList<SerialCatalogue::Port>>(), step.added);
        EXPECT_EQ(spy[0][1].value<QList<SerialCatalogue::Port>>(), step.removed);
    }

    // Not watching: events change nothing.
    cat.stopWatching();
    present = {"/dev/ttyUSB0"};
    events->fire("add", QStringLiteral("/dev/ttyUSB0"));
    EXPECT_TRUE(cat.ports().isEmpty());
}

TEST(SerialCatalogue, WithoutAMonitorTheListIsCompared)
{
    // A lister of its own gets no udev monitor: the comparison runs.
    SerialCatalogue cat(nullptr, [] { return QStringList(); });
    cat.startWatching(1000);
    EXPECT_FALSE(cat.watchingEvents());
    EXPECT_TRUE(cat.polling());
}

// Without udev the folder's own notifications bring arrivals and removals:
// nothing runs between them, and the catalogue follows each node.
TEST(SerialCatalogue, ArrivalAndRemovalComeFromTheFolderNotifications)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(platform::FolderMonitor::create(dir.filePath("absent")), nullptr);
    // The folder's entries stand for device nodes.
    SerialCatalogue cat(nullptr, [&] {
        QStringList nodes;
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
            nodes << "/dev/" + name;
        return nodes;
    });
    auto monitor = platform::FolderMonitor::create(dir.path());
    ASSERT_NE(monitor, nullptr);
    cat.setMonitor(std::move(monitor));
    cat.startWatching(5);
    EXPECT_TRUE(cat.watchingEvents());
    EXPECT_FALSE(cat.polling());
    QSignalSpy spy(&cat, &SerialCatalogue::changed);
    const SerialCatalogue::Port acm{201, "/dev/ttyACM0"};

    ASSERT_TRUE(QFile(dir.filePath("ttyACM0")).open(QIODevice::WriteOnly));
    ASSERT_TRUE(spy.wait(TestMs(10000))); // a ceiling only
    EXPECT_EQ(spy[0][0].value<QList<SerialCatalogue::Port>>(), QList<SerialCatalogue::Port>{acm});
    EXPECT_EQ(cat.pathOf(201), "/dev/ttyACM0");

    spy.clear();
    ASSERT_TRUE(QFile::remove(dir.filePath("ttyACM0")));
    ASSERT_TRUE(spy.wait(TestMs(10000))); // a ceiling only
    EXPECT_EQ(spy[0][1].value<QList<SerialCatalogue::Port>>(), QList<SerialCatalogue::Port>{acm});
    EXPECT_TRUE(cat.ports().isEmpty());

    // Nothing changes, nothing comes.
    spy.clear();
    EXPECT_FALSE(spy.wait(100));
}

TEST(SerialCatalogue, ExtraPathsWhileTheyExist)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("pty-a");
    const QString b = dir.filePath("pty-b");
    QFile(a).open(QIODevice::WriteOnly);
    SerialCatalogue cat(nullptr, [] { return QStringList{"/dev/ttyS0"}; });
    EXPECT_EQ(cat.addExtraPath(a), 301);
    EXPECT_EQ(cat.addExtraPath(b), 302);
    EXPECT_EQ(cat.addExtraPath(dir.filePath("fixed"), 9), 9);
    EXPECT_EQ(cat.numberOf(b), 302);
    EXPECT_EQ(cat.pathOf(301), a);
    EXPECT_EQ(cat.pathOf(302), ""); // not there yet
    QFile(b).open(QIODevice::WriteOnly);
    cat.refresh();
    EXPECT_EQ(cat.pathOf(302), b);
    cat.removeExtraPath(a);
    EXPECT_EQ(cat.pathOf(301), "");
    EXPECT_EQ(cat.pathOf(1), "/dev/ttyS0");
}

// Many extra paths from a setting: the first kMaxExtraPaths registered with
// one look at the system, the others left out and counted.
TEST(SerialCatalogue, ManyExtraPathsAtOnce)
{
    QTemporaryDir dir;
    constexpr int kPaths = 3000;
    constexpr int kTaken = SerialCatalogue::kMaxExtraPaths;
    QStringList paths;
    for (int i = 0; i < kPaths; ++i) {
        paths << dir.filePath(QStringLiteral("pty-%1").arg(i));
        QFile(paths.back()).open(QIODevice::WriteOnly);
    }
    paths.insert(1, paths.front()); // given twice: keeps its first number, not left out
    int looks = 0;
    SerialCatalogue cat(nullptr, [&] {
        ++looks;
        return QStringList{"/dev/ttyS0", "/dev/ttyUSB2"};
    });
    QSignalSpy spy(&cat, &SerialCatalogue::changed);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(cat.addExtraPaths(paths), kPaths - kTaken);
    EXPECT_LT(clock.elapsed(), TestMs(30000)); // a hang; the work is counted below
    EXPECT_EQ(looks, 2);                       // at creation, then once for all the paths
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].value<QList<SerialCatalogue::Port>>().size(), kTaken);
    ASSERT_EQ(cat.ports().size(), kTaken + 2);
    EXPECT_EQ(cat.pathOf(301), paths.front());
    EXPECT_EQ(cat.pathOf(300 + kTaken), paths[kTaken]);
    EXPECT_EQ(cat.numberOf(paths[kTaken + 1]), 0);
    EXPECT_EQ(cat.pathOf(103), "/dev/ttyUSB2");
    // The same again: nothing new, the same left out.
    EXPECT_EQ(cat.addExtraPaths(paths), kPaths - kTaken);
    EXPECT_EQ(spy.count(), 1);
    // Removing one reports that one only, and makes room for one more.
    cat.removeExtraPath(paths[5]);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_TRUE(spy[1][0].value<QList<SerialCatalogue::Port>>().isEmpty());
    EXPECT_EQ(spy[1][1].value<QList<SerialCatalogue::Port>>(),
              (QList<SerialCatalogue::Port>{{305, paths[5]}}));
    EXPECT_EQ(cat.addExtraPaths({paths[kTaken + 1], paths[kTaken + 2]}), 1);
    EXPECT_EQ(cat.numberOf(paths[kTaken + 1]), 301 + kTaken);
}

} // namespace
