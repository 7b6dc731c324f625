// Scheduled runs whose settings, schedule or filter file is no such file: a link to /dev/zero,
// a pipe that nobody writes, a file of gigabytes. The program runs as the launcher starts it,
// in an address space of 1 GiB; each run ends at once with exit code 1, its log's last line
// naming the file and why, and nothing else written in the program folder.
#include "platform/win/IniFile.h"
#include "platform/win/Utf16Text.h"
#include "support/ProgramRun.h"
#include "support/QtPrinters.h"
#include "support/TestHome.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Short form for the many literals below; the bytes are taken as UTF-8.
QString Q(const char* s) { return QString::fromUtf8(s); }

// Writes the sections in the order given and makes the parent folder first. The ASSERT leaves only
// this helper, so a failed write is reported but the calling test goes on.
void WriteIni(const QString& path, const QList<QPair<QString, QList<QPair<QString, QString>>>>& sections)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    CIniFile ini(path, 0);
    for (const auto& [name, keys] : sections) {
        CIniSection* s = ini.AddSection(name);
        for (const auto& [key, value] : keys)
            s->SetKeyValue(key, value);
    }
    ASSERT_TRUE(ini.WriteIni());
}

// Every entry below the folder with its kind and size, but the schedule logs; the registry
// file's size aside, where the hidden window of a report run keeps its workspace values.
QStringList Entries(const QString& folder)
{
    QStringList out;
    // Without QDir::System the iterator would leave out pipes, which are among the entries that
    // the test plants.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(folder.size());
        if (relative.startsWith(Q("ScheduleLogs")) || relative.startsWith(Q("ScheduleScanLogs")))
            continue;
        // lstat describes the link or pipe itself. It neither follows a link to /dev/zero nor
        // opens a pipe, which could block.
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        out << QStringLiteral("%1 %2 %3").arg(relative).arg(st.st_mode, 0, 8).arg(relative == Q("Registry.ini") ? 0 : st.st_size);
    }
    // The iterator promises no order, so two listings can be compared only after sorting.
    out.sort();
    return out;
}

enum class Fault { Zero, Pipe, Huge };

} // namespace

TEST(ScheduleFiles, AFileThatIsNoSuchFileEndsTheRunAtOnceAndIsNamed)
{
    // Each row breaks one file in one way. The last text is the end of the expected log line, and
    // the filter row adds a sentence of its own.
    const struct {
        bool scan; // else a report schedule
        const char* file;
        Fault fault;
        const char* why;
    } cases[] = {
        {true, "SchScan/nightly.ini", Fault::Zero, "is not read: it is a device, not a regular file."},
        {true, "SchScan/nightly.ini", Fault::Pipe, "is not read: it is a pipe, not a regular file."},
        {true, "SchScan/nightly.ini", Fault::Huge, "is not read: it holds more than 8 MiB."},
        {true, "Registry.ini", Fault::Zero, "is not read: it is a device, not a regular file."},
        {true, "EX1.bin", Fault::Pipe, "is not read: it is a pipe, not a regular file."},
        {false, "RepScheduleDir/Weekly.ini", Fault::Zero, "is not read: it is a device, not a regular file."},
        {false, "RepScheduleDir/Weekly.ini", Fault::Huge, "is not read: it holds more than 8 MiB."},
        {false, "Registry.ini", Fault::Pipe, "is not read: it is a pipe, not a regular file."},
        {false, "add.bin", Fault::Huge, "is not read: it holds more than 8 MiB."},
        {false, "Settings/MailSettings.ini", Fault::Zero, "is not read: it is a device, not a regular file."},
        {false, "RepScheduleDir/Filter_Weekly.data", Fault::Pipe,
         "is not read: it is a pipe, not a regular file. The filter was not changed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // A new home for each row, so the broken file of one row cannot disturb the next.
        TestHome home;
        const QString folder = home.Path();
        // From here the files for both kinds of run are written intact, all speaking of server
        // EX1. Just one is then replaced, so the name in the log points to a single cause.
        WriteIni(folder + Q("Registry.ini"), {{Q("Software\\Tolvane Tessarin\\Settings"), {{Q("SmbTimeout"), Q("5")}}}});
        WriteIni(folder + Q("add.bin"), {{Q("EX1"), {}}, {Q("Default"), {{Q("Name"), Q("EX1")}}}});
        home.WriteFile(Q("EX1.bin"), EncodeUtf16Le(Q("pdc\ndc1\ntrue\n\n\nCORP\nEX1\ntrue\n\n\n1\n(embedded)\n")));
        WriteIni(folder + Q("Settings/MailSettings.ini"), {{Q("Email Settings"), {{Q("Host"), Q("127.0.0.1")}}}});
        WriteIni(folder + Q("SchScan/nightly.ini"),
                 {{Q("ScheduleInfo"), {{Q("ScanType"), Q("FULL")}, {Q("ExchangeServerName"), Q("EX1")}, {Q("DCName"), Q("dc1")}}}});
        // The section name, the file name and the later argument are all Weekly. The filter path
        // is only named here; nothing is written there except in the filter's own row.
        WriteIni(folder + Q("RepScheduleDir/Weekly.ini"),
                 {{Q("Weekly"),
                   {{Q("Server Name"), Q("EX1")}, {Q("Report Id"), Q("4")}, {Q("Report Name"), Q("Mailboxes")},
                    {Q("Report Format"), Q("Pdf")}, {Q("Email Address"), Q("admin@tolvane.test")},
                    {Q("Report Filter FilePath"), folder + Q("RepScheduleDir/Filter_Weekly.data")}}}});

        const QString path = folder + Q(c.file);
        // Linking and mkfifo both fail if the name is taken, so the intact file goes first. For
        // the filter there is nothing to remove, and the result is not checked.
        QFile::remove(path);
        const QByteArray name = QFile::encodeName(path);
        switch (c.fault) {
        case Fault::Zero:
            ASSERT_TRUE(QFile::link(Q("/dev/zero"), path));
            break;
        case Fault::Pipe:
            // Opening a pipe for reading normally waits for a writer, and this one has none.
            ASSERT_EQ(::mkfifo(name.constData(), 0600), 0);
            break;
        case Fault::Huge:
            home.WriteFile(Q(c.file), {});
            // Sets the length to 6 GiB without writing data, far above the 8 MiB limit and more
            // than the run's address space could hold. The qint64 is needed because 6 shifted by
            // 30 does not fit in a 32-bit int.
            ASSERT_EQ(::truncate(name.constData(), qint64(6) << 30), 0);
            break;
        }
        // Taken after the fault is planted, so the broken file is in both listings and any
        // difference comes from the run.
        const QStringList before = Entries(folder);

        ProgramRun run(folder);
        run.LimitAddressSpace(rlim_t(1) << 30);
        // A scan is started by one argument with a caret, a report by two with backslashes. The
        // names in them give nightly.log and Weekly.log below.
        const QStringList arguments = c.scan ? QStringList{Q("^nightly")} : QStringList{Q("\\s"), Q("\\Weekly")};
        EXPECT_EQ(run.Run(QStringLiteral(TESSARIN_BIN), arguments, 30000), 1);

        const QString log = QString::fromUtf8(home.ReadFile(c.scan ? Q("ScheduleScanLogs/nightly.log") : Q("ScheduleLogs/Weekly.log")));
        // Each line ends in a line break, so a plain split would leave an empty last part and
        // lines.last() would miss the message.
        const QStringList lines = log.split(Q("\r\n"), Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.first(), Q("Schedular started successfully."));
        EXPECT_EQ(lines.last(), Q("The file ") + path + Q(" ") + Q(c.why));
        EXPECT_EQ(Entries(folder), before);
    }
}
