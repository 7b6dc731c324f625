// Shares that no one mounted, reached over SMB: the test servers' smbd with the shares C$ and
// D$, the Exchange account and an account the shares refuse (tests/servers/smbd.server.sh).
#include "platform/directory/RemoteRegistry.h"
#include "platform/iislog/LogText.h"
#include "platform/win/ErrorText.h"
#include "platform/win/HostAliases.h"
#include "platform/win/Registry.h"
#include "platform/win/ServerPaths.h"
#include "platform/win/SmbShare.h"
#include "support/ServerSkip.h"
#include "support/SmbShareLock.h"
#include "support/TestHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

QString Env(const char* name) { return qEnvironmentVariable(name); }

class SmbShares : public ::testing::Test
{
protected:
    // Runs before each test. The settings tell the SMB code where to connect, and the files are
    // written straight to the server's disk: what lies under d/ in TSN_SMB_ROOT is reached as the
    // share D$. The files are truncated and rewritten, so a test can rely on their sizes and
    // lines.
    void SetUp() override
    {
        if (Env("TSN_SMB_PORT").isEmpty())
            TSN_SKIP_WITHOUT_SERVER("TSN_SMB_PORT is not set: run the tests with tests/servers/with-servers.sh");
        WriteRegistryInt(SettingsRegistryKey(), "SmbPort", Env("TSN_SMB_PORT").toInt());
        WriteRegistryInt(SettingsRegistryKey(), "SmbTimeout", 5);
        // The alias sends the name EXCH1 to this machine, so the UNC paths below need no such host
        // on the network.
        WriteRegistryString(HostAliasesRegistryKey(), "EXCH1", "127.0.0.1");
        const QString d = Env("TSN_SMB_ROOT") + "/d/";
        QDir().mkpath(d + "mdb");
        QDir().mkpath(d + "logs");
        Write(d + "mdb/priv1.edb", QByteArray(4096, 'e'));
        Write(d + "logs/b.log", "line 1\r\nline 2\r\n");
        Write(d + "logs/a.log", "x\n");
    }
    // A failed ASSERT leaves only this function, not SetUp. The file is closed on return, so its
    // bytes are on disk before the server is asked for them.
    static void Write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static ShareAccount Admin() { return {Env("TSN_SMB_USER"), Env("TSN_SMB_DOMAIN"), Env("TSN_SMB_PASSWORD")}; }
    // Names the domain inside the user field and leaves the domain field empty, where Admin fills
    // both, so the two spellings of an account are tried.
    static ShareAccount Outsider()
    {
        return {Env("TSN_SMB_DOMAIN") + "\\" + Env("TSN_SMB_OUTSIDER"), QString(), Env("TSN_SMB_OUTSIDER_PASSWORD")};
    }
    static QString Text(DWORD code)
    {
        QString text;
        return FormatSystemError(text, code).trimmed();
    }

    // Members are built in this order and destroyed in reverse, so the lock is released before the
    // home goes.
    TestHome home;
    SmbShareLock shareLock;
};

} // namespace

TEST_F(SmbShares, FindsFilesAsTheAccountAndSaysWhyNot)
{
    ShareAccount wrongPassword = Admin();
    // An added letter makes the password wrong whatever the real one is.
    wrongPassword.password += "x";
    struct Case { const char* path; ShareAccount account; DWORD code; };
    // One file gives different codes depending on who asks: 5 when the account logs on but the
    // share refuses it, 1326 when the logon itself fails. The other codes tell which part of the
    // path is missing: 2 the file, 3 its folder, 67 the share, 53 the host.
    const Case cases[] = {
        {"\\\\EXCH1\\D$\\mdb\\priv1.edb", Admin(), 0},
        {"//exch1/D$/mdb/priv1.edb", Admin(), 0},
        {"\\\\EXCH1\\D$\\mdb\\gone.edb", Admin(), 2},
        {"\\\\EXCH1\\D$\\gone\\priv1.edb", Admin(), 3},
        {"\\\\EXCH1\\D$\\mdb\\priv1.edb", Outsider(), 5},
        {"\\\\EXCH1\\D$\\mdb\\priv1.edb", wrongPassword, 1326},
        {"\\\\EXCH1\\F$\\mdb\\priv1.edb", Admin(), 67},
        {"\\\\NOSUCHHOST.invalid\\D$\\mdb\\priv1.edb", Admin(), 53},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ShareEntry entry;
        const DWORD code = StatShareEntry(c.path, c.account, &entry);
        EXPECT_EQ(code, c.code) << Text(code).toStdString();
        if (c.code == 0) {
            EXPECT_FALSE(entry.isFolder);
            EXPECT_EQ(entry.size, 4096);
        }
    }
    EXPECT_EQ(Text(5), "Error:5-Access is denied.");
    EXPECT_EQ(Text(1326), "Error:1326-The user name or password is incorrect.");

    // A drive path of the server is its administrative share; a mounted share is read below
    // the shares root, whatever the server holds.
    ShareEntry entry;
    EXPECT_EQ(StatServerPath("D:\\mdb\\priv1.edb", "EXCH1", Admin(), &entry), 0u);
    EXPECT_EQ(entry.size, 4096);
    // The size tells which copy was read: the server's file has 4096 bytes, this one the 7 of
    // "mounted". The server's size must be checked first, because from here on the mount answers.
    home.WriteFile("Shares/EXCH1/D$/mdb/priv1.edb", "mounted");
    EXPECT_EQ(StatServerPath("D:\\mdb\\priv1.edb", "EXCH1", Admin(), &entry), 0u);
    EXPECT_EQ(entry.size, 7);
    EXPECT_EQ(StatServerPath("\\\\EXCH1\\D$\\mdb\\other.edb", "EXCH1", Admin(), &entry), 2u);
}

TEST_F(SmbShares, ConnectsListsAndReads)
{
    EXPECT_EQ(ConnectShare("\\\\EXCH1", Admin()), 0u);
    // The wizard's temporary connection: the mount when there is one, else a logon.
    EXPECT_EQ(AddTemporaryConnection("\\\\EXCH1", Admin()), 0u);
    // This must come before registry.ini is written. The same wrong password gives 1326 now and 0
    // afterwards, when the mount is taken and no logon is made.
    EXPECT_EQ(AddTemporaryConnection("\\\\EXCH1", {Admin().user, Admin().domain, "nope"}), 1326u);
    home.WriteFile("Shares/EXCH1/registry.ini", "");
    EXPECT_EQ(AddTemporaryConnection("\\\\EXCH1", {Admin().user, Admin().domain, "nope"}), 0u);
    EXPECT_EQ(ConnectShare("\\\\EXCH1\\D$", Outsider()), 5u);
    ShareAccount wrongPassword = Admin();
    wrongPassword.password = "nope";
    // The mount made above does not help here: ConnectShare still logs on, so the wrong password
    // is refused.
    EXPECT_EQ(ConnectShare("\\\\EXCH1", wrongPassword), 1326u);

    QStringList files, others;
    ASSERT_EQ(ListShareFolder("\\\\EXCH1\\D$\\logs", Admin(), &files, &others), 0u);
    // Sorted because the order in which the folder is listed is not part of what is checked.
    files.sort();
    EXPECT_EQ(files, (QStringList{"a.log", "b.log"}));
    EXPECT_TRUE(others.isEmpty());
    EXPECT_EQ(ListShareFolder("\\\\EXCH1\\D$\\logs", Outsider(), &files, &others), 5u);

    CLogLineReader reader;
    ASSERT_TRUE(reader.OpenShare("\\\\EXCH1\\D$\\logs\\b.log", Admin())) << reader.ErrorText().toStdString();
    QByteArray line;
    QList<QByteArray> lines;
    while (reader.ReadLine(line))
        lines << line;
    // The file ends in a line break, yet gives two lines and no empty third one, and the carriage
    // returns are gone.
    EXPECT_EQ(lines, (QList<QByteArray>{"line 1", "line 2"}));
    EXPECT_FALSE(reader.HasError());
    // The reader that has just read to the end is opened again, so the error must be that of the
    // new attempt.
    EXPECT_FALSE(reader.OpenShare("\\\\EXCH1\\D$\\logs\\b.log", Outsider()));
    EXPECT_EQ(reader.ErrorText(), "Error:5-Access is denied.");
    EXPECT_FALSE(reader.OpenShare("\\\\EXCH1\\D$\\logs", Admin()));
    EXPECT_TRUE(reader.IsNotRegularFile());
}

TEST_F(SmbShares, AServerThatNeverAnswersEndsWithinTheTimeOut)
{
    // Accepts connections (the kernel completes them) and never answers.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    // Replaces the port that SetUp stored. The system chose a free one at listen, and the silent
    // server must live until both calls have returned.
    WriteRegistryInt(SettingsRegistryKey(), "SmbPort", silent.serverPort());
    WriteRegistryInt(SettingsRegistryKey(), "SmbTimeout", 1);
    ShareEntry entry;
    // Any error will do, as the code for a silent server is left open; a call that ignored the
    // time-out would hang the test here.
    EXPECT_NE(StatShareEntry("\\\\EXCH1\\D$\\mdb\\priv1.edb", Admin(), &entry), 0u);
    EXPECT_NE(ConnectShare("\\\\EXCH1", Admin()), 0u);
}

TEST_F(SmbShares, NoPasswordReachesAFileOrACommandLine)
{
    ShareEntry entry;
    // One logon that succeeds and one that is refused, so that both paths have had the chance to
    // leave a password behind before the search.
    ASSERT_EQ(StatShareEntry("\\\\EXCH1\\D$\\mdb\\priv1.edb", Admin(), &entry), 0u);
    ASSERT_EQ(StatShareEntry("\\\\EXCH1\\D$\\mdb\\priv1.edb", Outsider(), &entry), 5u);
    const QByteArray passwords[] = {Env("TSN_SMB_PASSWORD").toUtf8(), Env("TSN_SMB_OUTSIDER_PASSWORD").toUtf8()};
    // Without the Hidden flag, files whose names start with a dot would be passed over.
    for (QDirIterator it(home.Path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        for (const QByteArray& p : passwords)
            EXPECT_FALSE(bytes.contains(p)) << f.fileName().toStdString();
    }
    // The server's processes and this one were started with no password among their words.
    for (QDirIterator it("/proc", QDir::Dirs | QDir::NoDotAndDotDot); it.hasNext();) {
        QFile f(it.next() + "/cmdline");
        // Not every folder in /proc is a process, and a process can end during the walk, so a file
        // that does not open is skipped. In the home folder above, the same failure ends the test.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray words = f.readAll();
        for (const QByteArray& p : passwords)
            EXPECT_FALSE(words.contains(p)) << f.fileName().toStdString();
    }
}
