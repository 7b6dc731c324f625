// The program's small files read whole and only as far as such a file goes: what stands in
// place of one (a device, a pipe, a folder, a file of gigabytes) is refused at once and named,
// and the INI files built on the reader neither read nor rewrite it.
#include "platform/win/IniFile.h"
#include "platform/win/SmallFile.h"
#include "platform/win/Utf16Text.h"
#include "support/QtPrinters.h"
#include "support/ShownMessages.h"
#include "support/TestHome.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

// A file of that size that takes no room: a hole throughout.
QString SparseFile(const TestHome& home, const QString& name, qint64 size)
{
    const QString path = home.WriteFile(name, {});
    EXPECT_EQ(::truncate(QFile::encodeName(path).constData(), size), 0);
    return path;
}

} // namespace

TEST(SmallFile, OnlyARegularFileWithinTheLimitIsRead)
{
    TestHome home;
    const qint64 limit = 1000;
    const QString fifo = home.Path() + Q("pipe.ini");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = home.Path() + Q("zero.ini");
    ASSERT_TRUE(QFile::link(Q("/dev/zero"), zero));
    const QString folder = home.Path() + Q("folder.ini");
    ASSERT_TRUE(QDir().mkpath(folder));
    const struct {
        const char* what;
        QString path;
        SmallFileRead read;
        qint64 bytes;      // read, when Read
        const char* error; // a part of the sentence, else none
    } cases[] = {
        {"a small file", home.WriteFile(Q("small.ini"), "[a]\nk=v\n"), SmallFileRead::Read, 8, nullptr},
        {"an empty file", home.WriteFile(Q("empty.ini"), {}), SmallFileRead::Read, 0, nullptr},
        {"a file of exactly the limit", home.WriteFile(Q("full.ini"), QByteArray(limit, 'x')), SmallFileRead::Read, limit, nullptr},
        {"a byte over the limit", home.WriteFile(Q("over.ini"), QByteArray(limit + 1, 'x')), SmallFileRead::Refused, 0,
         "is not read: it holds more than"},
        {"a sparse file of 4 GiB", SparseFile(home, Q("huge.ini"), qint64(4) << 30), SmallFileRead::Refused, 0,
         "is not read: it holds more than"},
        {"a link to /dev/zero", zero, SmallFileRead::Refused, 0, "is not read: it is a device, not a regular file."},
        {"a pipe without a writer", fifo, SmallFileRead::Refused, 0, "is not read: it is a pipe, not a regular file."},
        {"a folder", folder, SmallFileRead::Refused, 0, "is not read: it is a folder, not a regular file."},
        {"no file", home.Path() + Q("none.ini"), SmallFileRead::Missing, 0, "cannot be read: No such file or directory."},
        {"no folder", home.Path() + Q("none/x.ini"), SmallFileRead::Missing, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes("left over");
        QString error;
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(ReadSmallFile(c.path, bytes, &error, limit), c.read);
        EXPECT_LT(timer.elapsed(), 5000);
        EXPECT_EQ(bytes.size(), c.bytes);
        if (c.error) {
            EXPECT_TRUE(error.startsWith(Q("The file ") + c.path + Q(" "))) << error.toStdString();
            EXPECT_TRUE(error.contains(Q(c.error))) << error.toStdString();
        }
    }
    // The limit of the program's files is megabytes; a file that has grown past what it said
    // is still cut at it (/proc says a size of 0 and holds more).
    QByteArray bytes;
    EXPECT_EQ(ReadSmallFile(Q("/proc/self/status"), bytes), SmallFileRead::Read);
    EXPECT_GT(bytes.size(), 0);
    EXPECT_EQ(ReadSmallFile(Q("/proc/self/status"), bytes, nullptr, 16), SmallFileRead::Refused);
}

TEST(SmallFile, AnIniFileInPlaceOfWhichStandsNoSuchFileIsNeitherReadNorWritten)
{
    TestHome home;
    ShownMessages shown;
    const qint64 size = qint64(64) << 20;
    const QString path = SparseFile(home, Q("add.bin"), size);
    for (int readOnly : {1, 0}) {
        SCOPED_TRACE(readOnly);
        CIniFile ini(path, readOnly);
        EXPECT_FALSE(ini.IsOpen());
        EXPECT_EQ(ini.GetLastError(), Q("The file ") + path + Q(" is not read: it holds more than 8 MiB."));
        ini.AddSection(Q("EX1"));
        EXPECT_FALSE(ini.WriteIni());
    }
    EXPECT_EQ(QFileInfo(path).size(), size);
    EXPECT_EQ(shown.m_texts, QStringList{Q("The file ") + path + Q(" is not read: it holds more than 8 MiB.")});
}
