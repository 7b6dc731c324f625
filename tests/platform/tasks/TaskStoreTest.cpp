// The work-item store: items saved, found, listed and removed with Task Scheduler's result
// codes, the crontab line, and the status and times of an item.
#include "platform/tasks/Crontab.h"
#include "platform/tasks/TaskScheduler.h"
#include "platform/win/Registry.h"
#include "support/FakeCrontab.h"
#include "support/TaskFixture.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The mask drops the file type and leaves the permission bits. The struct starts zeroed, so a path
// that cannot be read gives 0, which equals neither 0700 nor 0600, and the caller's check fails.
int Mode(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

TASK_TRIGGER DailyAt(const QDateTime& start)
{
    return DailyTrigger(start.date(), start.time());
}

// Each test gets its own fixture. `home` is declared before `scheduler`, so it is destroyed after
// it and outlives the store object.
class TaskStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallFakeCrontab(home);
        ASSERT_EQ(CoCreateTaskScheduler(&scheduler), S_OK);
    }
    // Saves an item with one trigger; the result of Save.
    HRESULT Create(const QString& name, const QString& application, const TASK_TRIGGER& trigger,
                   const char16_t* password = u"")
    {
        std::unique_ptr<ITask> task;
        HRESULT hr = scheduler->NewWorkItem(name, &task);
        // A refused name leaves no item to fill in, so the code from NewWorkItem goes straight
        // back to the caller.
        if (FAILED(hr))
            return hr;
        task->SetApplicationName(application);
        // The item's name travels in its own parameters, quoted and after a caret: "Nightly" is
        // stored as "^Nightly" with the double quotes included.
        task->SetParameters(QStringLiteral("\"^") + name + QStringLiteral("\""));
        task->SetAccountInformation(u"CORP\\svc", password);
        WORD index = 0;
        std::unique_ptr<ITaskTrigger> t;
        task->CreateTrigger(&index, &t);
        // The trigger is checked when it is set. A refused one ends here, before Save, so neither
        // the store nor the crontab is touched.
        if (FAILED(hr = t->SetTrigger(&trigger)))
            return hr;
        return task->Save();
    }
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns one. The name goes into the message, since several tests open items in
    // a row.
    std::unique_ptr<ITask> Open(const QString& name)
    {
        std::unique_ptr<ITask> task;
        EXPECT_EQ(scheduler->Activate(name, &task), S_OK) << name.toStdString();
        return task;
    }
    // Next adds to the list it is given instead of replacing it, so fetching one name at a time
    // into the same list collects them all. The loop body stays empty, and the first result other
    // than S_OK ends it.
    QStringList Names()
    {
        std::unique_ptr<IEnumWorkItems> items;
        EXPECT_EQ(scheduler->Enum(&items), S_OK);
        QStringList names;
        DWORD fetched = 0;
        while (items->Next(1, &names, &fetched) == S_OK) {
        }
        return names;
    }

    TestHome home;
    std::unique_ptr<ITaskScheduler> scheduler;
    // Read once per fixture, so repeated calls of DailyAt(tomorrow) within a test give equal
    // triggers and a stored one can be compared with a newly built one.
    const QDateTime tomorrow = QDateTime::currentDateTime().addDays(1);
};

} // namespace

TEST_F(TaskStore, SavedItemsAreFoundListedAndRemovedByName)
{
    ASSERT_EQ(Create("Nightly", "/opt/t/tessarin", DailyAt(tomorrow), u"s3cret-Pa55"), S_OK);
    ASSERT_EQ(Create("Sales", "\"/opt/t/tessarin\"", DailyAt(tomorrow)), S_OK);
    // The names come back with the ".job" extension although they were given without it.
    EXPECT_EQ(Names(), (QStringList{"Nightly.job", "Sales.job"}));

    std::unique_ptr<ITask> task = Open("nightly.job"); // any case, with or without extension
    QString text;
    task->GetApplicationName(&text);
    EXPECT_EQ(text, "/opt/t/tessarin");
    task->GetParameters(&text);
    EXPECT_EQ(text, "\"^Nightly\"");
    task->GetAccountInformation(&text);
    EXPECT_EQ(text, "CORP\\svc");
    task->GetCreator(&text);
    EXPECT_FALSE(text.isEmpty());
    std::unique_ptr<ITaskTrigger> trigger;
    ASSERT_EQ(task->GetTrigger(0, &trigger), S_OK);
    TASK_TRIGGER stored;
    trigger->GetTrigger(&stored);
    EXPECT_EQ(stored, DailyAt(tomorrow));

    // The password is nowhere; the store is closed to others.
    const QString store = home.Path() + "Tasks";
    EXPECT_FALSE(home.ReadFile("Tasks/Nightly.job").contains("s3cret"));
    EXPECT_EQ(Mode(store), 0700);
    EXPECT_EQ(Mode(store + "/Nightly.job"), 0600);

    // Names are taken whatever program the item runs, in any case; missing names are missing.
    std::unique_ptr<ITask> none;
    // The literals have their top bit set and so are unsigned in C++. The cast gives them the
    // signed type of the results they are compared with.
    EXPECT_EQ(scheduler->NewWorkItem("SALES", &none), static_cast<HRESULT>(0x80070050));
    EXPECT_EQ(scheduler->Activate("Weekly", &none), static_cast<HRESULT>(0x80070002));
    EXPECT_EQ(scheduler->Delete("Weekly"), static_cast<HRESULT>(0x80070002));
    // A name becomes a file name in the Tasks folder, so these must be refused before an item
    // exists: the empty name, one with a path separator, one that starts with a dot, and one with
    // a control character.
    for (const char* bad : {"", "a/b", ".hidden", "tab\there"})
        EXPECT_EQ(scheduler->NewWorkItem(bad, &none), E_INVALIDARG) << bad;

    EXPECT_EQ(scheduler->Delete("sales"), S_OK);
    EXPECT_EQ(Names(), QStringList{"Nightly.job"});
}

TEST_F(TaskStore, EnumerationIsASnapshotFetchedInBatches)
{
    // Seven items against batches of five give one full batch, a short one of two, and an empty
    // one.
    for (int i = 1; i <= 7; ++i)
        ASSERT_EQ(Create(QStringLiteral("T%1").arg(i), "/bin/true", DailyAt(tomorrow)), S_OK);
    std::unique_ptr<IEnumWorkItems> items;
    ASSERT_EQ(scheduler->Enum(&items), S_OK);
    QStringList first, second, third;
    DWORD fetched = 0;
    EXPECT_EQ(items->Next(5, &first, &fetched), S_OK);
    EXPECT_EQ(fetched, 5u);
    // The names already fetched are deleted between batches. An enumerator that kept only a
    // position in the live store would now look for the sixth of two remaining items and miss T6
    // and T7.
    for (const QString& name : first)
        scheduler->Delete(name);
    // S_FALSE means fewer names than asked for, not none: this call still delivers two. A caller
    // has to use what was fetched before it stops.
    EXPECT_EQ(items->Next(5, &second, &fetched), S_FALSE);
    EXPECT_EQ(second, (QStringList{"T6.job", "T7.job"}));
    EXPECT_EQ(items->Next(5, &third, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
}

TEST_F(TaskStore, SavingInstallsOneCrontabLineThatNamesNoTask)
{
    // The existing table ends without a newline. The new line must still start on its own row, or
    // it would become part of the backup command.
    home.WriteFile("crontab.txt", "MAILTO=admin\n0 3 * * * /usr/bin/backup");
    // The name holds a command substitution, backquotes and a percent sign, which a shell or cron
    // would act on if the name reached the crontab line.
    ASSERT_EQ(Create("$(touch pwned) `id` 100%", "/bin/true", DailyAt(tomorrow)), S_OK);
    ASSERT_EQ(Create("Second", "/bin/true", DailyAt(tomorrow)), S_OK);
    const QStringList lines = FakeCrontabLines(home);
    // Two saved items add one line to the two that were there. This is an ASSERT because the
    // checks below index into the list.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.at(0), "MAILTO=admin");
    EXPECT_EQ(lines.at(1), "0 3 * * * /usr/bin/backup");
    EXPECT_TRUE(lines.at(2).startsWith("* * * * * '")) << lines.at(2).toStdString();
    EXPECT_TRUE(lines.at(2).contains("tessarin-launcher' '")) << lines.at(2).toStdString();
    EXPECT_FALSE(lines.at(2).contains("pwned"));
}

TEST_F(TaskStore, TheCrontabLineLivesAsLongAsTheStoreHoldsATask)
{
    // Left by earlier installations: this folder's line naming a launcher that was moved, and
    // another folder's line whose launcher is gone.
    const QString moved = home.WriteFile("old/tessarin-launcher", "");
    home.WriteFile("crontab.txt", ("MAILTO=admin\n" + LauncherCronLine(moved, home.Path()) + "\n" +
                                   LauncherCronLine("/gone/tessarin-launcher", "/srv/gone/") + "\n")
                                      .toUtf8());
    const QString ours = LauncherCronLine(LauncherPath(), home.Path());
    ASSERT_EQ(Create("First", "/bin/true", DailyAt(tomorrow)), S_OK);
    ASSERT_EQ(Create("Second", "/bin/true", DailyAt(tomorrow)), S_OK);
    // The first save replaced this folder's old line, although a file still exists at the path it
    // names, and dropped the line whose launcher is gone. The second save added nothing, and the
    // unrelated MAILTO line stayed.
    EXPECT_EQ(FakeCrontabLines(home), (QStringList{"MAILTO=admin", ours}));

    // A second program folder adds its own line, and keeps it when the first one's goes.
    const QString second = home.Path() + "second/";
    std::unique_ptr<ITaskScheduler> other;
    ASSERT_EQ(CoCreateTaskScheduler(second, &other), S_OK);
    // This item lands in the same store as the first two, since the loop below deletes it through
    // `scheduler`.
    ASSERT_EQ(SaveTestTask("Third", "/bin/true", QString(), nullptr), S_OK);
    {
        std::unique_ptr<ITask> task;
        // No application and no trigger are set: a bare item is enough for its folder to need a
        // line.
        ASSERT_EQ(other->NewWorkItem("Elsewhere", &task), S_OK);
        ASSERT_EQ(task->Save(), S_OK);
    }
    const QString theirs = LauncherCronLine(LauncherPath(), second);
    EXPECT_EQ(FakeCrontabLines(home), (QStringList{"MAILTO=admin", ours, theirs}));

    // The line is checked before each deletion, so it has to survive the removal of "First" and
    // "Second" and may go only with "Third". The other folder still holds "Elsewhere", so its line
    // remains.
    for (const char* name : {"First", "Second", "Third"}) {
        EXPECT_TRUE(FakeCrontabLines(home).contains(ours)) << name;
        ASSERT_EQ(scheduler->Delete(name), S_OK);
    }
    EXPECT_EQ(FakeCrontabLines(home), (QStringList{"MAILTO=admin", theirs}));
}

// A user without a table is told so in the user's language; the first task still gets its line.
TEST_F(TaskStore, TheFirstTaskOfAUserWithoutATableSavesInAnyLanguage)
{
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"};
    // The flag is kept beside the value because qgetenv returns an empty array both for an unset
    // variable and for an empty one, and the two must be restored differently.
    QList<QPair<QByteArray, bool>> saved;
    for (const char* name : names)
        saved.append({qgetenv(name), qEnvironmentVariableIsSet(name)});
    // LC_ALL takes precedence over LC_MESSAGES, and both over LANG, so they have to be removed
    // before the German setting can take effect.
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    qputenv("LANG", "de_DE.UTF-8");
    qputenv("LANGUAGE", "de");
    // The result is only stored here and checked after the loop, so the environment is restored
    // before an expectation can fail. Later tests in the same process would otherwise inherit the
    // German locale.
    const HRESULT result = Create("Nightly", "/bin/true", DailyAt(tomorrow));
    for (int i = 0; i < saved.size(); ++i)
        if (saved[i].second)
            qputenv(names[i], saved[i].first);
        else
            qunsetenv(names[i]);
    EXPECT_EQ(result, S_OK);
    EXPECT_EQ(FakeCrontabLines(home), QStringList{LauncherCronLine(LauncherPath(), home.Path())});
}

TEST_F(TaskStore, NoItemIsSavedWhenTheCrontabCannotBeWritten)
{
    WriteRegistryString(SettingsRegistryKey(), "TaskCrontabCommand", home.Path() + "no-such-crontab");
    EXPECT_EQ(Create("Nightly", "/bin/true", DailyAt(tomorrow)), SCHED_E_SERVICE_NOT_RUNNING);
    // A failed crontab write must leave no item behind, or the list would show a task that nothing
    // ever starts.
    EXPECT_TRUE(Names().isEmpty());
}

TEST_F(TaskStore, StatusAndTimesFollowTheTriggers)
{
    // Only the type is changed, and the start fields filled in by DailyAt stay. With a single
    // start three days ago, this trigger has no run left.
    TASK_TRIGGER past = DailyAt(QDateTime::currentDateTime().addDays(-3));
    past.TriggerType = TASK_TIME_TRIGGER_ONCE;
    TASK_TRIGGER logon = DailyAt(tomorrow);
    logon.TriggerType = TASK_EVENT_TRIGGER_AT_LOGON;
    ASSERT_EQ(Create("Ahead", "/bin/true", DailyAt(tomorrow)), S_OK);
    ASSERT_EQ(Create("Passed", "/bin/true", past), S_OK);
    ASSERT_EQ(Create("Logon", "/bin/true", logon), S_OK);
    ASSERT_EQ(Create("Off", "/bin/true", DailyAt(tomorrow)), S_OK);
    {
        // Create has no argument for flags, so the item is reopened, changed and saved again under
        // its existing name.
        std::unique_ptr<ITask> off = Open("Off");
        off->SetFlags(TASK_FLAG_DISABLED);
        ASSERT_EQ(off->Save(), S_OK);
    }
    // Status and next run are separate answers. "Logon" can still run, so its status is the same
    // as that of "Ahead", but it has no time to report. The SCHED_S codes are success codes, so a
    // caller must compare with S_OK before using the time.
    const struct {
        const char* name;
        HRESULT status;
        HRESULT next;
    } rows[] = {
        {"Ahead", SCHED_S_TASK_HAS_NOT_RUN, S_OK},
        {"Passed", SCHED_S_TASK_NOT_SCHEDULED, SCHED_S_TASK_NO_MORE_RUNS},
        {"Logon", SCHED_S_TASK_HAS_NOT_RUN, SCHED_S_EVENT_TRIGGER},
        {"Off", SCHED_S_TASK_DISABLED, SCHED_S_TASK_DISABLED},
    };
    for (const auto& row : rows) {
        std::unique_ptr<ITask> task = Open(row.name);
        HRESULT status = 0;
        ASSERT_EQ(task->GetStatus(&status), S_OK);
        EXPECT_EQ(status, row.status) << row.name;
        SYSTEMTIME st;
        EXPECT_EQ(task->GetNextRunTime(&st), row.next) << row.name;
        // This holds for "Passed" too: a start time that has gone by does not count as a run.
        EXPECT_EQ(task->GetMostRecentRunTime(&st), SCHED_S_TASK_HAS_NOT_RUN) << row.name;
    }
    SYSTEMTIME next;
    Open("Ahead")->GetNextRunTime(&next);
    // Seconds are left out of the comparison because a trigger stores its start only to the
    // minute.
    EXPECT_EQ(next.wDay, tomorrow.date().day());
    EXPECT_EQ(next.wHour, tomorrow.time().hour());
    EXPECT_EQ(next.wMinute, tomorrow.time().minute());
}

TEST_F(TaskStore, OverlongAccountsAndBadTriggersAreRefused)
{
    std::unique_ptr<ITask> task;
    ASSERT_EQ(scheduler->NewWorkItem("Nightly", &task), S_OK);
    // Each refused call breaks one limit only. Accounts may have 512 characters and passwords 255,
    // so 513 and 256 fail, while the last call passes with both at their maximum.
    const std::u16string longName(513, u'a');
    const std::u16string longPassword(256, u'p');
    EXPECT_EQ(task->SetAccountInformation(longName.c_str(), u""), E_INVALIDARG);
    EXPECT_EQ(task->SetAccountInformation(u"svc", longPassword.c_str()), E_INVALIDARG);
    EXPECT_EQ(task->SetAccountInformation(std::u16string(512, u'a').c_str(), std::u16string(255, u'p').c_str()), S_OK);
    TASK_TRIGGER bad = DailyAt(tomorrow);
    // The trigger is valid apart from this field, so the refusal can only come from an interval of
    // zero days.
    bad.Type.Daily.DaysInterval = 0;
    WORD index = 0;
    std::unique_ptr<ITaskTrigger> trigger;
    ASSERT_EQ(task->CreateTrigger(&index, &trigger), S_OK);
    EXPECT_EQ(trigger->SetTrigger(&bad), E_INVALIDARG);
}
