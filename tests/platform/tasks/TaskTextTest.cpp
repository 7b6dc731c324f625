// The texts the task layer reads and writes: parameters split as a Windows program splits its
// command line, the program's name in an application path, task times, the crontab line.
#include "platform/tasks/Crontab.h"
#include "platform/tasks/ProgramName.h"
#include "platform/tasks/TaskProcess.h"
#include "platform/tasks/TaskTime.h"

#include <gtest/gtest.h>

TEST(TaskText, ParametersSplitAsAWindowsCommandLine)
{
    const struct {
        const char* text;
        QStringList args;
    } rows[] = {
        {R"("\s" "\Sales")", {"\\s", "\\Sales"}},
        {R"("^Nightly")", {"^Nightly"}},
        {R"("^Night ly $(rm -rf x) `id` %PATH%")", {"^Night ly $(rm -rf x) `id` %PATH%"}},
        {R"(a  b	c)", {"a", "b", "c"}},
        {R"(a\\b "c\\" d)", {"a\\\\b", "c\\", "d"}},
        {R"(\"x\" "say ""hi""")", {"\"x\"", "say \"hi\""}},
        {R"("" x)", {"", "x"}},
        {"", {}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(SplitCommandLine(QString::fromUtf8(row.text)), row.args) << row.text;
}

// Only the last part of the path decides, with either kind of slash, with or without surrounding
// quotes and an .exe ending. A folder called Tessarin.exe, a further ending such as .bak and a
// longer name such as tessarin-launcher do not match.
TEST(TaskText, ProgramIsKnownByItsFileName)
{
    const struct {
        const char* application;
        bool program;
    } rows[] = {
        {"/opt/tessarin/tessarin", true},
        {"\"/opt/Tolvane Tessarin/tessarin\"", true},
        {"C:\\Program Files\\Tessarin\\Tessarin.exe", true},
        {"\"C:\\T\\TESSARIN.EXE\"", true},
        {"tessarin", true},
        {"/opt/t/tessarin.bak", false},
        {"C:\\c\\Tessarin.exe.bak", false},
        {"C:\\Tessarin.exe\\x.exe", false},
        {"/opt/tessarin/other", false},
        {"/opt/t/tessarin-launcher", false},
        {"", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(IsProgramApplication(QString::fromUtf8(row.application)), row.program) << row.application;
}

TEST(TaskText, TaskTimesMonthFirstWithA12HourClock)
{
    // Seconds appear only when they are not zero. Hours have two digits, months and days are not
    // padded. Hour 14 becomes 02 PM and hour 12 stays 12 PM, but midnight is written 00 AM, not 12
    // AM.
    const struct {
        WORD y, mo, d, h, mi, s;
        const char* text;
    } rows[] = {
        {2024, 3, 5, 14, 7, 0, "3/5/2024 02:07 PM"},
        {2024, 12, 31, 9, 5, 7, "12/31/2024 09:05:07 AM"},
        {2024, 1, 1, 12, 30, 0, "1/1/2024 12:30 PM"},
        {2024, 1, 1, 0, 0, 0, "1/1/2024 00:00 AM"},
        {2024, 1, 1, 23, 59, 59, "1/1/2024 11:59:59 PM"},
    };
    for (const auto& row : rows) {
        SYSTEMTIME st;
        st.wYear = row.y, st.wMonth = row.mo, st.wDay = row.d, st.wHour = row.h, st.wMinute = row.mi, st.wSecond = row.s;
        // The marker shows that the time is added after the text already there.
        QString out = QStringLiteral(">");
        EXPECT_EQ(FormatTaskTime(st, out).toStdString(), std::string(">") + row.text);
    }
}

TEST(TaskText, CronLineQuotesItsPathsForTheShellAndForCron)
{
    // Inside single quotes an apostrophe has to close the quotes, stand escaped, and open them
    // again. Cron turns a bare percent sign into a newline, so it gets a backslash.
    EXPECT_EQ(LauncherCronLine("/opt/t/tessarin-launcher", "/srv/It's 100%/"),
              "* * * * * '/opt/t/tessarin-launcher' '/srv/It'\\''s 100\\%/'");
    // A crontab entry is a single line, so a path with a newline cannot be written, and an empty
    // text reports that.
    EXPECT_TRUE(LauncherCronLine("/opt/t/tessarin-launcher", "/srv/a\nb").isEmpty());

    // Read back: the launcher's own lines only, whatever their paths hold.
    QString launcher, folder;
    // The folder already contains a backslash followed by a percent sign, so the reader must
    // remove exactly the escapes that the writer added and no others.
    const QString odd = "/srv/It's 100% \\ 'quoted' \\%/";
    ASSERT_TRUE(ParseLauncherCronLine(LauncherCronLine("/opt/t/tessarin-launcher", odd), &launcher, &folder));
    EXPECT_EQ(launcher, "/opt/t/tessarin-launcher");
    EXPECT_EQ(folder, odd);
    for (const char* other : {"* * * * * '/opt/t/other' '/srv/'", "0 3 * * * '/opt/t/tessarin-launcher' '/srv/'",
                              "* * * * * '/opt/t/tessarin-launcher' '/srv/' extra", "MAILTO=admin", ""})
        EXPECT_FALSE(ParseLauncherCronLine(other, &launcher, &folder)) << other;
}
