/*
 * Maps work items to files in a store folder and converts them to and from JSON. WorkItemBaseName
 * and FindWorkItem settle the name, the path functions turn it into a file path, and the read and
 * write functions work on that path. Item and run state live in separate files, so recording a run
 * leaves the item's file alone. The path functions join strings without checks: the folder must
 * end with a slash and the name must already be vetted. NextItemRunTime then combines the triggers
 * of an item that was read.
 */
#include "platform/tasks/WorkItemStore.h"

#include "platform/win/ModuleFolder.h"
#include "platform/win/SmallFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The trigger's fields by name, so that the file reads as the record does.
struct TriggerField
{
    const char* name;
    DWORD (*get)(const TASK_TRIGGER&);
    void (*set)(TASK_TRIGGER&, DWORD);
};

#define TSN_FIELD(name, member, type)                                                                  \
    {name, [](const TASK_TRIGGER& t) { return static_cast<DWORD>(t.member); },                         \
     [](TASK_TRIGGER& t, DWORD v) { t.member = static_cast<type>(v); }}

// Reading and writing both walk this table, so one row covers a field in both directions, and a
// field without a row would come back as its default. The names are the keys in saved files: after
// renaming one, existing files read as 0 there.
const TriggerField kTriggerFields[] = {
    TSN_FIELD("cbTriggerSize", cbTriggerSize, WORD),
    TSN_FIELD("Reserved1", Reserved1, WORD),
    TSN_FIELD("wBeginYear", wBeginYear, WORD),
    TSN_FIELD("wBeginMonth", wBeginMonth, WORD),
    TSN_FIELD("wBeginDay", wBeginDay, WORD),
    TSN_FIELD("wEndYear", wEndYear, WORD),
    TSN_FIELD("wEndMonth", wEndMonth, WORD),
    TSN_FIELD("wEndDay", wEndDay, WORD),
    TSN_FIELD("wStartHour", wStartHour, WORD),
    TSN_FIELD("wStartMinute", wStartMinute, WORD),
    TSN_FIELD("MinutesDuration", MinutesDuration, DWORD),
    TSN_FIELD("MinutesInterval", MinutesInterval, DWORD),
    TSN_FIELD("rgFlags", rgFlags, DWORD),
    TSN_FIELD("TriggerType", TriggerType, TASK_TRIGGER_TYPE),
    TSN_FIELD("Daily.DaysInterval", Type.Daily.DaysInterval, WORD),
    TSN_FIELD("Weekly.WeeksInterval", Type.Weekly.WeeksInterval, WORD),
    TSN_FIELD("Weekly.rgfDaysOfTheWeek", Type.Weekly.rgfDaysOfTheWeek, WORD),
    TSN_FIELD("MonthlyDate.rgfDays", Type.MonthlyDate.rgfDays, DWORD),
    TSN_FIELD("MonthlyDate.rgfMonths", Type.MonthlyDate.rgfMonths, WORD),
    TSN_FIELD("MonthlyDOW.wWhichWeek", Type.MonthlyDOW.wWhichWeek, WORD),
    TSN_FIELD("MonthlyDOW.rgfDaysOfTheWeek", Type.MonthlyDOW.rgfDaysOfTheWeek, WORD),
    TSN_FIELD("MonthlyDOW.rgfMonths", Type.MonthlyDOW.rgfMonths, WORD),
    TSN_FIELD("Reserved2", Reserved2, WORD),
    TSN_FIELD("wRandomMinutesInterval", wRandomMinutesInterval, WORD),
};
#undef TSN_FIELD

QJsonObject TriggerToJson(const TASK_TRIGGER& t)
{
    QJsonObject o;
    for (const TriggerField& f : kTriggerFields)
        o.insert(QLatin1String(f.name), static_cast<qint64>(f.get(t)));
    return o;
}

TASK_TRIGGER TriggerFromJson(const QJsonObject& o)
{
    TASK_TRIGGER t;
    // A missing or non-numeric key gives 0. An empty object therefore yields a record of size 0,
    // which IsValidTrigger refuses.
    for (const TriggerField& f : kTriggerFields)
        f.set(t, static_cast<DWORD>(o.value(QLatin1String(f.name)).toInteger()));
    return t;
}

// `out` is assigned only after the file was read, parsed and found to hold an object, so a failed
// call leaves it as it was.
bool ReadJson(const QString& path, QJsonObject& out)
{
    QByteArray bytes;
    if (ReadSmallFile(path, bytes) != SmallFileRead::Read)
        return false;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    out = doc.object();
    return true;
}

bool WriteJson(const QString& path, const QJsonObject& o)
{
    return WritePrivateFile(path, QJsonDocument(o).toJson());
}

} // namespace

QString WorkItemExtension()
{
    return QStringLiteral(".job");
}

QString WorkItemBaseName(const QString& name)
{
    QString base = name;
    // The extension goes first, so that the checks below see the bare name: ".job" leaves nothing
    // and is refused. Only one is removed, so "a.job.job" gives "a.job".
    if (base.endsWith(WorkItemExtension(), Qt::CaseInsensitive))
        base.chop(WorkItemExtension().size());
    if (base.isEmpty() || base.startsWith(QLatin1Char('.')) || base.contains(QLatin1Char('/')))
        return {};
    for (const QChar c : base)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return {};
    return base;
}

QString WorkItemPath(const QString& storeFolder, const QString& baseName)
{
    return storeFolder + baseName + WorkItemExtension();
}

QString WorkItemStatePath(const QString& storeFolder, const QString& baseName)
{
    return storeFolder + baseName + QStringLiteral(".state");
}

QString WorkItemExitPath(const QString& storeFolder, const QString& baseName)
{
    return storeFolder + baseName + QStringLiteral(".exit");
}

QStringList ListWorkItems(const QString& storeFolder)
{
    QStringList names = QDir(storeFolder).entryList({QStringLiteral("*") + WorkItemExtension()}, QDir::Files);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const QString& n) { return WorkItemBaseName(n).isEmpty(); }),
                names.end());
    // Names that differ only in case tie in the first comparison; the second gives them a fixed
    // order, "A.job" before "a.job".
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

QString FindWorkItem(const QString& storeFolder, const QString& baseName)
{
    if (baseName.isEmpty())
        return {};
    // The exact spelling wins when files differ only in case. Otherwise the file's own spelling is
    // returned, because a path built from the caller's would miss it on a case-sensitive file
    // system.
    const QString exact = baseName + WorkItemExtension();
    if (QFileInfo(storeFolder + exact).isFile())
        return baseName;
    // Only "<name>.job" files are items: the extension's own case counts.
    for (const QString& file : EntriesNamedAlike(storeFolder, exact))
        if (file.endsWith(WorkItemExtension()) && QFileInfo(storeFolder + file).isFile())
            return WorkItemBaseName(file);
    return {};
}

// A failed read leaves `item` untouched. After a good one, absent keys have become empty strings
// or 0. Triggers are not validated here; NextTriggerTime and FiresAtLogon do that when they
// evaluate them.
bool ReadWorkItem(const QString& path, WorkItemData& item)
{
    QJsonObject o;
    if (!ReadJson(path, o))
        return false;
    item.strApplication = o.value(QLatin1String("Application")).toString();
    item.strParameters = o.value(QLatin1String("Parameters")).toString();
    item.strWorkingDirectory = o.value(QLatin1String("WorkingDirectory")).toString();
    item.strComment = o.value(QLatin1String("Comment")).toString();
    item.strCreator = o.value(QLatin1String("Creator")).toString();
    item.strAccountName = o.value(QLatin1String("AccountName")).toString();
    item.dwFlags = static_cast<DWORD>(o.value(QLatin1String("Flags")).toInteger());
    item.triggers.clear();
    for (const QJsonValue& v : o.value(QLatin1String("Triggers")).toArray())
        item.triggers.append(TriggerFromJson(v.toObject()));
    return true;
}

bool WriteWorkItem(const QString& path, const WorkItemData& item)
{
    QJsonObject o;
    o.insert(QLatin1String("Application"), item.strApplication);
    o.insert(QLatin1String("Parameters"), item.strParameters);
    o.insert(QLatin1String("WorkingDirectory"), item.strWorkingDirectory);
    o.insert(QLatin1String("Comment"), item.strComment);
    o.insert(QLatin1String("Creator"), item.strCreator);
    o.insert(QLatin1String("AccountName"), item.strAccountName);
    o.insert(QLatin1String("Flags"), static_cast<qint64>(item.dwFlags));
    QJsonArray triggers;
    for (const TASK_TRIGGER& t : item.triggers)
        triggers.append(TriggerToJson(t));
    o.insert(QLatin1String("Triggers"), triggers);
    return WriteJson(path, o);
}

// A file that cannot be read gives the default state, the same as for an item that never ran, so
// callers cannot tell the two apart.
WorkItemState ReadWorkItemState(const QString& path)
{
    WorkItemState state;
    QJsonObject o;
    if (!ReadJson(path, o))
        return state;
    state.lastRun = QDateTime::fromString(o.value(QLatin1String("LastRun")).toString(), Qt::ISODate);
    state.process.pid = o.value(QLatin1String("Pid")).toInteger();
    // Kept as text because an unsigned 64-bit value need not fit the signed integers that
    // QJsonValue holds.
    state.process.startTime = o.value(QLatin1String("PidStartTime")).toString().toULongLong();
    return state;
}

bool WriteWorkItemState(const QString& path, const WorkItemState& state)
{
    QJsonObject o;
    // Stored in UTC, so a later change of the system's zone does not shift the moment; ISODate
    // keeps whole seconds only. An item that never ran gets no key, which reads back as an invalid
    // time.
    if (state.lastRun.isValid())
        o.insert(QLatin1String("LastRun"), state.lastRun.toUTC().toString(Qt::ISODate));
    o.insert(QLatin1String("Pid"), state.process.pid);
    o.insert(QLatin1String("PidStartTime"), QString::number(state.process.startTime));
    return WriteJson(path, o);
}

QString WhyNotPrivateToUser(const QString& what, const QString& path)
{
    const QString named = what + QLatin1Char(' ') + path;
    struct stat st {};
    // lstat looks at the entry itself; stat would follow a link, and the test for links below
    // could not succeed. A failure to examine the entry is a reason too, so the answer is empty
    // only when all the checks have passed.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("%1 cannot be examined: %2").arg(named, qt_error_string(errno));
    // A link is anyone's to follow: what it leads to is not this user's to vouch for.
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("%1 is a symbolic link").arg(named);
    if (st.st_uid != ::geteuid()) {
        QString owner = QStringLiteral("user %1").arg(st.st_uid);
        struct passwd entry {};
        struct passwd* found = nullptr;
        char buffer[1024];
        if (::getpwuid_r(st.st_uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
            owner += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(found->pw_name));
        // One arg call fills both places in a single pass; chained calls would take a "%2" within
        // the path for a placeholder.
        return QStringLiteral("%1 belongs to %2, not to the user the launcher runs as").arg(named, owner);
    }
    // Only the write bits matter: mode 0644 passes, 0664 names the group and 0666 names both.
    const bool group = (st.st_mode & S_IWGRP) != 0;
    const bool others = (st.st_mode & S_IWOTH) != 0;
    if (group || others)
        return QStringLiteral("%1 can be written by %2").arg(
            named, group && others ? QStringLiteral("its group and every other user")
                   : group         ? QStringLiteral("its group")
                                   : QStringLiteral("every other user"));
    return {};
}

// Looks at the kind alone, so a disabled or invalid logon trigger counts too; FiresAtLogon judges
// whether one fires on a given day.
bool HasLogonTrigger(const WorkItemData& item)
{
    for (const TASK_TRIGGER& t : item.triggers)
        if (t.TriggerType == TASK_EVENT_TRIGGER_AT_LOGON)
            return true;
    return false;
}

std::optional<QDateTime> NextItemRunTime(const WorkItemData& item, const QDateTime& after)
{
    if (item.dwFlags & TASK_FLAG_DISABLED)
        return std::nullopt;
    std::optional<QDateTime> best;
    // Triggers with no next time, logon triggers among them, are passed over and the earliest of
    // the rest wins. Since NextTriggerTime looks strictly after the moment, passing a result back
    // in as `after` gives the start that follows it.
    for (const TASK_TRIGGER& t : item.triggers) {
        const auto next = NextTriggerTime(t, after);
        if (next && (!best || *next < *best))
            best = next;
    }
    return best;
}
