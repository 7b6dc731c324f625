// The statement forms of the scan, the traffic queries and the report builders, run through
// the program's readers on a small fixture database of the embedded engine, with the rows
// SQL Server gives for them. Values are bound where the statements splice texts.

#include "../platform/sqlserver/EmbeddedTestDatabase.h"

#include "data/MorvikDatabase.h"
#include "data/MorvikODBCRecordSet.h"

#include <gtest/gtest.h>

namespace {

// The one server of the fixture; rows stored under this name share one exchange id.
const char* const kServer = "EXCH01";

// The fixture: a group, two users, a partner outside, tracking rows (one without a time, one
// in the last second of a day), web-mail requests, two scans with store and mailbox sizes.
class QueryForms : public ::testing::Test
{
protected:
    // Runs once for the whole suite, so the tests share these rows and must leave them as they
    // found them. The order of the inserts fixes the ids that the expected rows contain. Users are
    // numbered Sales 1, John Smith 2, Mary Jones 3. Addresses are numbered as they first turn up,
    // recipient before sender: mary 1, jsmith 2, partner 3, sales 4, then the web-mail names
    // CORP\jsmith 5 and CORP\mary 6. A row added in the middle shifts the numbers after it.
    static void SetUpTestSuite()
    {
        s_db = new EmbeddedTestDatabase(QStringLiteral("Forms"));
        CMorvikDatabase scan;
        ASSERT_EQ(scan.Open(s_db->ConnectionString()), 1);
        const QString server = QString::fromLatin1(kServer);
        // The ASSERT inside leaves just the lambda. A failed insert is reported with its statement
        // and the server's message, but the set-up goes on with the next one, so the first failure
        // in the output is the one to look at.
        auto exec = [&scan](const char* sql, const SqlParams& p) {
            ASSERT_TRUE(scan.ExecuteSQL(QString::fromLatin1(sql), p)) << sql << " " << scan.GetLastError().toStdString();
        };
        // Groups come first in a scan, with the address first and the name second.
        exec("EXEC InsertUserAddress ?, ?, ?, ?", {"sales@corp.example", "Sales", 1, server});
        // One tracking row stands for one event of one message to one recipient. A delivered
        // message therefore has two rows with the same id, one for sending and one for delivery.
        struct Msg
        {
            // Stored next to the origination time but not used by the statements below, which pick
            // their periods by origination. The time column may come without leading zeros, as in
            // 9:0:5.
            const char* date;
            const char* time;
            const char* recipient;
            // The statements count 1027 as sent and 1028 as received. A statement that accepts
            // both counts a delivered message twice: on 1 May, <m1> alone gives "Budget" a count
            // of 2, while <m2>, which has no delivery row, gives "Hello" 1.
            int event;
            const char* id;
            // Chosen so that sums can be told apart. The 1027 rows of jsmith make 1000 + 2048 +
            // 500 + 100 = 3648, and those to mary alone 1600. All are below one megabyte, so the
            // dashboard statement, which divides each row by 1024*1024 in whole numbers before
            // summing, gives 0.
            int bytes;
            // An empty text becomes 1900-01-01 00:00:00 when SQL Server converts it to a datetime.
            // That is how <m5> gets its "no time" value. It falls out of any period in the cases
            // but is counted where all dates are asked for.
            const char* origination;
            const char* subject;
            const char* sender;
        };
        // The last row is sent at 23:59:59.500. A period that ends with "less than 23:59:59.000"
        // misses it, while the traffic level procedure, given the same end, counts it. Two cases
        // below hold this difference fast.
        const Msg msgs[] = {
            {"2009-05-01", "10:00:00", "mary@corp.example", 1027, "<m1>", 1000, "2009-5-1 10:00:00", "Budget", "jsmith@corp.example"},
            {"2009-05-01", "10:00:05", "mary@corp.example", 1028, "<m1>", 1000, "2009-5-1 10:00:00", "Budget", "jsmith@corp.example"},
            {"2009-05-01", "11:00:00", "partner@outside.example", 1027, "<m2>", 2048, "2009-5-1 11:00:00", "Hello", "JSmith@Corp.Example"},
            {"2009-05-02", "9:0:0", "mary@corp.example", 1027, "<m3>", 500, "2009-5-2 9:00:00", "Budget", "jsmith@corp.example"},
            {"2009-05-02", "9:0:5", "Mary@Corp.Example", 1028, "<m3>", 500, "2009-5-2 9:00:00", "Budget", "jsmith@corp.example"},
            {"2009-05-03", "12:00:00", "mary@corp.example", 1028, "<m4>", 4096, "2009-5-3 12:00:00", "Offer", "partner@outside.example"},
            {"2009-05-04", "08:00:00", "mary@corp.example", 1027, "<m5>", 100, "", "Old", "jsmith@corp.example"},
            {"2009-05-03", "23:59:59", "sales@corp.example", 1027, "<m6>", 300, "2009-5-3 23:59:59.500", "Late", "mary@corp.example"},
        };
        // Values are bound by position, so their order here must follow the sixteen parameters of
        // the procedure. The fixed texts and numbers between the fields are the same for all rows.
        for (const Msg& m : msgs)
            exec("EXEC InsertMSGLogInfo ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?",
                 {1, m.date, m.time, "client", "server", m.recipient, m.event, m.id, 0, m.bytes, 1, m.origination, 0,
                  m.subject, m.sender, server});
        // Users come after the tracking logs; their addresses seen so far become theirs.
        exec("EXEC InsertUserAddress ?, ?, ?, ?", {"John Smith", "jsmith@corp.example", 0, server});
        // Mary gets user id 3, while her address already has id 1 from the tracking rows. The two
        // kinds of id are easily mixed up: the procedures for traffic within and outside take
        // address ids, those for traffic between two users take user ids.
        exec("EXEC InsertUserAddress ?, ?, ?, ?", {"Mary Jones", "mary@corp.example", 0, server});

        // A web-mail request as it is taken from the log, with the numbers still as texts.
        struct Request
        {
            const char* uri;
            // The reports cut this value in two ways. Style 111 keeps the day, so the two requests
            // of jsmith on 1 May fall into one group. Style 108 keeps the time of day, and the
            // cast back to a datetime puts it on 1900-01-01: the request of mary at 9:00 becomes
            // 1900-01-01 09:00:00.
            const char* time;
            const char* client;
            const char* requested;
            const char* sent;
            const char* method;
            // Three requests belong to one account, one of them spelled in capitals. The user list
            // must show it once, and the busiest user must come out with a count of 3 against 1
            // for mary.
            const char* user;
        };
        const Request requests[] = {
            {"/owa/a", "2009-5-1 10:00:00", "10.0.0.5", "100", "2000", "GET", "CORP\\jsmith"},
            {"/owa/b", "2009-5-1 10:05:00", "10.0.0.5", "200", "3000", "POST", "CORP\\jsmith"},
            {"/owa/a", "2009-5-2 8:00:00", "10.0.0.6", "50", "1000", "GET", "CORP\\JSMITH"},
            {"/owa/c", "2009-5-2 9:00:00", "10.0.0.7", "10", "500", "GET", "CORP\\mary"},
        };
        for (const Request& r : requests)
            exec("EXEC InsertIISLog ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?",
                 {"1", r.uri, r.time, r.client, r.requested, r.sent, r.method, "10.0.0.1", "EXCH01", "res", r.user, server});

        // Month first: 1 May and 3 May. The scans are inserted in order of time, so the higher id
        // is also the newer scan, which the mailbox series and the growth test depend on.
        for (const char* when : {"05-01-2009 08:00:00", "05-03-2009 08:00:00"}) {
            QString id;
            // The statement returns the id of the new row, hence QueryValue instead of ExecuteSQL.
            // The ids aren't used further: the rows below name scans 1 and 2 directly, which is
            // right because the database is new and these are its first scans.
            ASSERT_TRUE(scan.QueryValue(QString::fromLatin1(CMorvikDatabase::kInsertScanInfoSql), id,
                                        {SqlParam::Ansi(QString::fromLatin1(when)), 1, SqlParam::Ansi("CORP"),
                                         SqlParam::Ansi(server)}));
        }
        // One mailbox for each growth case. Alpha doubles from 1 to 2 megabytes, Beta is in the
        // first scan alone, Gamma in the second alone, and Zero grows from nothing to 1572864
        // bytes, which is 1.5 megabytes. Sizes are in bytes and 64 bits wide.
        const struct
        {
            int scan;
            const char* name;
            qint64 size;
        } boxes[] = {{1, "Alpha", 1048576}, {1, "Beta", 2097152}, {1, "Zero", 0},
                     {2, "Alpha", 2097152}, {2, "Gamma", 1048576}, {2, "Zero", 1572864}};
        for (const auto& b : boxes)
            exec("EXEC InsertMailBoxSize ?, ?, ?, ?, ?", {b.scan, b.name, b.size, qint64(3), server});
        // The mailbox store grows from 10 to 20 megabytes between the scans while the public store
        // stays at 5. The dashboard case for scan 2 therefore expects "1|20" and "0|5", and a
        // mix-up of the scans would show in the first number.
        for (int s = 1; s <= 2; ++s) {
            // After the size come the store type, 1 for mailboxes and 0 for public folders, and
            // then the sizes of the two database files. These add up to the total size; the second
            // one is 0 here.
            exec("EXEC InsertInfoStoreNameAndSize ?, ?, ?, ?, ?, ?, ?, ?",
                 {s, "Mailbox Database", "First Storage Group", qint64(10485760) * s, 1, qint64(10485760) * s, qint64(0), server});
            exec("EXEC InsertInfoStoreNameAndSize ?, ?, ?, ?, ?, ?, ?, ?",
                 {s, "Public Folder Database", "First Storage Group", qint64(5242880), 0, qint64(5242880), qint64(0), server});
        }
    }
    // Runs after the last test of the suite, when the record sets of the tests are closed. Setting
    // the pointer to null keeps no stale address around if the suite is set up again, as with
    // repeated runs.
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }
    // Opens a connection for each test. A fatal failure here makes googletest skip the test body,
    // so the tests may use m_rs without checking it.
    void SetUp() override { ASSERT_TRUE(m_rs.Open(s_db->ConnectionString(), 15, 30)) << m_rs.GetLastError().toStdString(); }

    // Static because googletest builds a new fixture object for each test, while the database has
    // to outlive them all. SetUpTestSuite creates it and TearDownTestSuite deletes it.
    static EmbeddedTestDatabase* s_db;
    // Belongs to one test, but what is created through it, such as a view, lives in the shared
    // database and has to be dropped by that test.
    CMorvikODBCRecordSet m_rs;
};

EmbeddedTestDatabase* QueryForms::s_db = nullptr;

// Selects the reader a statement goes through. All four fill one text list per column and answer
// whether the statement ran; an empty result is a success too.
enum class Reader
{
    Columns,  // QueryColumns with as many lists as the expected rows have columns
    // Fills a single list, so it suits statements that select one column.
    Column,   // QueryColumn
    // The kind decides which columns the reader expects, and so it has to fit the select list of
    // the statement: kind 111 goes with a name and a count, kind 1 with the five columns of a
    // mail.
    MailFlow, // FetchMailFlowRows with the case's kind
    Owa,      // FetchOwaRows with the case's kind
};

// Filled by position in the table below, so a new member has to go to the end or all cases need
// changing. The texts point to literals and are not owned.
struct FormCase
{
    // Shown as the trace of a failure, and so the way to find the case in the long table.
    const char* what;
    Reader reader;
    // Read for the MailFlow and Owa readers; the other cases carry a 0 without meaning.
    int kind;
    const char* sql;
    // One value per question mark, in the order of the text. An id used several times in a
    // statement is repeated, as in {id, id, id} for the recipients outside the organisation.
    // Periods are bound as month-day-year texts, which the server converts.
    SqlParams params;
    // The first row also sets how many lists the reader gets, so it has to show all the columns
    // that are to be checked. An empty list means that the statement runs but finds nothing.
    QStringList expected;  // rows, columns joined by "|"
    // Last and with a default, so that cases with a fixed order can leave it out. Such a case also
    // checks the order of its rows.
    bool unordered = false; // the statement has no ORDER BY
};

// Turns the lists, one per column, into one text per row: {a, b} and {1, 2} become "a|1" and
// "b|2". The first list gives the number of rows. A cell missing from a shorter list becomes an
// empty text, so lists of unequal length show up as a difference instead of an access past the
// end.
QStringList Joined(const QList<QStringList>& columns)
{
    QStringList rows;
    const int n = columns.isEmpty() ? 0 : int(columns[0].size());
    for (int r = 0; r < n; ++r) {
        QStringList cells;
        for (const QStringList& c : columns)
            cells.append(c.value(r));
        rows.append(cells.join(QLatin1Char('|')));
    }
    return rows;
}

TEST_F(QueryForms, EveryStatementFormGivesSqlServersRows)
{
    // The id is looked up the way the program does it and then bound in the cases. If it were
    // wrong, nearly all of them would return no rows, so the check below ends the test at once.
    const int id = m_rs.LookupExchangeId(QString::fromLatin1(kServer));
    ASSERT_EQ(id, 1);
    // Periods in the cases exclude both bounds. From "5-1-2009 00:00:00.000" to "5-2-2009
    // 23:59:59.000", jsmith has <m1>, <m2> and <m3>, so the count is 3; without a period <m5>
    // joins them and it is 4. Recipients inside the organisation include the group, which gives
    // 1000 + 500 + 100 + 300 = 1900 bytes in 4 mails. Texts are compared without regard to case,
    // in LIKE and IN as well, and results show the stored spelling.
    const FormCase cases[] = {
        // ---- traffic trees (count summaries) ----
        {"sent count by user, all dates; case variants of one address count as one", Reader::MailFlow, 111,
         "SELECT [dbo].[GetSenderAddByID](SCAN_LOG_SENDER_ADD_ID), Count(SCAN_LOG_SENDER_ADD_ID) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO "
         "WHERE SCAN_LOG_EVENT_ID = 1027 AND EXCHANGE_ID = ? group by SCAN_LOG_SENDER_ADD_ID order by Count(SCAN_LOG_SENDER_ADD_ID) DESC",
         {id}, {"jsmith@corp.example|4", "mary@corp.example|1"}},
        {"sent count by user within a month-day-year period", Reader::MailFlow, 111,
         "SELECT [dbo].[GetSenderAddByID](SCAN_LOG_SENDER_ADD_ID),Count(SCAN_LOG_SENDER_ADD_ID) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO "
         "WHERE SCAN_LOG_EVENT_ID = 1027 AND EXCHANGE_ID = ? AND SCAN_LOG_ORIGINATION_TIME > ? AND SCAN_LOG_ORIGINATION_TIME < ? "
         "group by SCAN_LOG_SENDER_ADD_ID order by Count(SCAN_LOG_SENDER_ADD_ID) DESC",
         {id, "5-1-2009 00:00:00.000", "5-2-2009 23:59:59.000"}, {"jsmith@corp.example|3"}},
        {"the statement's bounds leave out the last second of the end day", Reader::MailFlow, 111,
         "SELECT [dbo].[GetSenderAddByID](SCAN_LOG_SENDER_ADD_ID),Count(SCAN_LOG_SENDER_ADD_ID) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO "
         "WHERE SCAN_LOG_EVENT_ID = 1027 AND EXCHANGE_ID = ? AND SCAN_LOG_ORIGINATION_TIME > ? AND SCAN_LOG_ORIGINATION_TIME < ? "
         "group by SCAN_LOG_SENDER_ADD_ID order by Count(SCAN_LOG_SENDER_ADD_ID) DESC",
         {id, "5-3-2009 00:00:00.000", "5-3-2009 23:59:59.000"}, {}},
        {"received count grouped by the address text", Reader::MailFlow, 112,
         "SELECT [dbo].[GetSenderAddByID](SCAN_LOG_RECIP_ADD_ID) , Count(SCAN_LOG_RECIP_ADD_ID) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO "
         "WHERE (SCAN_LOG_EVENT_ID = 1028) AND EXCHANGE_ID = ? group by [dbo].[GetSenderAddByID](SCAN_LOG_RECIP_ADD_ID) "
         "order by Count(SCAN_LOG_RECIP_ADD_ID) DESC",
         {id}, {"mary@corp.example|3"}},
        {"count by subject", Reader::MailFlow, 113,
         "SELECT SCAN_LOG_SUBJECT , Count(SCAN_LOG_SUBJECT) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE EXCHANGE_ID = ? AND "
         "(SCAN_LOG_EVENT_ID = 1027 OR SCAN_LOG_EVENT_ID = 1028) AND SCAN_LOG_ORIGINATION_TIME > ? AND SCAN_LOG_ORIGINATION_TIME < ? "
         "group by SCAN_LOG_SUBJECT order by Count(SCAN_LOG_SUBJECT) DESC",
         {id, "5-1-2009 00:00:00.000", "5-1-2009 23:59:59.000"}, {"Budget|2", "Hello|1"}},
        {"recipients inside the organisation (groups count)", Reader::MailFlow, 114,
         "SELECT [dbo].[GetSenderAddByID](SCAN_LOG_RECIP_ADD_ID), Count(SCAN_LOG_RECIP_ADD_ID) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO "
         "WHERE SCAN_LOG_EVENT_ID = 1027 AND EXCHANGE_ID = ? AND [dbo].[ISEXCHANGEUSER](SCAN_LOG_RECIP_ADD_ID , ? ) > 0 "
         "group by SCAN_LOG_RECIP_ADD_ID order by Count(SCAN_LOG_RECIP_ADD_ID) DESC",
         {id, id}, {"mary@corp.example|3", "sales@corp.example|1"}},
        {"recipients outside the organisation", Reader::MailFlow, 115,
         "SELECT [dbo].[GetSenderAddByID](SCAN_LOG_RECIP_ADD_ID), Count(SCAN_LOG_RECIP_ADD_ID) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO "
         "WHERE EXCHANGE_ID = ? AND SCAN_LOG_EVENT_ID = 1027 AND ([dbo].[IsInternetUser](SCAN_LOG_RECIP_ADD_ID ,?) IS NULL OR "
         "[dbo].[IsInternetUser](SCAN_LOG_RECIP_ADD_ID ,?) = 0) group by SCAN_LOG_RECIP_ADD_ID order by Count(SCAN_LOG_RECIP_ADD_ID) DESC",
         {id, id, id}, {"partner@outside.example|1"}},
        {"senders outside the organisation", Reader::MailFlow, 117,
         "SELECT [dbo].[GetSenderAddByID](SCAN_LOG_SENDER_ADD_ID) , Count(SCAN_LOG_SENDER_ADD_ID) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO "
         "WHERE EXCHANGE_ID = ? AND (SCAN_LOG_EVENT_ID = 1028) And ([dbo].[IsInternetUser](SCAN_LOG_SENDER_ADD_ID ,?) IS NULL OR "
         "[dbo].[IsInternetUser](SCAN_LOG_SENDER_ADD_ID ,?) = 0) group by SCAN_LOG_SENDER_ADD_ID order by Count(SCAN_LOG_SENDER_ADD_ID) DESC",
         {id, id, id}, {"partner@outside.example|1"}},
        {"sent count by day through style 111, without the no-time rows", Reader::MailFlow, 118,
         "SELECT DISTINCT Cast(Convert(VarChar(10), SCAN_LOG_ORIGINATION_TIME , 111) As DateTime) , Count(Cast(Convert(VarChar(10) , "
         "SCAN_LOG_ORIGINATION_TIME , 111)As DateTime)) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE SCAN_LOG_EVENT_ID = 1027 AND "
         "EXCHANGE_ID = ? AND SCAN_LOG_ORIGINATION_TIME != '1900-01-01 00:00:00.000' group by (Cast(Convert(VarChar(10) , "
         "SCAN_LOG_ORIGINATION_TIME, 111) As DateTime)) Order by ((Cast(Convert(VarChar(10) , SCAN_LOG_ORIGINATION_TIME , 111) As DateTime))) DESC",
         {id}, {"2009-05-03 00:00:00.000|1", "2009-05-02 00:00:00.000|1", "2009-05-01 00:00:00.000|2"}},
        {"the 1900-01-01 rows stand for no time", Reader::Columns, 0,
         "SELECT SCAN_LOG_SUBJECT, SCAN_LOG_ORIGINATION_TIME FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE EXCHANGE_ID = ? AND "
         "SCAN_LOG_ORIGINATION_TIME = '1900-01-01 00:00:00.000'",
         {id}, {"Old|1900-01-01 00:00:00.000"}},
        {"sent size by user", Reader::MailFlow, 120,
         "SELECT DISTINCT [dbo].[GetSenderAddByID](SCAN_LOG_SENDER_ADD_ID) , SUM( SCAN_LOG_TOTAL_BYTES) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO "
         "WHERE SCAN_LOG_EVENT_ID = 1027 AND EXCHANGE_ID = ? group by [dbo].[GetSenderAddByID](SCAN_LOG_SENDER_ADD_ID) "
         "Order by (SUM( SCAN_LOG_TOTAL_BYTES)) DESC",
         {id}, {"jsmith@corp.example|3648", "mary@corp.example|300"}},
        {"user-pair totals with the user's two addresses bound", Reader::MailFlow, 121,
         "SELECT DISTINCT [dbo].[GetSenderAddByID](SCAN_LOG_RECIP_ADD_ID) , SUM( SCAN_LOG_TOTAL_BYTES) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO "
         "WHERE ([dbo].[GetSenderAddByID](SCAN_LOG_SENDER_ADD_ID) = ? OR [dbo].[GetSenderAddByID](SCAN_LOG_SENDER_ADD_ID) = ?) AND "
         "SCAN_LOG_EVENT_ID = 1027 AND EXCHANGE_ID = ? group by [dbo].[GetSenderAddByID](SCAN_LOG_RECIP_ADD_ID) Order by (SUM( SCAN_LOG_TOTAL_BYTES)) DESC",
         {"JSMITH@CORP.EXAMPLE", "John Smith", id}, {"partner@outside.example|2048", "mary@corp.example|1600"}},
        // ---- detail grids ----
        {"sent mails of a clicked sender", Reader::MailFlow, 1,
         "SELECT [dbo].[GetSenderAddByID](SCAN_LOG_SENDER_ADD_ID), [dbo].[GetSenderAddByID](SCAN_LOG_RECIP_ADD_ID) , SCAN_LOG_SUBJECT , "
         "SCAN_LOG_ORIGINATION_TIME , SCAN_LOG_TOTAL_BYTES From TOLVANE_TBL_MESSAGE_LOG_FILE_INFO where SCAN_LOG_EVENT_ID = 1027 AND "
         "EXCHANGE_ID = ? AND SCAN_LOG_ORIGINATION_TIME > ? AND SCAN_LOG_ORIGINATION_TIME < ? AND [dbo].[GetSenderAddByID](SCAN_LOG_SENDER_ADD_ID) =?",
         {id, "5-2-2009 00:00:00.000", "5-2-2009 23:59:59.000", "JSmith@corp.example"},
         {"jsmith@corp.example|mary@corp.example|Budget|2009-05-02 09:00:00.000|500"}},
        {"a subject compared as N'' text", Reader::MailFlow, 3,
         "SELECT [dbo].[GetSenderAddByID](SCAN_LOG_SENDER_ADD_ID) , [dbo].[GetSenderAddByID](SCAN_LOG_RECIP_ADD_ID) ,SCAN_LOG_SUBJECT , "
         "SCAN_LOG_ORIGINATION_TIME , SCAN_LOG_TOTAL_BYTES From TOLVANE_TBL_MESSAGE_LOG_FILE_INFO where EXCHANGE_ID = ? AND "
         "(SCAN_LOG_EVENT_ID = 1027 OR SCAN_LOG_EVENT_ID = 1028)AND SCAN_LOG_SUBJECT = N'offer'",
         {id}, {"partner@outside.example|mary@corp.example|Offer|2009-05-03 12:00:00.000|4096"}},
        {"mails of a day picked by DatePart against quoted numbers", Reader::MailFlow, 14,
         "SELECT [dbo].[GetSenderAddByID](SCAN_LOG_SENDER_ADD_ID) , [dbo].[GetSenderAddByID](SCAN_LOG_RECIP_ADD_ID) , SCAN_LOG_SUBJECT , "
         "SCAN_LOG_ORIGINATION_TIME , SCAN_LOG_TOTAL_BYTES From TOLVANE_TBL_MESSAGE_LOG_FILE_INFO where SCAN_LOG_EVENT_ID = 1027 AND "
         "EXCHANGE_ID = ? AND DatePart(Month , SCAN_LOG_ORIGINATION_TIME) = '5' AND DatePart(Day , SCAN_LOG_ORIGINATION_TIME) = ? "
         "AND DatePart(Year , SCAN_LOG_ORIGINATION_TIME) = ?",
         {id, "1", "2009"},
         {"jsmith@corp.example|mary@corp.example|Budget|2009-05-01 10:00:00.000|1000",
          "jsmith@corp.example|partner@outside.example|Hello|2009-05-01 11:00:00.000|2048"},
         true},
        {"message ids of the delivery report", Reader::Columns, 0,
         "SELECT DISTINCT SCAN_LOG_MSG_ID , [dbo].[GetSenderAddByID](SCAN_LOG_RECIP_ADD_ID) From TOLVANE_TBL_MESSAGE_LOG_FILE_INFO "
         "where SCAN_LOG_EVENT_ID = 1027 AND SCAN_LOG_ORIGINATION_TIME > ? AND SCAN_LOG_ORIGINATION_TIME < ? AND EXCHANGE_ID = ?",
         {"5-1-2009 00:00:00.000", "5-1-2009 23:59:59.000", id},
         {"<m1>|mary@corp.example", "<m2>|partner@outside.example"}, true},
        // ---- built-in reports ----
        {"server users of the traffic reports", Reader::Columns, 0,
         "SELECT DISTINCT EXCHANGE_USER_NAME, EXCHANGE_USER_MAIL_ADDRESS ,EXCHANGE_USER_ID FROM TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO "
         "where EXCHANGE_ID = ? AND IS_EXCHANGE_GROUP_MAIL_ADDRESS = 0 Order by EXCHANGE_USER_NAME",
         {id}, {"John Smith|jsmith@corp.example|2", "Mary Jones|mary@corp.example|3"}},
        {"the address ids of a user", Reader::Column, 0,
         "SELECT DISTINCT SENDER_ID FROM TOLVANE_TBL_SENDER_ADDRESS where EXCHANGE_ID = ? AND IS_EXCHANGE_USER_ID = ? ", {id, 2}, {"2"}},
        {"chronological traffic of a user's two address ids", Reader::MailFlow, 74,
         "SELECT SCAN_LOG_ORIGINATION_TIME, SCAN_LOG_SUBJECT From TOLVANE_TBL_MESSAGE_LOG_FILE_INFO where SCAN_LOG_EVENT_ID = 1027 AND "
         "EXCHANGE_ID = ? AND (SCAN_LOG_SENDER_ADD_ID = ? OR SCAN_LOG_SENDER_ADD_ID = ? ) AND SCAN_LOG_ORIGINATION_TIME > ? AND "
         "SCAN_LOG_ORIGINATION_TIME < ?",
         {id, 2, 2, "5-1-2009 00:00:00.000", "5-9-2009 23:59:59.000"},
         {"2009-05-01 10:00:00.000|Budget", "2009-05-01 11:00:00.000|Hello", "2009-05-02 09:00:00.000|Budget"}, true},
        {"daily traffic per sender and day", Reader::Columns, 0,
         "SELECT DISTINCT [dbo].[GetSenderAddByID](SCAN_LOG_SENDER_ADD_ID) , Cast(Convert(VarChar(10), SCAN_LOG_ORIGINATION_TIME , 111) As DateTime) , "
         "Count(Cast(Convert(VarChar(10) , SCAN_LOG_ORIGINATION_TIME , 111)As DateTime)) , SUM( SCAN_LOG_TOTAL_BYTES) FROM "
         "TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE SCAN_LOG_EVENT_ID = 1027 And EXCHANGE_ID = ? And [dbo].[ISEXCHANGEUSER](SCAN_LOG_RECIP_ADD_ID , ?) > 0 "
         "group by SCAN_LOG_SENDER_ADD_ID , (Cast(Convert(VarChar(10) , SCAN_LOG_ORIGINATION_TIME, 111) As DateTime)) Order by "
         "Count((Cast(Convert(VarChar(10) , SCAN_LOG_ORIGINATION_TIME , 111) As DateTime))) DESC",
         {id, id},
         {"jsmith@corp.example|1900-01-01 00:00:00.000|1|100", "jsmith@corp.example|2009-05-01 00:00:00.000|1|1000",
          "jsmith@corp.example|2009-05-02 00:00:00.000|1|500", "mary@corp.example|2009-05-03 00:00:00.000|1|300"},
         true},
        {"traffic level: sent within the organisation, all dates", Reader::Columns, 0, "EXEC SentMailWithin ?, ?, ?, ?, ?",
         {2, 2, id, "", ""}, {"3|1600"}},
        {"traffic level: sent outside", Reader::Columns, 0, "EXEC SentMailOutside ?, ?, ?, ?, ?", {2, 2, id, "", ""}, {"1|2048"}},
        {"traffic level: received within", Reader::Columns, 0, "EXEC ReciveMailWithin ?, ?, ?, ?, ?", {1, 1, id, "", ""}, {"2|1500"}},
        {"traffic level: received outside", Reader::Columns, 0, "EXEC ReciveMailOutside ?, ?, ?, ?, ?", {1, 1, id, "", ""},
         {"1|4096"}},
        {"traffic level over a period covers the whole end day", Reader::Columns, 0, "EXEC SentMailWithin ?, ?, ?, ?, ?",
         {1, 1, id, "5-3-2009 00:00:00.000", "5-3-2009 23:59:59.000"}, {"1|300"}},
        {"traffic between users: sent", Reader::MailFlow, 81, "EXEC TrafficSentMail ?, ?, ?, ?, ?", {2, 3, id, "", ""},
         {"1900-01-01 00:00:00.000|Old|100", "2009-05-01 10:00:00.000|Budget|1000", "2009-05-02 09:00:00.000|Budget|500"}},
        {"traffic between users: received within a period", Reader::MailFlow, 81, "EXEC TrafficReceivedMail ?, ?, ?, ?, ?",
         {3, 2, id, "5-2-2009 00:00:00.000", "5-2-2009 23:59:59.000"}, {"2009-05-02 09:00:00.000|Budget|500"}},
        {"senders of sent mails, the event compared with a quoted number", Reader::Column, 0,
         "SELECT [dbo].[GetSenderAddByID](SCAN_LOG_SENDER_ADD_ID) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE SCAN_LOG_EVENT_ID = '1027' "
         "AND EXCHANGE_ID = ? AND SCAN_LOG_ORIGINATION_TIME > ? AND SCAN_LOG_ORIGINATION_TIME < ?",
         {id, "5-1-2009 00:00:00.000", "5-1-2009 23:59:59.000"}, {"jsmith@corp.example", "jsmith@corp.example"}},
        {"traffic comparison by type", Reader::Columns, 0,
         "SELECT Count(SCAN_LOG_RECIP_ADD_ID) , SUM(SCAN_LOG_TOTAL_BYTES) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE SCAN_LOG_EVENT_ID = 1027 "
         "And EXCHANGE_ID = ? And [dbo].[ISEXCHANGEUSER](SCAN_LOG_RECIP_ADD_ID , ? ) > 0",
         {id, id}, {"4|1900"}},
        {"traffic growth series by day", Reader::Columns, 0,
         "Select Cast(Convert(VarChar(10), SCAN_LOG_ORIGINATION_TIME , 111) As DateTime) , count(Cast(Convert(VarChar(10), "
         "SCAN_LOG_ORIGINATION_TIME , 111) As DateTime)) , SUM(SCAN_LOG_TOTAL_BYTES) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE "
         "SCAN_LOG_EVENT_ID = 1027 AND EXCHANGE_ID = ? AND SCAN_LOG_ORIGINATION_TIME > ? AND SCAN_LOG_ORIGINATION_TIME < ? group by "
         "(Cast(Convert(VarChar(10) , SCAN_LOG_ORIGINATION_TIME, 111) As DateTime)) Order by ((Cast(Convert(VarChar(10) , "
         "SCAN_LOG_ORIGINATION_TIME , 111) As DateTime))) DESC",
         {id, "4-30-2009 00:00:00.000", "5-2-2009 23:59:59.000"},
         {"2009-05-02 00:00:00.000|1|500", "2009-05-01 00:00:00.000|2|3048"}},
        {"dashboard top senders", Reader::Columns, 0,
         "SELECT TOP 5 Count(SCAN_LOG_SENDER_ADD_ID), [dbo].[GetSenderAddByID](SCAN_LOG_SENDER_ADD_ID), SUM(SCAN_LOG_TOTAL_BYTES/(1024*1024)) "
         "FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE SCAN_LOG_EVENT_ID = 1027 AND EXCHANGE_ID = ? GROUP BY SCAN_LOG_SENDER_ADD_ID "
         "ORDER BY Count(SCAN_LOG_SENDER_ADD_ID) DESC",
         {id}, {"4|jsmith@corp.example|0", "1|mary@corp.example|0"}},
        // ---- web mail ----
        {"web-mail users", Reader::Column, 0,
         "Select Distinct [dbo].[GetSenderAddByID](OWA_USER_NAME_ID) from TOLVANE_TBL_IIS_LOG_FILE_INFO WHERE EXCHANGE_ID = ?", {id},
         {"CORP\\jsmith", "CORP\\mary"}, true},
        {"web-mail users matched by account, LIKE as SQL Server matches", Reader::Column, 0,
         "Select Distinct [dbo].[GetSenderAddByID](OWA_USER_NAME_ID) from TOLVANE_TBL_IIS_LOG_FILE_INFO WHERE EXCHANGE_ID = ? AND "
         "( [dbo].[GetSenderAddByID](OWA_USER_NAME_ID) LIKE ? OR [dbo].[GetSenderAddByID](OWA_USER_NAME_ID) LIKE ? )",
         {id, "%JSMITH", "%nobody"}, {"CORP\\jsmith"}},
        {"client computers", Reader::Column, 0,
         "Select Distinct [dbo].[GetHostIPByID](OWA_CLIENT_IP_ID) from TOLVANE_TBL_IIS_LOG_FILE_INFO WHERE EXCHANGE_ID = ?", {id},
         {"10.0.0.5", "10.0.0.6", "10.0.0.7"}, true},
        {"TOP 1 user of a user list", Reader::Columns, 0,
         "Select top 1 count(OWA_USER_NAME_ID) as USER_COUNT,[dbo].[GetSenderAddByID](OWA_USER_NAME_ID) from TOLVANE_TBL_IIS_LOG_FILE_INFO "
         "where EXCHANGE_ID = ? AND [dbo].[GetSenderAddByID](OWA_USER_NAME_ID) IN (?, ?) group by [dbo].[GetSenderAddByID](OWA_USER_NAME_ID) "
         "order by USER_COUNT desc",
         {id, "corp\\jsmith", "CORP\\mary"}, {"3|CORP\\jsmith"}},
        {"requests of a user within a period", Reader::Owa, 1,
         "Select OWA_ACCESS_DATE_TIME , [dbo].[GetHostIPByID](OWA_CLIENT_IP_ID) , OWA_BYTE_REQUESTED , OWA_BYTE_SENT , OWA_METHOD ,"
         "[dbo].[GetHostIPByID](OWA_SERVER_IP_ID) , [dbo].[GetPathNameByID](OWA_ACCESS_URl_STEAM_ID) From TOLVANE_TBL_IIS_LOG_FILE_INFO "
         "Where EXCHANGE_ID = ? AND [dbo].[GetSenderAddByID](OWA_USER_NAME_ID) = ? AND OWA_ACCESS_DATE_TIME > ? AND OWA_ACCESS_DATE_TIME < ?",
         {id, "corp\\mary", "5-2-2009 00:00:00.000", "5-2-2009 23:59:59.000"}, {"2009-05-02 09:00:00.000|10.0.0.7|10|500|GET|10.0.0.1|/owa/c"}},
        {"resource request details", Reader::Owa, 26,
         "SELECT DISTINCT [dbo].[GetPathNameByID](OWA_ACCESS_URl_STEAM_ID), OWA_METHOD, OWA_ACCESS_DATE_TIME FROM TOLVANE_TBL_IIS_LOG_FILE_INFO "
         "WHERE [dbo].[GetSenderAddByID](OWA_USER_NAME_ID) = ? AND EXCHANGE_ID = ?",
         {"CORP\\jsmith", id},
         {"/owa/a|GET|2009-05-01 10:00:00.000", "/owa/b|POST|2009-05-01 10:05:00.000", "/owa/a|GET|2009-05-02 08:00:00.000"}, true},
        {"web-mail users per day (style 111)", Reader::Columns, 0,
         "SELECT [dbo].[GetSenderAddByID](OWA_USER_NAME_ID), Cast(Convert(VarChar(10), OWA_ACCESS_DATE_TIME, 111) As DateTime) FROM "
         "TOLVANE_TBL_IIS_LOG_FILE_INFO WHERE EXCHANGE_ID = ? GROUP BY [dbo].[GetSenderAddByID](OWA_USER_NAME_ID), "
         "Cast(Convert(VarChar(10), OWA_ACCESS_DATE_TIME, 111) As DateTime) ORDER BY 2 DESC, 1",
         {id}, {"CORP\\jsmith|2009-05-02 00:00:00.000", "CORP\\mary|2009-05-02 00:00:00.000", "CORP\\jsmith|2009-05-01 00:00:00.000"}},
        {"web-mail users per time of day (style 108)", Reader::Columns, 0,
         "SELECT OWA_USER_NAME_ID, Cast(Convert(VarChar(10), OWA_ACCESS_DATE_TIME, 108) As DateTime) FROM TOLVANE_TBL_IIS_LOG_FILE_INFO "
         "WHERE EXCHANGE_ID = ? AND [dbo].[GetSenderAddByID](OWA_USER_NAME_ID) = ? GROUP BY OWA_USER_NAME_ID, "
         "Cast(Convert(VarChar(10), OWA_ACCESS_DATE_TIME, 108) As DateTime) ORDER BY 2 DESC",
         {id, "CORP\\MARY"}, {"6|1900-01-01 09:00:00.000"}},
        // ---- scans, stores and mailboxes ----
        {"last scan of the server", Reader::Column, 0,
         "SELECT TOP 1 SCAN_DATE AS MYDATE FROM TOLVANE_TBL_SCAN_INFO WHERE SERVER_NAME = ? GROUP BY SCAN_DATE ORDER BY SCAN_DATE DESC",
         {SqlParam::Ansi("exch01")}, {"2009-05-03 08:00:00.000"}},
        {"full scans of a domain and server", Reader::Columns, 0,
         "SELECT SCAN_ID, SCAN_DATE FROM TOLVANE_TBL_SCAN_INFO WHERE SCAN_TYPE = 1 AND DOAMIN_NAME = ? AND SERVER_NAME = ? ORDER BY SCAN_ID",
         {"corp", "EXCH01"}, {"1|2009-05-01 08:00:00.000", "2|2009-05-03 08:00:00.000"}},
        {"scans of a period with the style 113 date literal", Reader::Columns, 0,
         "SELECT SCAN_ID, Cast(Convert(VarChar(19), SCAN_DATE , 113) As DateTime) AS DATE1 FROM TOLVANE_TBL_SCAN_INFO WHERE SERVER_NAME = ? "
         "AND SCAN_DATE > ? AND SCAN_DATE < ? ORDER BY Cast(Convert(VarChar(19), SCAN_DATE , 113) As DateTime) DESC",
         {"EXCH01", "4-30-2009 00:00:00.000", "5-3-2009 23:59:59.000"}, {"2|2009-05-03 08:00:00.000", "1|2009-05-01 08:00:00.000"}},
        {"store sizes of the newest scan, its id bound as the text read", Reader::Columns, 0,
         "SELECT INFO_STORE_NAME, INFO_STORE_GROUP, INFO_STORE_SIZE, INFO_STORE_EDBSIZE, INFO_STORE_STMSIZE FROM "
         "TOLVANE_TBL_INFO_STORE_NAME_N_SIZE_INFO WHERE SCAN_ID = ? AND EXCHANGE_ID = ? ORDER BY INFO_STORE_SIZE DESC",
         {"2", id},
         {"Mailbox Database|First Storage Group|20971520|20971520|0", "Public Folder Database|First Storage Group|5242880|5242880|0"}},
        {"store types of the dashboard", Reader::Columns, 0,
         "SELECT INFO_STORE_TYPE, SUM(INFO_STORE_SIZE/(1024*1024)) FROM TOLVANE_TBL_INFO_STORE_NAME_N_SIZE_INFO WHERE EXCHANGE_ID = ? "
         "AND SCAN_ID = ? AND (INFO_STORE_TYPE = 1 OR INFO_STORE_TYPE = 0) GROUP BY INFO_STORE_TYPE ORDER BY INFO_STORE_TYPE DESC",
         {id, 2}, {"1|20", "0|5"}},
        {"chosen mailboxes as one parameter per name", Reader::Columns, 0,
         "SELECT MAIL_BOX_SIZE, MAIL_BOX_NAME FROM TOLVANE_TBL_EXCHANGE_MAIL_BOX_SIZE_INFO WHERE EXCHANGE_ID = ? AND SCAN_ID = ? AND "
         "MAIL_BOX_NAME IN (?, ?) ORDER BY MAIL_BOX_SIZE DESC",
         {id, "2", "alpha", "GAMMA"}, {"2097152|Alpha", "1048576|Gamma"}},
        {"mailbox series with the scan date", Reader::Columns, 0,
         "SELECT T2.SCAN_ID, T2.MAIL_BOX_NAME, T2.MAIL_BOX_SIZE, Cast(Convert(VarChar(19), T1.SCAN_DATE , 113) As DateTime) AS DATE1 FROM "
         "TOLVANE_TBL_EXCHANGE_MAIL_BOX_SIZE_INFO AS T2 INNER JOIN TOLVANE_TBL_SCAN_INFO AS T1 ON T1.SCAN_ID = T2.SCAN_ID WHERE "
         "T2.MAIL_BOX_NAME IN (?) AND T2.EXCHANGE_ID = ? AND T2.SCAN_ID BETWEEN ? AND ? ORDER BY DATE1 DESC",
         {"Alpha", id, 1, 2}, {"2|Alpha|2097152|2009-05-03 08:00:00.000", "1|Alpha|1048576|2009-05-01 08:00:00.000"}},
    };

    for (const FormCase& c : cases) {
        // Adds the name of the case to any failure until the end of this pass.
        SCOPED_TRACE(c.what);
        const QString sql = QString::fromUtf8(c.sql);
        // The number of columns follows from the bars in the first expected row: "3|1600" has one
        // bar and so two columns. Without expected rows there is nothing to count and 2 is taken,
        // which fits the one such case, a name with a count. A bar inside a value of the first row
        // would make the width too large.
        const int width = c.expected.isEmpty() ? 2 : int(c.expected.first().count(QLatin1Char('|'))) + 1;
        // Creates the empty lists up front in their final number, since the readers get pointers
        // to them and don't add columns themselves.
        QList<QStringList> columns(c.reader == Reader::Column ? 1 : width);
        QList<QStringList*> lists;
        // The loop variable must be a reference, or the pointers would lead to copies. From here
        // on, columns must not grow or shrink, because that could move the lists and leave the
        // pointers dangling.
        for (QStringList& l : columns)
            lists.append(&l);
        // Starts as false, so a new Reader value without a branch in the switch fails the case
        // instead of comparing empty lists.
        bool ok = false;
        switch (c.reader) {
        case Reader::Columns:
            ok = m_rs.QueryColumns(sql, lists, c.params);
            break;
        case Reader::Column:
            ok = m_rs.QueryColumn(sql, columns[0], c.params);
            break;
        case Reader::MailFlow:
            // Two separate numbers go in: the lists to fill, taken from the expected row, and the
            // columns of the kind, taken from the record class. Asking ColumnsOfKind keeps the
            // second in step with the class.
            ok = m_rs.FetchMailFlowRows(sql, c.kind, lists, int(CEMailFlowRecords::ColumnsOfKind(c.kind).size()), c.params);
            break;
        case Reader::Owa:
            // Works like the MailFlow branch, but the kinds are those of CCustomOWARecords. The
            // same number means other columns there: kind 1 has seven columns here and five for
            // mails.
            ok = m_rs.FetchOwaRows(sql, c.kind, lists, int(CCustomOWARecords::ColumnsOfKind(c.kind).size()), c.params);
            break;
        }
        // A statement that fails to run ends the whole test, so the cases after it are not tried.
        // A difference in the rows is reported further down and the loop goes on.
        ASSERT_TRUE(ok) << m_rs.GetLastError().toStdString();
        QStringList rows = Joined(columns);
        // A copy, because the case is const and sorting changes the list.
        QStringList expected = c.expected;
        // Without an ORDER BY, or with one that leaves ties, the server may return the rows in any
        // order. Both sides are then sorted as text and compared as sets that still count
        // duplicates. For the other cases the order is part of the check.
        if (c.unordered) {
            rows.sort();
            expected.sort();
        }
        EXPECT_EQ(rows, expected);
    }
}

// Builds the growth report step by step: one view per scan, a third that joins them, and a select
// that computes the growth in percent. FINAL is the second scan and INITIAL the first.
TEST_F(QueryForms, GrowthViewsJoinBothScansWithDashMarkers)
{
    const int id = m_rs.LookupExchangeId(QString::fromLatin1(kServer));
    // The divisor is written 1048576.0 to get a decimal division: 1572864 bytes give 1.50, where
    // whole numbers would give 1. The arg call with two texts fills %1 and %2 together, and the
    // following calls take the lowest number left, so the exchange id has to come before the scan
    // id.
    const QString view = QStringLiteral(
        "CREATE VIEW %1 AS SELECT MAIL_BOX_NAME, CAST(MAIL_BOX_SIZE/1048576.0 AS decimal(18,2)) AS %2 FROM "
        "TOLVANE_TBL_EXCHANGE_MAIL_BOX_SIZE_INFO WHERE EXCHANGE_ID = %3 AND SCAN_ID = %4");
    // View definitions embed their numbers; nothing in them comes from outside.
    ASSERT_TRUE(m_rs.ExecuteSQL(view.arg(QStringLiteral("View1"), QStringLiteral("FINAL")).arg(id).arg(2)));
    ASSERT_TRUE(m_rs.ExecuteSQL(view.arg(QStringLiteral("View2"), QStringLiteral("INITIAL")).arg(id).arg(1)));
    // The full outer join keeps mailboxes that are in one scan alone. Their missing size becomes
    // 0.0, the same as a mailbox that is really empty, so two more columns mark the difference.
    // Despite their names, MAIL_BOX_FINALSIZE and MAIL_BOX_INISIZE hold the mailbox name from each
    // scan, or "-" where it has none.
    ASSERT_TRUE(m_rs.ExecuteSQL(QStringLiteral(
        "CREATE VIEW View3 AS SELECT isnull(View1.MAIL_BOX_NAME, '-') AS MAIL_BOX_FINALSIZE, isnull(View2.MAIL_BOX_NAME, '-') AS "
        "MAIL_BOX_INISIZE, isnull(View1.MAIL_BOX_NAME, View2.MAIL_BOX_NAME) AS MAIL_BOX_NAME, isnull(View1.FINAL, 0.0) AS FINAL_SZ, "
        "isnull(View2.INITIAL, 0.0) AS INITIAL_SZ FROM View1 FULL OUTER JOIN View2 ON View1.MAIL_BOX_NAME = View2.MAIL_BOX_NAME")))
        << m_rs.GetLastError().toStdString();
    QStringList names, initial, final, growth;
    // Six columns are selected but four lists filled: the last two are the markers, and a "-" in
    // them replaces the 0.00 of that side. Alpha gives (2.00 - 1.00) / 1.00 * 100 = 100. Zero
    // would divide by 0, so the CASE yields NULL, which arrives as an empty text. SQL Server sorts
    // NULL lowest and so last in descending order; the final size then puts Zero (1.50) before
    // Gamma (1.00) and Beta (0.00).
    ASSERT_TRUE(m_rs.QuerySixColumns(
        QStringLiteral("SELECT MAIL_BOX_NAME, INITIAL_SZ, FINAL_SZ, CASE WHEN MAIL_BOX_INISIZE = '-' OR MAIL_BOX_FINALSIZE = '-' OR "
                       "INITIAL_SZ = 0 THEN NULL ELSE CAST((FINAL_SZ - INITIAL_SZ) AS FLOAT) / INITIAL_SZ * 100 END AS GROWTH, "
                       "MAIL_BOX_FINALSIZE, MAIL_BOX_INISIZE FROM View3 ORDER BY GROWTH DESC, FINAL_SZ DESC, INITIAL_SZ DESC"),
        names, initial, final, growth))
        << m_rs.GetLastError().toStdString();
    // The database is shared by the suite, and a second CREATE VIEW with the same name would fail.
    // View3 isn't bound to the schema, so the views it reads can be dropped before it.
    for (const char* v : {"View1", "View2", "View3"})
        EXPECT_TRUE(m_rs.ExecuteSQL(QStringLiteral("DROP VIEW %1").arg(QLatin1String(v))));
    // A mailbox missing from one scan shows "-" on that side and no growth; a zero initial
    // size gives no growth; rows without growth come last.
    EXPECT_EQ(names, (QStringList{"Alpha", "Zero", "Gamma", "Beta"}));
    // Zero shows 0.00 because it was scanned with that size, Gamma shows "-" because the first
    // scan doesn't have it.
    EXPECT_EQ(initial, (QStringList{"1.00", "0.00", "-", "2.00"}));
    EXPECT_EQ(final, (QStringList{"2.00", "1.50", "1.00", "-"}));
    EXPECT_EQ(growth, (QStringList{"100", "", "", ""}));
}

} // namespace
