// The report-schedule wizard driven page by page: the name rules, what the time page makes of
// its controls, and what Finish leaves behind in each outcome.

#include "scheduling/ScheduleReportWizard.h"

#include "data/Filter.h"
#include "data/MailSettings.h"
#include "platform/tasks/TaskProcess.h"
#include "platform/tasks/TaskScheduler.h"
#include "platform/ui/CheckComboBox.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/Utf16Text.h"
#include "scheduling/CredentialsDlg.h"
#include "scheduling/DlgEmailAddress.h"
#include "scheduling/ScheduledTaskInfo.h"
#include "scheduling/TaskConventions.h"
#include "support/FakeCrontab.h"
#include "support/ProgramRun.h"
#include "support/ReportWizardRun.h"
#include "support/SmtpSink.h"
#include "support/TaskFixture.h"
#include "support/TestHome.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <functional>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Converts at run time, so it also takes macros and table entries, which QStringLiteral cannot.
QString Q(const char* s) { return QString::fromUtf8(s); }

// Fills the first page. The report index counts within its category: category 3, report 1 is
// "Daily traffic" with id 19, and category 7, report 2 is the mailbox size chart with id 42.
void ChooseReport(CScheduleReportInfo& info, const char* name, int category, int report)
{
    info.m_pName->setText(Q(name));
    info.m_pCategory->setCurrentIndex(category);
    // Selecting an index from code does not run the page's handler, so it is called by hand, and
    // before the report is chosen because that index belongs to the new category's list.
    info.OnSelchangeCategory();
    info.m_pReport->setCurrentIndex(report);
}

// Decodes a schedule file and drops empty parts, so the final newline does not count as a line.
// Keys without a value still do, because they keep their name and equals sign.
QStringList IniLines(const TestHome& home, const QString& name)
{
    return DecodeUtf16Le(home.ReadFile(Q("RepScheduleDir/") + name + Q(".ini"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Opens the stored task anew on each call and gives ownership to the caller. The result is null if
// there is no scheduler or no task of that name, so test it before use.
std::unique_ptr<ITask> OpenTask(const QString& name)
{
    std::unique_ptr<ITaskScheduler> scheduler;
    CoCreateTaskScheduler(&scheduler);
    std::unique_ptr<ITask> task;
    if (scheduler)
        scheduler->Activate(name, &task);
    return task;
}

} // namespace

TEST(ReportWizard, ScheduleNames)
{
    TestHome home;
    const QString invalid = Q("Invalid schedule name. Schedule name can not have these characters \\/:*?<>\"|;'.");
    // Blanks alone count as no name and get their own message. The other rows each contain one
    // character that a name may not have.
    const struct { const char* name; QString message; } rows[] = {
        {"   ", Q("Please provide schedule name.")},
        {"a.b", invalid},
        {"Sales;2", invalid},
        {"it's", invalid},
        {"a/b", invalid},
    };
    for (const auto& row : rows) {
        WizardRun run;
        run.onInfo = [&](CScheduleReportInfo& info) {
            ChooseReport(info, row.name, 7, 2);
            info.m_pDescription->setText(Q("  kept as typed "));
        };
        run.Run();
        // Exactly one message, so the refusal ends the run before a later page can add its own.
        EXPECT_EQ(run.messages, QStringList{row.message}) << row.name;
    }
    // Blanks around a two-word name go, the inner one stays; the list shows one title its own way.
    WizardRun run;
    QString shown;
    run.onInfo = [&](CScheduleReportInfo& info) {
        ChooseReport(info, "  Weekly sizes  ", 7, 2);
        // Read while the page is being driven, then compared after the run.
        shown = info.m_pReport->currentText();
    };
    run.onTime = [&](CScheduleReportTime& time) {
        auto* sheet = static_cast<CScheduleReportSheet*>(time.GetParentSheet());
        // The name is trimmed by the time the second page opens, so later steps work with the
        // clean form.
        EXPECT_EQ(sheet->m_strScheduleName, Q("Weekly sizes"));
        EXPECT_EQ(sheet->ReportId(), 42);
    };
    run.Run();
    // The list writes this title without a blank before the bracket, while the schedule file
    // stores "Mailbox size (graph)". The two texts are not interchangeable.
    EXPECT_EQ(shown, Q("Mailbox size(graph)"));
}

TEST(ReportWizard, TimePageMapping)
{
    TestHome home;
    // One setting of the time page and the values the sheet should hold afterwards. In weekly rows
    // the monthly numbers are fillers and are not compared.
    struct Row {
        const char* what;
        std::function<void(CScheduleReportTime&)> set;
        ScheduleFrequency frequency;
        // Bit masks. Weekdays count from Sunday as 1, so Monday 2 and Friday 32 make 34, and all
        // seven make 127. Months count from January as 1, so January 1 and July 64 make 65.
        WORD weekdays, months, whichWeek, weekdayBit;
        int monthDay, byDay;
    };
    const Row rows[] = {
        {"weekly Monday and Friday",
         [](CScheduleReportTime& t) {
             t.m_pWeekly->setChecked(true);
             t.OnWeekly();
             // The list starts with Monday, so index 4 is Friday. Monday is already ticked when
             // the page opens, which is why the expected mask is 34 and not 32.
             t.m_pWeekdays->SetCheck(4, true);
         },
         ScheduleFrequency::Weekly, 34, 0, 0, 0, 0, 1},
        {"weekly every day",
         [](CScheduleReportTime& t) {
             t.m_pWeekly->setChecked(true);
             t.OnWeekly();
             for (int i = 0; i < 7; ++i)
                 t.m_pWeekdays->SetCheck(i, true);
         },
         ScheduleFrequency::Weekly, 127, 0, 0, 0, 0, 1},
        {"monthly the last Sunday of January and July",
         [](CScheduleReportTime& t) {
             t.m_pMonthly->setChecked(true);
             t.OnMonthly();
             // Switches from a fixed day of the month to a weekday within it, so the row expects
             // byDay to be 0.
             t.OnMonthWeekday();
             // The fifth entry stands for the last week and is stored as 5, one more than its
             // index.
             t.m_pWhichWeek->setCurrentIndex(4);
             // Index 6 is Sunday in a list that starts with Monday, yet it becomes bit 1, because
             // the mask starts with Sunday.
             t.m_pWeekday->setCurrentIndex(6);
             // Adds July to January, which is ticked from the start. The row for day 15 touches no
             // month and so expects January alone, 1.
             t.m_pMonths->SetCheck(6, true);
         },
         ScheduleFrequency::Monthly, 0, 65, 5, 1, 1, 0},
        {"monthly on day 15",
         [](CScheduleReportTime& t) {
             t.m_pMonthly->setChecked(true);
             t.OnMonthly();
             t.m_pDayNumber->setValue(15);
         },
         ScheduleFrequency::Monthly, 0, 1, 0, 0, 15, 1},
    };
    for (const Row& row : rows) {
        WizardRun run;
        // Set on the time page and used on the mail page, where the sheet has taken over what the
        // time page's controls said.
        CScheduleReportSheet* seen = nullptr;
        run.onInfo = [](CScheduleReportInfo& info) { ChooseReport(info, "Sales", 3, 1); };
        run.onTime = [&](CScheduleReportTime& t) {
            seen = static_cast<CScheduleReportSheet*>(t.GetParentSheet());
            EXPECT_TRUE(t.m_pDaily->isChecked());
            EXPECT_FALSE(t.m_pSetFilter->isEnabled()); // Daily traffic has no filter pages
            row.set(t);
        };
        ScheduleFrequency frequency{};
        // These starting values make a run that never reaches the mail page fail: no row expects a
        // weekly mask of 0, nor a byDay of -1.
        WORD weekdays = 0, months = 0, week = 0, bit = 0;
        int day = 0, byDay = -1;
        QString weekdaysText, monthsText;
        run.onMail = [&](CScheduleReportMail&) {
            frequency = seen->m_frequency;
            weekdays = seen->m_wWeekdays;
            months = seen->m_wMonths;
            week = seen->m_wWhichWeek;
            bit = seen->m_wMonthWeekday;
            day = seen->m_nMonthDay;
            byDay = seen->m_bMonthlyByDay;
            weekdaysText = seen->m_record.weekdays;
            monthsText = seen->m_record.months;
        };
        run.Run();
        SCOPED_TRACE(row.what);
        EXPECT_EQ(frequency, row.frequency);
        EXPECT_EQ(weekdays, row.weekdays);
        if (row.frequency == ScheduleFrequency::Monthly) {
            EXPECT_EQ(months, row.months);
            EXPECT_EQ(byDay, row.byDay);
            // A monthly schedule uses either the day number or the week with its weekday. Only the
            // pair in use is compared, so the day 1 in the last-Sunday row has no effect.
            if (row.byDay)
                EXPECT_EQ(day, row.monthDay);
            else {
                EXPECT_EQ(week, row.whichWeek);
                EXPECT_EQ(bit, row.weekdayBit);
            }
        }
        // The text form is built beside the mask and has to name the same days, in full and in
        // week order. Months are abbreviated instead.
        if (row.weekdays == 34) {
            EXPECT_EQ(weekdaysText, Q("Monday, Friday"));
        }
        if (row.months == 65) {
            EXPECT_EQ(monthsText, Q("Jan, Jul"));
        }
    }
}

TEST(ReportWizard, FinishWritesTheScheduleTheFilterAndTheTask)
{
    TestHome home;
    InstallFakeCrontab(home);
    WizardRun run;
    // The third address repeats the first with other letter case and blanks around it, so the mail
    // page must list only two.
    run.recipientsToAdd = {Q("a@x.com"), Q("b@y.org"), Q(" A@X.COM ")};
    run.onInfo = [](CScheduleReportInfo& info) {
        ChooseReport(info, "Sales", 3, 1);
        info.m_pDescription->setText(Q(" weekly "));
    };
    run.onTime = [](CScheduleReportTime& t) {
        t.m_pWeekly->setChecked(true);
        t.OnWeekly();
        t.m_pWeekdays->SetCheck(4, true);
        // Choosing the weekly form also moves the report period to the past week, without the test
        // touching that box.
        EXPECT_EQ(t.m_pDuration->currentText(), Q("Last Week"));
    };
    run.onMail = [](CScheduleReportMail& m) {
        EXPECT_EQ(m.m_pRecipients->count(), 2);
        // This report can be exported in all four formats. A chart report offers three, because
        // Csv is missing.
        EXPECT_EQ(m.m_pFormat->count(), 4);
        m.m_pSubject->setText(Q("Weekly"));
    };
    run.Run();
    EXPECT_EQ(run.result, ID_WIZFINISH);
    EXPECT_EQ(run.messages, QStringList{Q("Schedule is successfully created")});
    const QStringList lines = IniLines(home, Q("Sales"));
    // The section header and 24 keys. Every key is written even when it has no value, and the
    // positions used below depend on that.
    ASSERT_EQ(lines.size(), 25);
    const QStringList expectedStart = {
        Q("[Sales]"), Q("Server Name=EX1"), Q("Report Category=Mailbox Traffic Reports"), Q("Report Name=Daily traffic"),
        Q("Report Id=19"), Q("Report Filter FilePath=") + ReportFilterFile(Q("Sales")), Q("Schedular Exist="),
        Q("Schedular description= weekly "), Q("Email Address=a@x.com,b@y.org"), Q("Subject=Weekly"),
        Q("Report Format=Word"), Q("Is Data=TRUE"), Q("Account="), Q("Password=")};
    // The description keeps the blanks it was typed with, whereas the name and the recipients are
    // trimmed.
    EXPECT_EQ(lines.mid(0, 14), expectedStart);
    // Only the key is compared, since this test never sets a time.
    EXPECT_TRUE(lines[14].startsWith(Q("Start Time=")));
    EXPECT_EQ(lines.mid(15), (QStringList{Q("Schedular Type=Weekly"), Q("Every Time="), Q("Start Date="),
                                          Q("Weekdays=Monday, Friday"), Q("Schdualr Month Type="), Q("Month Set Day="),
                                          Q("Month Day Count="), Q("Month Weekday Name="), Q("Months="),
                                          Q("Duration=Last Week")}));
    EXPECT_TRUE(QFile::exists(ReportFilterFile(Q("Sales"))));
    // The filter is as private as the schedule beside it.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(ReportFilterFile(Q("Sales"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    CFilter back;
    // Daily traffic offers no filter pages, yet a filter file is still written and must be
    // readable, because the schedule file refers to it by path.
    EXPECT_EQ(ReadFilterFile(ReportFilterFile(Q("Sales")), back), FilterFileResult::Loaded);

    std::unique_ptr<ITask> task = OpenTask(Q("Sales"));
    ASSERT_TRUE(task);
    QString text;
    task->GetParameters(&text);
    // The task gets two quoted arguments, the switch \s and the schedule name with a backslash in
    // front. The doubled backslashes are only C++ escapes.
    EXPECT_EQ(text, Q("\"\\s\" \"\\Sales\""));
    std::unique_ptr<ITaskTrigger> trigger;
    ASSERT_EQ(task->GetTrigger(0, &trigger), S_OK);
    TASK_TRIGGER t;
    trigger->GetTrigger(&t);
    // The trigger uses the same mask as the sheet: Monday 2, ticked by default, and Friday 32.
    EXPECT_EQ(t.Type.Weekly.rgfDaysOfTheWeek, 34);
    // The account's password must not stand in the task file as plain text.
    EXPECT_FALSE(home.ReadFile(Q("Tasks/Sales.job")).contains("Pa55word"));
}

TEST(ReportWizard, TheWizardsScheduleRunsAsItsTaskSaysAndMailsTheReport)
{
    TSN_NEED_SMTP_SINK();
    TestHome home;
    InstallFakeCrontab(home);
    // Server EX1 as the set-up wizard registers it, with the organisation's directory.
    home.WriteFile(Q("add.bin"), EncodeUtf16Le(Q("[EX1]\n[Default]\nName=EX1\n")));
    // Twenty-one values, one to a line and identified by position alone. An empty string is a
    // value too, and removing one would shift all that follow.
    const QStringList settings = {Q("pdc"), Q(TSN_REPORTS_LDIF), Q("true"), Q(""), Q(""), Q("CORP"), Q("EX1"), Q("true"),
                                  Q(""), Q(""), Q("1"), Q("(embedded)"), Q("false"), Q(""), Q(""), Q("Tessarin"), Q("30"),
                                  Q("30"), Q(""), Q(""), Q("")};
    home.WriteFile(Q("EX1.bin"), EncodeUtf16Le(settings.join(QLatin1Char('\n')) + QLatin1Char('\n')));
    smtptest::TrustSink();
    // The started program is a separate process and finds its mail account in this file, so the
    // file must be complete before the run.
    ASSERT_TRUE(WriteMailSettingsFile(MailSettingsPath(), smtptest::AccountAt(Q("starttls"))));
    const QString to = smtptest::UniqueAddress(Q("boss"));

    WizardRun run;
    run.recipientsToAdd = {to};
    run.onInfo = [](CScheduleReportInfo& info) { ChooseReport(info, "Mailboxes", 0, 1); };
    // The time page is left as it opens, so the schedule takes its defaults.
    run.onMail = [](CScheduleReportMail& m) {
        m.m_pFormat->setCurrentIndex(m.m_pFormat->findText(Q("Csv")));
        m.m_pSubject->setText(Q("Mailboxes"));
    };
    run.Run();
    ASSERT_EQ(run.result, ID_WIZFINISH) << run.messages.join(Q(" | ")).toStdString();

    // Started with the task's own arguments, as the launcher starts it.
    std::unique_ptr<ITask> task = OpenTask(Q("Mailboxes"));
    ASSERT_TRUE(task);
    QString parameters;
    task->GetParameters(&parameters);
    // Uses the same home folder as the wizard, which is how the program finds the schedule, server
    // and mail settings written above.
    ProgramRun program(home.Path());
    // The arguments come from the stored task and not from the test, so a mismatch between what
    // the wizard writes and what the program understands shows up here. The schedule's log is
    // printed if the exit code is not 0.
    EXPECT_EQ(program.Run(Q(TESSARIN_BIN), SplitCommandLine(parameters)), 0)
        << home.ReadFile(Q("ScheduleLogs/Mailboxes.log")).toStdString();
    const auto arrived = smtptest::MessagesTo(to);
    ASSERT_EQ(arrived.size(), 1);
    const smtptest::Mail m = smtptest::ReadMail(arrived[0].file);
    EXPECT_EQ(m.subject, Q("Mailboxes"));
    ASSERT_EQ(m.attachments.size(), 1);
    // The attachment is named after the report, not after the schedule, which is called
    // "Mailboxes".
    EXPECT_EQ(m.attachments[0].first, Q("Users with Mailbox.csv"));
}

TEST(ReportWizard, FinishOutcomes)
{
    // All blocks share this home, so their order matters: the first expects no task or file named
    // Sales, and a later one creates them.
    TestHome home;
    InstallFakeCrontab(home);
    const auto chooseSales = [](CScheduleReportInfo& info) { ChooseReport(info, "Sales", 7, 2); };

    // No recipient: the message, and neither task nor file.
    {
        WizardRun run;
        run.onInfo = chooseSales;
        run.Run();
        EXPECT_NE(run.result, ID_WIZFINISH);
        EXPECT_EQ(run.messages, QStringList{Q("Please add Email address of receiver(s) using Add button")});
        EXPECT_FALSE(OpenTask(Q("Sales")));
        EXPECT_FALSE(QFile::exists(ReportScheduleFile(Q("Sales"))));
    }
    // A chart report offers no Csv; the chosen format and the id are stored.
    {
        WizardRun run;
        run.onInfo = [](CScheduleReportInfo& info) { ChooseReport(info, "Sizes", 7, 2); };
        run.recipientsToAdd = {Q("a@x.com")};
        run.onMail = [](CScheduleReportMail& m) {
            // One fewer than for the traffic report, as Csv is not offered for a chart.
            EXPECT_EQ(m.m_pFormat->count(), 3);
            m.m_pFormat->setCurrentText(Q("Pdf"));
        };
        run.Run();
        ASSERT_EQ(run.result, ID_WIZFINISH);
        const QStringList lines = IniLines(home, Q("Sizes"));
        EXPECT_TRUE(lines.contains(Q("Report Format=Pdf")));
        EXPECT_TRUE(lines.contains(Q("Report Id=42")));
        EXPECT_TRUE(lines.contains(Q("Report Name=Mailbox size (graph)")));
    }
    // One of the program's own schedules holds the name: No, and Yes with the account
    // cancelled, leave it whole; Yes with an account replaces it.
    {
        // Made with the program's own application path, which makes the wizard ask about replacing
        // it instead of failing.
        ASSERT_EQ(SaveTestTask(Q("Sales"), ScanTaskApplication(), Q("old")), S_OK);
        // Not a real schedule, just bytes to recognise: if either refused attempt wrote to the
        // file, the comparison would differ.
        const QByteArray before = "old schedule";
        home.WriteFile(Q("RepScheduleDir/Sales.ini"), before);
        for (const bool yes : {false, true}) {
            WizardRun again;
            again.onInfo = chooseSales;
            again.recipientsToAdd = {Q("b@x.com")};
            again.answer = yes ? IDYES : IDNO;
            // Matters only in the second pass. With No the wizard does not get as far as
            // replacing, and with Yes the cancelled account has to stop it before the old task or
            // file is touched.
            again.giveAccount = false;
            again.Run();
            EXPECT_NE(again.result, ID_WIZFINISH);
            EXPECT_EQ(again.messages.value(0), Q("Schedule with this name already exists. Do you want to continue anyway ?"));
            QString parameters;
            // Checked first because the next line uses the opened task directly and would crash on
            // a null one.
            ASSERT_TRUE(OpenTask(Q("Sales")));
            OpenTask(Q("Sales"))->GetParameters(&parameters);
            EXPECT_EQ(parameters, Q("old"));
            EXPECT_EQ(home.ReadFile(Q("RepScheduleDir/Sales.ini")), before);
        }
        WizardRun replace;
        replace.onInfo = chooseSales;
        replace.recipientsToAdd = {Q("c@x.com")};
        // Neither the answer nor the account is set here, so the run uses its defaults, which
        // agree and supply an account.
        replace.Run();
        EXPECT_EQ(replace.result, ID_WIZFINISH);
        QString parameters;
        ASSERT_TRUE(OpenTask(Q("Sales")));
        OpenTask(Q("Sales"))->GetParameters(&parameters);
        EXPECT_EQ(parameters, ReportTaskParameters(Q("Sales")));
        const QStringList lines = IniLines(home, Q("Sales"));
        ASSERT_EQ(lines.size(), 25);
        // Index 8 holds the recipients in the fixed order of keys. Only the new address may be
        // there, with nothing merged from the old file.
        EXPECT_EQ(lines[8], Q("Email Address=c@x.com"));
    }
    // Another program's task holds the name: creation fails, that task stays, no file is left.
    {
        // Its application is not the program's own, so the name is taken but may not be
        // overwritten.
        ASSERT_EQ(SaveTestTask(Q("Other"), Q("/usr/bin/true")), S_OK);
        WizardRun run;
        run.onInfo = [](CScheduleReportInfo& info) { ChooseReport(info, "Other", 7, 2); };
        run.recipientsToAdd = {Q("a@x.com")};
        run.Run();
        EXPECT_NE(run.result, ID_WIZFINISH);
        // A single message: the user is not asked about replacing a task the wizard will not
        // replace.
        EXPECT_EQ(run.messages, QStringList{Q("Schedule creation failed")});
        EXPECT_TRUE(OpenTask(Q("Other")));
        EXPECT_FALSE(QFile::exists(ReportScheduleFile(Q("Other"))));
        EXPECT_FALSE(QFile::exists(ReportFilterFile(Q("Other"))));
    }
}

TEST(ReportWizard, ANameInAnotherCaseReplacesTheScheduleWithItsFiles)
{
    TestHome home;
    InstallFakeCrontab(home);
    // The second name differs from the first only in case. The second run must still finish, with
    // the existing schedule counting as the same one.
    for (const char* name : {"Sales", "sales"}) {
        WizardRun run;
        run.onInfo = [name](CScheduleReportInfo& info) { ChooseReport(info, name, 7, 2); };
        run.recipientsToAdd = {Q("a@x.com")};
        run.Run();
        ASSERT_EQ(run.result, ID_WIZFINISH) << run.messages.join(Q("\n")).toStdString();
    }
    // One schedule: its task, its file and its filter file, all under the name last given.
    EXPECT_EQ(QDir(home.Path() + Q("Tasks")).entryList({Q("*.job")}).join(Q(" ")).toStdString(), "sales.job");
    EXPECT_EQ(QDir(home.Path() + Q("RepScheduleDir")).entryList(QDir::Files, QDir::Name).join(Q(" ")).toStdString(),
              "Filter_sales.data sales.ini");
    // The stored path has to follow the new spelling as well, or the schedule would point to a
    // filter file that is gone.
    EXPECT_TRUE(IniLines(home, Q("sales")).contains(Q("Report Filter FilePath=") + ReportFilterFile(Q("sales"))));
}

TEST(ReportWizard, AnAccountWithoutPasswordIsRefusedBeforeAnyBind)
{
    // 1326 is the Windows code for a failed logon. An LDAP server may accept a simple bind with a
    // name and an empty password as an anonymous one, so success would say nothing about the
    // account.
    EXPECT_EQ(CheckAccountCredentials(Q("dc.tolvane.test"), Q("CORP\\reports"), QString()), 1326u);
    EXPECT_EQ(CheckAccountCredentials(Q("dc.tolvane.test"), QString(), Q("x")), 1326u);
}

TEST(ReportWizard, TheAccountDialogSaysWhenAnExportCannotCheckThePassword)
{
    TestHome home;
    // An export as it usually is, without passwords, and one entry that holds one.
    const QString ldif = home.WriteFile(Q("dir.ldif"), "dn: DC=corp\nobjectClass: domainDNS\n\n"
                                                       "dn: CN=Reports,DC=corp\nobjectClass: user\nsAMAccountName: reports\n\n"
                                                       "dn: CN=Checked,DC=corp\nobjectClass: user\nsAMAccountName: checked\n"
                                                       "userPassword: right\n");
    QStringList shown;
    // The sink refers to a local list, so it must be replaced before this function returns, as its
    // last line does.
    SetMessageSink([&shown](const MessageRequest& r) {
        shown << r.text;
        return IDOK;
    });
    // A null message means that nothing may be shown. Otherwise the text is the start of the only
    // message expected.
    struct Case { const char* user; const char* password; bool accepted; const char* message; };
    const Case cases[] = {
        {"CORP\\reports", "anything", true, "The directory is the LDIF export "},
        {"checked", "right", true, nullptr},
        {"checked", "wrong", false, "Error:1326-"},
        {"nobody", "x", false, "Error:1326-"},
    };
    for (const Case& c : cases) {
        shown.clear();
        CCredentialsDlg dialog(ldif);
        // Called by hand because the dialog is never run modally here; the fields are filled
        // afterwards.
        dialog.OnInitDialog();
        dialog.m_pUserName->setText(Q(c.user));
        dialog.m_pPassword->setText(Q(c.password));
        dialog.OnOKClicked();
        EXPECT_EQ(dialog.result() == IDOK, c.accepted) << c.user;
        // Ends the test on a wrong count, which also protects the access to the first message
        // below.
        ASSERT_EQ(shown.size(), c.message ? 1 : 0) << c.user << ": " << shown.join(Q(" | ")).toStdString();
        if (c.message) {
            EXPECT_TRUE(shown[0].startsWith(Q(c.message))) << shown[0].toStdString();
        }
    }
    SetMessageSink([](const MessageRequest& r) { return UnattendedAnswer(r.style); });
}
