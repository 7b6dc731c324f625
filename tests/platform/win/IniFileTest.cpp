#include "platform/win/IniFile.h"
#include "platform/win/Registry.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/Utf16Text.h"
#include "support/FolderFaults.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Reads a file of the given UTF-16 text and returns "[s]k=v|..." of what was read.
QString ReadBack(const QString& text)
{
    TestHome home;
    const QString path = home.WriteFile(QStringLiteral("t.ini"), EncodeUtf16Le(text));
    CIniFile ini(path, 1);
    QString out;
    QList<CIniSection*> sections;
    ini.GetSectionList(sections);
    for (CIniSection* s : sections) {
        out += QLatin1Char('[') + s->GetName() + QLatin1Char(']');
        QList<CIniKey*> keys;
        s->GetKeyList(keys);
        for (CIniKey* k : keys)
            out += k->GetKey() + QLatin1Char('=') + k->GetValue() + QLatin1Char('|');
    }
    return out;
}

} // namespace

TEST(IniFile, ReadRules)
{
    struct Case { const char* text; const char* read; };
    const Case cases[] = {
        {"", ""},
        {"[a]\nk=v", "[a]k=v|"},                                     // no final line feed
        {"  [ General ]  \r\n  Port = 25 \r\n", "[General]Port= 25|"},   // trimming, CR LF
        {"[a]b]\nx=1\n", "[a]b]x=1|"},                                // brackets inside a name
        {"[]\nx=1\n", "[]x=1|"},
        {"[s]\na=b=c\n", "[s]a=b=c|"},                                // value keeps further "="
        {"[s]\n=value\njust text\nkey=\n", "[s]key=|"},               // ignored lines, empty value
        {"[s]\n[abc=x\n", "[s][abc=x|"},                              // not a section line
        {"[s]\n;x=1\n;note\n", "[s];x=1|"},                           // no comment syntax
        {"[SECTION]\nk=1\n[other]\n[section]\nk=2\nj=3\n", "[SECTION]k=2|j=3|[other]"}, // merged, overwritten in place
        {"k=v\n[s]\nx=1\n", "[]k=v|[s]x=1|"},                         // a key before any section is kept
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadBack(QString::fromUtf8(c.text)), QString::fromUtf8(c.read)) << c.text;
}

TEST(IniFile, ByteOrderMarkIsSkipped)
{
    EXPECT_EQ(ReadBack(QString(QChar(0xFEFF)) + QStringLiteral("[s]\nk=v\n")), QStringLiteral("[s]k=v|"));
}

TEST(IniFile, WritesTheFixedLayoutByteForByte)
{
    TestHome home;
    const QString path = home.Path() + QStringLiteral("w.ini");
    {
        CIniFile ini(path, 0);
        ASSERT_TRUE(ini.IsOpen());
        CIniSection* server = ini.AddSection(QStringLiteral(" EXCH01 "));
        (void)server;
        CIniSection* def = ini.AddSection(QStringLiteral("Default"));
        def->SetKeyValue(QStringLiteral("Name"), QStringLiteral("EXCH01"));
        def->SetKeyValue(QStringLiteral("Empty"), QString());
        ini.AddSection(QStringLiteral("default"))->SetKeyValue(QStringLiteral("NAME"), QStringLiteral("Ä"));
        ASSERT_TRUE(ini.WriteIni());
    }
    const QByteArray expected = EncodeUtf16Le(QStringLiteral("[EXCH01]\n[Default]\nName=Ä\nEmpty=\n"));
    EXPECT_EQ(home.ReadFile(QStringLiteral("w.ini")), expected);
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

TEST(IniFile, RoundTripNormalisesAndKeepsTheHeaderlessSection)
{
    TestHome home;
    const QString path = home.WriteFile(QStringLiteral("r.ini"),
                                        EncodeUtf16Le(QStringLiteral("top=1\n [b] \n x = y  \n[B]\nz=\n")));
    {
        CIniFile ini(path, 0);
        ASSERT_TRUE(ini.WriteIni());
    }
    EXPECT_EQ(home.ReadFile(QStringLiteral("r.ini")), EncodeUtf16Le(QStringLiteral("top=1\n[b]\nx= y\nz=\n")));

    // A headerless key whose name begins with U+FEFF (a line of a file put after another file's
    // mark) keeps it through a rewrite.
    const QString marked = QString(QChar(0xFEFF)) + QStringLiteral("k");
    home.WriteFile(QStringLiteral("r.ini"), EncodeUtf16Le(QStringLiteral("\n") + marked + QStringLiteral("=1\n")));
    {
        CIniFile ini(path, 0);
        ASSERT_TRUE(ini.WriteIni());
    }
    EXPECT_EQ(ReadBack(DecodeUtf16Le(home.ReadFile(QStringLiteral("r.ini")))), QStringLiteral("[]") + marked + QStringLiteral("=1|"));
}

TEST(IniFile, MissingFilesAndEmptyObjects)
{
    TestHome home;
    std::vector<QString> shown;
    {
        CIniFile missing(home.Path() + QStringLiteral("nothing.ini"), 1);
        EXPECT_FALSE(missing.IsOpen());
        EXPECT_EQ(missing.GetSection(QStringLiteral("x")), nullptr);
    }
    CIniFile created(home.Path() + QStringLiteral("new.ini"), 0);
    EXPECT_TRUE(created.IsOpen());
    EXPECT_TRUE(created.WriteIni());
    EXPECT_TRUE(QFileInfo::exists(home.Path() + QStringLiteral("new.ini")));
    EXPECT_EQ(QFileInfo(home.Path() + QStringLiteral("new.ini")).size(), 0);
}

TEST(IniFile, RenamesRefuseNamesInUse)
{
    TestHome home;
    CIniFile ini(home.Path() + QStringLiteral("n.ini"), 0);
    CIniSection* a = ini.AddSection(QStringLiteral("a"));
    ini.AddSection(QStringLiteral("b"));
    EXPECT_FALSE(a->SetName(QStringLiteral("B")));
    EXPECT_FALSE(a->SetName(QStringLiteral("A"))); // its own name counts too
    EXPECT_TRUE(a->SetName(QStringLiteral(" c ")));
    EXPECT_EQ(a->GetName(), QStringLiteral("c"));
    CIniKey* k = a->AddKey(QStringLiteral("k"));
    a->AddKey(QStringLiteral("j"));
    EXPECT_FALSE(k->SetKey(QStringLiteral("J")));
    EXPECT_TRUE(k->SetKey(QStringLiteral("m")));
    // Only A-Z fold: other letters compare exactly.
    ini.AddSection(QStringLiteral("Ärger"));
    EXPECT_EQ(ini.GetSection(QStringLiteral("ärger")), nullptr);
}

TEST(IniFile, AFolderThatCannotBeWrittenIsNamedOnce)
{
    TestHome home;
    QStringList shown;
    SetMessageSink([&shown](const MessageRequest& r) {
        shown << r.text;
        return UnattendedAnswer(r.style);
    });
    const QString folder = QDir::cleanPath(home.Path() + QStringLiteral("Settings"));
    QDir().mkpath(folder);
    home.WriteFile(QStringLiteral("Settings/kept.ini"), EncodeUtf16Le(QStringLiteral("[a]\nk=v\n")));
    {
        ReadOnlyFolder readOnly(folder);
        if (!readOnly.IsMade())
            GTEST_SKIP() << "no folder could be made read-only here";
        for (const char* file : {"MailSettings.ini", "Other.ini"}) {
            CIniFile ini(folder + QStringLiteral("/") + QLatin1String(file), 0);
            EXPECT_FALSE(ini.IsOpen());
        }
        // Read, what is there still reads.
        CIniFile kept(folder + QStringLiteral("/kept.ini"), 1);
        EXPECT_EQ(kept.GetSection(QStringLiteral("a"))->GetKeyValue(QStringLiteral("k")), QStringLiteral("v"));
    }
    ASSERT_EQ(shown.size(), 1) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(shown.first().startsWith(QStringLiteral("The folder ") + folder + QStringLiteral(" cannot be written: ")))
        << shown.first().toStdString();
    // A file whose folder is missing is still the installation's fault.
    CIniFile lost(home.Path() + QStringLiteral("Gone/x.ini"), 0);
    EXPECT_EQ(shown.value(1), QStringLiteral("Missing configuration setting file please re-install the software."));
    SetMessageSink([](const MessageRequest& r) { return UnattendedAnswer(r.style); });
}

// The registry file may hold the key of the stored passwords: one that an older version or a
// copy by hand left readable by others is its user's alone after the next write, and so is a
// settings folder that the umask left open.
TEST(IniFile, AWrittenFileIsOwnerOnlyWhateverItWasBefore)
{
    TestHome home;
    const QString registry = home.WriteFile(QStringLiteral("Registry.ini"), EncodeUtf16Le(QStringLiteral("[Software\\Tolvane Tessarin\\Settings]\n")));
    QDir().mkpath(home.Path() + QStringLiteral("SchScan"));
    ::chmod(QFile::encodeName(registry).constData(), 0644);
    ::chmod(QFile::encodeName(home.Path() + QStringLiteral("SchScan")).constData(), 0777);
    ASSERT_TRUE(WriteRegistryString(SettingsRegistryKey(), QStringLiteral("EncryptionKey"), QStringLiteral("k-1")));
    CIniFile schedule(home.Path() + QStringLiteral("SchScan/Nightly.ini"), 0);
    schedule.AddSection(QStringLiteral("Nightly"))->SetKeyValue(QStringLiteral("Server"), QStringLiteral("EX1"));
    ASSERT_TRUE(schedule.WriteIni());
    const auto mode = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    EXPECT_EQ(mode(registry), 0600);
    EXPECT_EQ(mode(home.Path() + QStringLiteral("SchScan")), 0700);
    EXPECT_EQ(mode(home.Path() + QStringLiteral("SchScan/Nightly.ini")), 0600);
}

// A write that fails at its end (the disk is full) is a failed write: the file keeps what it
// held, and no empty file takes its name.
TEST(IniFile, AFullDiskFailsTheWriteAndKeepsTheFile)
{
    TestHome home;
    const QString folder = home.Path() + QStringLiteral("Full");
    QDir().mkpath(folder);
    NearlyFullFolder full(folder, 64, 4096);
    if (!full.IsMade())
        GTEST_SKIP() << "no file system can be mounted here";
    const QString path = folder + QStringLiteral("/add.bin");
    {
        CIniFile ini(path, 0);
        ini.AddSection(QStringLiteral("EX1"));
        ASSERT_TRUE(ini.WriteIni());
    }
    CIniFile ini(path, 0);
    for (int i = 0; i < 200; ++i)
        ini.AddSection(QStringLiteral("EXCH%1").arg(i));
    EXPECT_FALSE(ini.WriteIni());
    EXPECT_EQ(CIniFile(path, 1).GetSection(QStringLiteral("EXCH0")), nullptr);
    EXPECT_NE(CIniFile(path, 1).GetSection(QStringLiteral("EX1")), nullptr);
}
