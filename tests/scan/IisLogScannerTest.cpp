// The web-mail log scanner on fixture W3C logs. TZ is Europe/Berlin.
#include "FakeScanDatabase.h"

#include "app/TessarinApp.h"
#include "scan/IisLogScanner.h"
#include "scan/ScanFlags.h"
#include "app/ScanHost.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

namespace {

const QByteArray kHeader = "#Software: Microsoft Internet Information Services 6.0\r\n#Version: 1.0\r\n"
                           "#Fields: date time s-computername s-ip cs-method cs-uri-stem cs-uri-query cs-username "
                           "c-ip cs(Cookie) sc-bytes cs-bytes\r\n";

QByteArray Line(const QString& stem, const QString& user = "CORP\\Anna", const QString& cookie = "-",
                const QString& time = "10:00:00", const QString& query = "-")
{
    return QStringLiteral("2009-05-01 %1 SRV1 10.0.0.1 GET %2 %3 %4 10.0.0.9 %5 5120 300\r\n")
        .arg(time, stem, query, user, cookie)
        .toUtf8();
}

enum { kScanId, kStem, kWhen, kClientIp, kBytesIn, kBytesOut, kMethod, kServerIp, kServerName, kResource, kUser, kScanned };

class IisTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_strExchangeServer = QStringLiteral("SRV1");
        g_bStopScan = false;
        GetScanServices().getExchangeGeneration = [this](int& error) { return generation; };
        scanner.m_strLogFolder = home.Path() + QStringLiteral("w3svc1");
    }
    void TearDown() override
    {
        GetScanServices() = DefaultScanServices();
        g_strExchangeServer.clear();
    }
    void Log(const QString& name, const QByteArray& bytes) { home.WriteFile(QStringLiteral("w3svc1/") + name, bytes); }
    QStringList Column(int index) const
    {
        QStringList out;
        for (const QVariantList& r : db.Rows(ScanSql::kInsertIisLog))
            out << r.value(index).toString();
        return out;
    }

    TestHome home;
    CFakeScanDatabase db;
    CIisLogScanner scanner;
    int generation = 0;
};

} // namespace

TEST_F(IisTest, RequestsAreFilteredAndStoredInSmallLetters)
{
    Log("ex090501.log", kHeader + Line("/exchange/anna/Inbox/Hello.EML") +
                            Line("/exchange/anna/Inbox/hello.eml") +        // "." without ".EML"
                            Line("/exchweb/bin/auth.js") +                  // web-mail's own files
                            Line("/exchange/anna/a.jpg/x.EML") +            // pictures
                            Line("/exchange/anna/Sent+Items/") +            // folder, "+" is a blank
                            Line("/exchange/anna/Inbox/", "-") +            // no user
                            Line("/exchange/anna/O'Brien/", "CORP\\Anna", "-", "22:30:00"));
    ASSERT_TRUE(scanner.ScanFolder(&db, 5, 1, QString()));
    // Apostrophes stay (values are bound): O'Brien still matches the directory.
    EXPECT_EQ(Column(kResource), (QStringList{"hello.eml", "sent items", "o'brien"}));
    EXPECT_EQ(Column(kStem), (QStringList{"/exchange/anna/inbox/hello.eml", "/exchange/anna/sent+items/",
                                          "/exchange/anna/o'brien/"}));
    EXPECT_EQ(Column(kUser), QStringList(3, "corp\\anna"));
    const QVariantList first = db.Rows(ScanSql::kInsertIisLog).at(0);
    ASSERT_EQ(first.size(), 12);
    EXPECT_EQ(first.at(kScanId).toString(), "5");
    EXPECT_EQ(first.at(kWhen).toString(), "20090501 12:0:0");
    EXPECT_EQ(first.at(kClientIp).toString(), "10.0.0.9");
    EXPECT_EQ(first.at(kBytesIn).toString(), "300");
    EXPECT_EQ(first.at(kBytesOut).toString(), "5120");
    EXPECT_EQ(first.at(kMethod).toString(), "get");
    EXPECT_EQ(first.at(kServerIp).toString(), "10.0.0.1");
    EXPECT_EQ(first.at(kServerName).toString(), "srv1");
    EXPECT_EQ(first.at(kScanned).toString(), "srv1");
    EXPECT_EQ(Column(kWhen).at(2), "20090502 0:30:0"); // the next local day
}

TEST_F(IisTest, RepeatsOfTheFirstCookieAndResourceAreSkipped)
{
    Log("ex090501.log", kHeader + Line("/exchange/anna/Inbox/", "u", "s=1") + Line("/exchange/anna/Inbox/", "u", "s=1") +
                            Line("/exchange/anna/Drafts/", "u", "s=1") + Line("/exchange/anna/Inbox/", "u", "s=1") +
                            Line("/exchange/anna/Inbox/", "u", "-") +      // no cookie: forgets it
                            Line("/exchange/anna/Inbox/", "u", "s=1") +    // remembered again
                            Line("/exchange/anna/Inbox/", "u", "s=1"));
    ASSERT_TRUE(scanner.ScanFolder(&db, 5, 1, QString()));
    EXPECT_EQ(Column(kResource), (QStringList{"inbox", "drafts", "inbox", "inbox"}));
}

TEST_F(IisTest, MissingValuesKeepTheirPlaces)
{
    Log("ex090501.log", "#Fields: date time cs-uri-stem cs-username cs-method\r\n"
                        "2009-05-01 10:00:00 /exchange/anna/ anna -\r\n");
    ASSERT_TRUE(scanner.ScanFolder(&db, 5, 1, QString()));
    const QList<QVariantList> rows = db.Rows(ScanSql::kInsertIisLog);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0], (QVariantList{"5", "/exchange/anna/", "20090501 12:0:0", "", "0", "0", "", "", "", "anna", "anna", "srv1"}));
}

TEST_F(IisTest, IncrementalScansPickTheirFilesByName)
{
    for (const char* name : {"ex090430.log", "ex090501.log", "ex090502.log", "u_ex090501.log", "u_ex090430.log"})
        Log(name, kHeader + Line("/exchange/" + QString::fromLatin1(name).section('.', 0, 0) + "/"));
    ASSERT_TRUE(scanner.ScanFolder(&db, 5, 2, "2009-05-01 10:20:30.000"));
    EXPECT_EQ(Column(kResource), (QStringList{"ex090501", "ex090502"}));

    generation = 2;
    CFakeScanDatabase newer;
    CIisLogScanner utf8;
    utf8.m_strLogFolder = scanner.m_strLogFolder;
    ASSERT_TRUE(utf8.ScanFolder(&newer, 5, 2, "2009-05-01"));
    EXPECT_EQ(utf8.m_bUtf8FileNames, 1);
    QStringList read;
    for (const QVariantList& r : newer.Rows(ScanSql::kInsertIisLog))
        read << r.value(kResource).toString();
    // May 1 begins at 22:00 UTC on April 30 in Berlin: the files are named by UTC day.
    EXPECT_EQ(read, (QStringList{"u_ex090430", "u_ex090501"}));
}

TEST_F(IisTest, ABadFileCostsItsOwnRowsAndADatabaseFailureEndsTheFolder)
{
    Log("ex090501.log", "not a log\r\n");
    Log("ex090502.log", kHeader + Line("/exchange/anna/"));
    ASSERT_TRUE(QFile::link(home.Path() + "nowhere.log", home.Path() + "w3svc1/ex090503.log"));
    Log("ex090504.log", kHeader + Line("/exchange/bert/", "CORP\\Bert"));
    EXPECT_FALSE(scanner.ScanFolder(&db, 5, 1, QString()));
    EXPECT_EQ(Column(kResource), (QStringList{"anna", "bert"}));
    ASSERT_EQ(scanner.m_arrFailures.size(), 2);
    EXPECT_TRUE(scanner.m_arrFailures.at(0).contains("is not a web-server log"));
    EXPECT_TRUE(scanner.m_arrFailures.at(1).contains("ex090503.log cannot be opened: Error:2-The system cannot find the file "
                                                     "specified."))
        << scanner.m_arrFailures.at(1).toStdString();
    EXPECT_FALSE(scanner.DatabaseFailed());
    QFile::remove(home.Path() + "w3svc1/ex090503.log");

    CFakeScanDatabase failing;
    failing.failWhen = [](const QString&, const QVariantList&) { return true; };
    CIisLogScanner again;
    again.m_strLogFolder = scanner.m_strLogFolder;
    home.WriteFile("w3svc1/ex090501.log", kHeader + Line("/exchange/anna/"));
    EXPECT_FALSE(again.ScanFolder(&failing, 5, 1, QString()));
    ASSERT_EQ(again.m_arrFailures.size(), 1); // the later files are not tried
    EXPECT_TRUE(again.m_arrFailures.at(0).contains("[fake] statement failed"));
    EXPECT_TRUE(again.DatabaseFailed());
}

TEST_F(IisTest, RowsThatTheirCommitLosesFailTheFolder)
{
    Log("ex090501.log", kHeader + Line("/exchange/anna/"));
    Log("ex090502.log", kHeader + Line("/exchange/bert/"));
    db.commitFails = true;
    EXPECT_FALSE(scanner.ScanFolder(&db, 5, 1, QString()));
    EXPECT_TRUE(scanner.DatabaseFailed());
    ASSERT_EQ(scanner.m_arrFailures.size(), 1); // the later file is not tried
    EXPECT_TRUE(scanner.m_arrFailures.at(0).contains("ex090501.log could not be stored: [fake] commit failed"))
        << scanner.m_arrFailures.at(0).toStdString();
}
