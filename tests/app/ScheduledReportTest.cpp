// A scheduled report run of a directory report, in the program itself: the schedule file, the
// server's settings, the report built unattended and handed to the frame's scheduled save.

#include "app/MainFrame.h"
#include "app/TessarinApp.h"
#include "data/Encryption.h"
#include "platform/win/IniFile.h"
#include "platform/win/Utf16Text.h"
#include "support/TestHome.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

void WriteReportSchedule(TestHome& home, const QString& name, const QMap<QString, QString>& keys)
{
    QDir().mkpath(home.Path() + Q("RepScheduleDir"));
    CIniFile ini(home.Path() + Q("RepScheduleDir/") + name + Q(".ini"), 0);
    CIniSection* section = ini.AddSection(name);
    for (auto k = keys.constBegin(); k != keys.constEnd(); ++k)
        section->AddKey(k.key())->SetValue(k.value());
    ASSERT_TRUE(ini.WriteIni());
}

// The settings file of EX1 as the wizard writes it: the organisation fixture as its directory.
void WriteServerSettings(TestHome& home)
{
    const QStringList lines = {"pdc", QStringLiteral(TSN_REPORTS_LDIF), "true", "", "", "CORP", "EX1", "true", "",
                               "", "1", "(embedded)", "false", "", "", "Tessarin", "30", "30", "", "", ""};
    home.WriteFile(Q("EX1.bin"), EncodeUtf16Le(lines.join(QLatin1Char('\n')) + QLatin1Char('\n')));
}

QStringList LogLines(TestHome& home, const QString& name)
{
    return QString::fromUtf8(home.ReadFile(Q("ScheduleLogs/") + name + Q(".log"))).split(Q("\r\n"), Qt::SkipEmptyParts);
}

int RunSchedule(const QString& name)
{
    theApp.SetCommandLine({Q("tessarin"), Q("\\s"), Q("\\") + name});
    theApp.InitInstance();
    const int code = theApp.ExitInstance();
    theApp.SetCommandLine({Q("tessarin")});
    g_strExchangeServer.clear();
    return code;
}

} // namespace

TEST(ScheduledReport, ADirectoryReportIsBuiltAndHandedToTheSave)
{
    TestHome home;
    WriteServerSettings(home);
    WriteReportSchedule(home, Q("Weekly"), {{"Server Name", "EX1"}, {"Report Id", "4"}, {"Report Name", "Mailboxes"},
                                            {"Report Format", "Csv"}, {"Report Category", "Directory Reports"}});
    EXPECT_EQ(RunSchedule(Q("Weekly")), 1); // the mail step is not there yet
    const QStringList log = LogLines(home, Q("Weekly"));
    const QStringList expected = {Q("Schedular started successfully."), Q("Reading filters."), Q("Loaded filters."),
                                  Q("Getting ready to generate report on Mailboxes"), Q("Ready to fetch data."),
                                  Q("Starting to save file with reading schedular information."),
                                  Q("Mailing the report is not available in this version.")};
    // Every expected line, in order; lines about the database connection may come between.
    qsizetype at = 0;
    for (const QString& line : expected) {
        const qsizetype found = log.indexOf(line, at);
        EXPECT_GE(found, at) << line.toStdString() << "\n" << log.join(Q("\n")).toStdString();
        at = found < 0 ? at : found + 1;
    }
    EXPECT_FALSE(log.join(Q("\n")).contains(Q("No data found or failed to fetch data.")));
}

TEST(ScheduledReport, AMissingScheduleEndsTheRun)
{
    TestHome home;
    EXPECT_EQ(RunSchedule(Q("Nothing")), 1);
    EXPECT_EQ(LogLines(home, Q("Nothing")), (QStringList{Q("Schedular started successfully."),
                                                          Q("Cannot find the file with report name in RepSchedularDir.")}));
    // A name that climbs out of the schedule folder names no schedule, even when the file exists.
    WriteReportSchedule(home, Q("Outside"), {{"Report Id", "4"}});
    QDir().rename(home.Path() + Q("RepScheduleDir/Outside.ini"), home.Path() + Q("Outside.ini"));
    EXPECT_EQ(RunSchedule(Q("../Outside")), 1);
    EXPECT_FALSE(home.ReadFile(Q("ScheduleLogs/../Outside.log")).contains("Reading filters."));
}
