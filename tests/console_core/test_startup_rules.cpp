/*
 * Tests the launch rules. ParseLaunchWord turns the command-line arguments into a launch mode, a
 * memo line, a centre code and index, and an ini file. ProposeFixedAddress derives a fixed address
 * from a typed one, and MemoSavePath and DebugLogFileName build file names from a time.
 */
#include "console/startup_rules.h"

#include <gtest/gtest.h>

namespace
{

TEST(StartupRules, CommandLineWord)
{
    struct Case {
        QStringList args;
        int mode;
        const char* memo;
        const char* centre;
        int index;
        const char* ini;
    } cases[] = {
        {{}, 0, "", "", 0, ""},
        {{"client"}, 1, " - mode client -", "", 0, ""},
        {{"MonTECHnicien"}, 2, " - mode tech -", "", 0, ""},
        {{"CLIENTTECH"}, 1, " - mode client -", "", 0, ""}, // CLIENT is tested first
        {{"xDunvel"}, 3, " - mode client DUNVEL -", "7093", 1, ""},
        {{"client", "tech"}, 0, "", "", 0, ""},                     // two parameters: nothing
        {{"/etc/Conf/Presets"}, 0, "", "", 0, "/etc/Conf/Presets"}, // kept as typed
        {{"presets.ini"}, 0, "", "", 0, "presets.ini"},
    };
    // Each row is traced by its joined arguments, so a failing row names itself. The rows show
    // that a mode word is found in any case, even inside a longer word, and that a file argument
    // is kept exactly as typed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const LaunchChoice r = ParseLaunchWord(c.args);
        EXPECT_EQ(r.LaunchMode, c.mode);
        EXPECT_EQ(r.MemoLine, QString::fromLatin1(c.memo));
        EXPECT_EQ(r.CentreCode, QString::fromLatin1(c.centre));
        EXPECT_EQ(r.CentreIndex, c.index);
        EXPECT_EQ(r.IniFile, QString::fromLatin1(c.ini));
    }
}

TEST(StartupRules, FixedAddressProposal)
{
    // The first three fields are kept and the last becomes 180. A field that is missing or not a
    // number becomes 255, so "10.1" gives 10.1.255.180.
    EXPECT_EQ(ProposeFixedAddress("192.168.3.17"), "192.168.3.180");
    EXPECT_EQ(ProposeFixedAddress("10.x.0.4"), "10.255.0.180");
    EXPECT_EQ(ProposeFixedAddress(""), "255.255.255.180");
    EXPECT_EQ(ProposeFixedAddress("10.1"), "10.1.255.180");
}

TEST(StartupRules, FileNames)
{
    // The memo name keeps hours and minutes only, so 09:05:07 gives -0905. The debug name keeps
    // the seconds too.
    EXPECT_EQ(MemoSavePath("/home/tech/Bureau", 1, QTime(9, 5, 7)), "/home/tech/Bureau/log1-0905.txt");
    EXPECT_EQ(MemoSavePath("/home/tech/Bureau", 2, QTime(23, 59)), "/home/tech/Bureau/log2-2359.txt");
    EXPECT_EQ(DebugLogFileName(QTime(8, 4, 3)), "log080403.txt");
}

} // namespace
