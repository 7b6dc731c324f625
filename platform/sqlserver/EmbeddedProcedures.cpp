#include "platform/sqlserver/EmbeddedProcedures.h"

#include "platform/sqlserver/EmbeddedDatabase.h"
#include "platform/sqlserver/EmbeddedFunctions.h"
#include "platform/sqlserver/SqlDateTime.h"
#include "platform/win/CodePage.h"

#include <sqlite3.h>

#include <algorithm>

namespace {

// Declared lengths of the procedures' character parameters; SQL Server cuts longer values.
constexpr int kAddressLength = 440;
constexpr int kHostLength = 255;
constexpr int kNameLength = 200;
constexpr int kTextLength = 255;
constexpr int kSubjectLength = 1000;
constexpr int kPathLength = 1000;

QString Cut(const QString& s, int length)
{
    return s.size() > length ? s.left(length) : s;
}

QString TextArg(const SqlParams& a, int i)
{
    return i < a.size() ? a[i].toText() : QString();
}

// A date-time argument: a typed one as it is, a text as the session reads it (SET DATEFORMAT,
// LANGUAGE); false when the text is no date-time.
bool ArgToDateTime(const SqlParams& a, int i, const SqlSessionDates& session, SqlDateTime& dt)
{
    if (i < a.size() && a[i].kind() == SqlParam::Kind::DateTime) {
        dt = SqlDateTime::Of(a[i].dateTime());
        return dt.RoundToTicks();
    }
    return ParseSqlDateTime(QStringView(TextArg(a, i)), dt, session.DateTimeReading());
}

qint64 IntArg(const SqlParams& a, int i)
{
    if (i >= a.size())
        return 0;
    const SqlParam& p = a[i];
    if (p.isInteger())
        return p.integer();
    if (p.kind() == SqlParam::Kind::Double)
        return qint64(p.real());
    return LeadingInteger(p.toText());
}

// A date-time argument as the stored text, read as the session reads a text it converts to
// datetime (a typed date-time is itself); what cannot be read stands for "no time".
QString DateTimeArg(const SqlParams& a, int i, const SqlSessionDates& session)
{
    SqlDateTime dt;
    if (!ArgToDateTime(a, i, session, dt))
        dt = SqlDateTime();
    return dt.Canonical();
}

// The stored text of a date-time, written into out (or, for the rare value wider than the
// stored form, into wide).
std::string_view StoredDateTime(const SqlDateTime& dt, char (&out)[23], QByteArray& wide)
{
    if (dt.WriteCanonical(out))
        return std::string_view(out, sizeof out);
    wide = dt.Canonical().toLatin1();
    return BytesView(wide);
}

// The same for a date-time's bytes as DateTimeArg reads its text.
std::string_view CanonicalDateTime(std::string_view text, char (&out)[23], QByteArray& wide)
{
    SqlDateTime dt;
    if (!ParseSqlDateTime(text.data(), qsizetype(text.size()), dt))
        dt = SqlDateTime();
    return StoredDateTime(dt, out, wide);
}

// A date-time argument's UTF-8 as the procedure reads its text (which is read as Latin-1, so
// that a text beyond it does not read); what cannot be read stands for "no time".
SqlDateTime ArgDateTime(std::string_view text)
{
    SqlDateTime dt;
    bool ok = false;
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        ok = ParseSqlDateTime(text.data(), qsizetype(text.size()), dt);
    } else {
        const QByteArray latin = FromUtf8(text).toLatin1();
        ok = ParseSqlDateTime(latin.constData(), latin.size(), dt);
    }
    return ok ? dt : SqlDateTime();
}

// The time of day of a date-time, on the day that stands for none.
SqlDateTime TimeOfDay(const SqlDateTime& dt)
{
    SqlDateTime t;
    t.hour = dt.hour;
    t.minute = dt.minute;
    t.second = dt.second;
    t.msec = dt.msec;
    return t;
}

// A period bound: the day of a start text at 00:00:00.000, or the day after an end text's day
// (the end is not included), so that a period always covers whole days. Empty: no bound.
SqlParam PeriodBound(const SqlParams& a, int i, const SqlSessionDates& session, bool end)
{
    if (TextArg(a, i).trimmed().isEmpty())
        return SqlParam::Null();
    SqlDateTime dt;
    if (!ArgToDateTime(a, i, session, dt))
        throw SqlError(QStringLiteral("Conversion failed when converting date and/or time from character string."),
                       QStringLiteral("22007"), 241);
    SqlDateTime day = dt.DateOnly();
    if (end)
        day = day.AddDays(1);
    return SqlParam(day.Canonical());
}

struct Signature
{
    const char* name;
    const char* const* params; // parameter names, for SQL Server's messages
    int count;
    bool inserts;
    bool variable; // a shorter list is accepted (the last argument is the server name)
};

const char* const kMsgLogParams[] = {"@ScanId", "@LogDate", "@LogTime", "@ClientHost", "@ServerHost",
                                     "@Recipient", "@EventId", "@MessageId", "@Priority", "@TotalBytes",
                                     "@RecipientCount", "@OriginationTime", "@Encryption", "@Subject",
                                     "@Sender", "@ServerName"};
const char* const kIisParams[] = {"@ScanId", "@UriStem", "@AccessDateTime", "@ClientIp", "@BytesRequested",
                                  "@BytesSent", "@Method", "@ServerIp", "@IisServerName", "@ResourceName",
                                  "@UserName", "@ServerName"};
const char* const kUserParams[] = {"@UserName", "@MailAddress", "@IsGroup", "@ServerName"};
const char* const kStoreParams[] = {"@ScanId", "@StoreName", "@StorageGroup", "@StoreSize",
                                    "@StoreType", "@EdbSize", "@StmSize", "@ServerName"};
const char* const kStoreSizeParams[] = {"@ScanId", "@EdbTotal", "@StmTotal", "@ServerName"};
const char* const kMailboxParams[] = {"@ScanId", "@MailboxName", "@MailboxSize", "@FolderCount", "@ServerName"};
const char* const kTrafficParams[] = {"@FirstUserId", "@SecondUserId", "@ExchangeId", "@From", "@To"};
const char* const kLevelParams[] = {"@FirstAddressId", "@LastAddressId", "@ExchangeId", "@From", "@To"};

const Signature kProcedures[] = {
    {"InsertMSGLogInfo", kMsgLogParams, 16, true, false},
    {"InsertIISLog", kIisParams, 12, true, true},
    {"InsertUserAddress", kUserParams, 4, true, false},
    {"InsertInfoStoreNameAndSize", kStoreParams, 8, true, false},
    {"InsertInfoStoreSize", kStoreSizeParams, 4, true, false},
    {"InsertMailBoxSize", kMailboxParams, 5, true, false},
    {"TrafficSentMail", kTrafficParams, 5, false, false},
    {"TrafficReceivedMail", kTrafficParams, 5, false, false},
    {"SentMailWithin", kLevelParams, 5, false, false},
    {"SentMailOutside", kLevelParams, 5, false, false},
    {"ReciveMailWithin", kLevelParams, 5, false, false},
    {"ReciveMailOutside", kLevelParams, 5, false, false},
};

// The functions, and the helper procedures the T-SQL bodies share; the embedded engine has
// their work built into the procedures and the translation.
const char* const kFunctions[] = {"GetSenderAddByID",      "GetHostIPByID",        "GetPathNameByID",
                                  "ISEXCHANGEUSER",        "IsInternetUser",       "TolvaneGetExchangeId",
                                  "TolvaneGetAddressId",   "TolvaneGetHostId",     "TolvaneGetPathId",
                                  "TolvanePeriodStart",    "TolvanePeriodEnd",     "TolvaneUserAddresses",
                                  "TolvaneTrafficBetween", "TolvaneTrafficLevel"};

const Signature* Find(const QString& name)
{
    for (const Signature& s : kProcedures) {
        if (name.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0)
            return &s;
    }
    return nullptr;
}

void CheckArguments(const Signature& s, const SqlParams& args)
{
    const int n = int(args.size());
    if (n > s.count)
        throw SqlError(QStringLiteral("Procedure or function %1 has too many arguments specified.")
                           .arg(QLatin1String(s.name)),
                       QStringLiteral("42000"), 8144);
    if (n < s.count && !(s.variable && n >= 2))
        throw SqlError(QStringLiteral("Procedure or function '%1' expects parameter '%2', which was not supplied.")
                           .arg(QLatin1String(s.name), QLatin1String(s.params[n])),
                       QStringLiteral("42000"), 201);
}

// ---- identifiers of servers, addresses, hosts and paths -------------------------------------

// The ids remembered per connection stay few: a log of a million new paths must not keep a
// million texts.
constexpr qsizetype kMaxRememberedIds = 50000;

void Remember(EmbeddedTextIds& cache, std::string_view key, qint64 id)
{
    if (cache.size() >= size_t(kMaxRememberedIds))
        cache.clear();
    cache.Insert(key, id);
}

// A UTF-8 text cut to length UTF-16 characters, as SQL Server cuts a longer argument; the cut
// of a text beyond ASCII is written into scratch.
std::string_view CutUtf8(std::string_view s, int length, QByteArray& scratch)
{
    // UTF-8 never takes fewer bytes than UTF-16 characters.
    if (s.size() <= size_t(length))
        return s;
    for (size_t i = 0; i < s.size(); ++i) {
        if (static_cast<unsigned char>(s[i]) >= 0x80) {
            scratch = Cut(FromUtf8(s), length).toUtf8();
            return BytesView(scratch);
        }
    }
    return s.substr(0, size_t(length));
}

// The id of a name in a table of names (servers, hosts): looked up, or inserted.
qint64 NameId(EmbeddedDatabase& db, EmbeddedTextIds& cache, std::string_view name, const char* select, const char* insert)
{
    FoldUtf8(name, db.keyScratch);
    qint64 value = 0;
    if (cache.Find(BytesView(db.keyScratch), value))
        return value;
    if (!HeldCall(db, select).Bind(1, name).FirstInteger(value)) {
        HeldCall(db, insert).Bind(1, name).Run();
        value = sqlite3_last_insert_rowid(db.Handle());
    }
    Remember(cache, BytesView(db.keyScratch), value);
    return value;
}

qint64 ExchangeId(EmbeddedDatabase& db, std::string_view serverName)
{
    QByteArray scratch;
    return NameId(db, db.exchangeIds, CutUtf8(serverName, kTextLength, scratch),
                  "SELECT EXCHANGE_ID FROM TOLVANE_TBL_EXCHANGE WHERE EXCHANGE_NAME = ?1",
                  "INSERT INTO TOLVANE_TBL_EXCHANGE (EXCHANGE_NAME) VALUES (?1)");
}

qint64 HostId(EmbeddedDatabase& db, std::string_view host)
{
    QByteArray scratch;
    return NameId(db, db.hostIds, CutUtf8(host, kHostLength, scratch),
                  "SELECT HOST_ID FROM TOLVANE_TBL_HOST WHERE HOST_NAME = ?1",
                  "INSERT INTO TOLVANE_TBL_HOST (HOST_NAME) VALUES (?1)");
}

qint64 AddressId(EmbeddedDatabase& db, qint64 exchangeId, std::string_view address)
{
    QByteArray scratch;
    const std::string_view text = CutUtf8(address, kAddressLength, scratch);
    // The folded address, then the server's id (put after it, the address is not moved).
    QByteArray& key = db.keyScratch;
    FoldUtf8(text, key);
    key.append(reinterpret_cast<const char*>(&exchangeId), qsizetype(sizeof exchangeId));
    qint64 value = 0;
    if (db.addressIds.Find(BytesView(key), value))
        return value;
    if (!HeldCall(db, "SELECT SENDER_ID FROM TOLVANE_TBL_SENDER_ADDRESS WHERE EXCHANGE_ID = ?1 AND SENDER_ADDRESS = ?2")
             .Bind(1, exchangeId)
             .Bind(2, text)
             .FirstInteger(value)) {
        // An address of a known user or group is linked to it at once.
        qint64 owner = 0;
        HeldCall(db, "SELECT EXCHANGE_USER_ID FROM TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO WHERE EXCHANGE_ID = ?1 AND "
                     "(EXCHANGE_USER_MAIL_ADDRESS = ?2 OR EXCHANGE_USER_NAME = ?2) ORDER BY EXCHANGE_USER_ID LIMIT 1")
            .Bind(1, exchangeId)
            .Bind(2, text)
            .FirstInteger(owner);
        HeldCall(db, "INSERT INTO TOLVANE_TBL_SENDER_ADDRESS (EXCHANGE_ID, SENDER_ADDRESS, IS_EXCHANGE_USER_ID) "
                     "VALUES (?1, ?2, ?3)")
            .Bind(1, exchangeId)
            .Bind(2, text)
            .Bind(3, owner)
            .Run();
        value = sqlite3_last_insert_rowid(db.Handle());
    }
    Remember(db.addressIds, BytesView(key), value);
    return value;
}

qint64 PathId(EmbeddedDatabase& db, std::string_view path)
{
    QByteArray scratch;
    const std::string_view text = CutUtf8(path, kPathLength, scratch);
    FoldUtf8(text, db.keyScratch);
    qint64 value = 0;
    if (db.pathIds.Find(BytesView(db.keyScratch), value))
        return value;
    const qint64 hash = FoldedUtf8Hash(BytesView(db.keyScratch));
    if (!db.pathIdTable.Find(db, hash, text, value))
        value = db.pathIdTable.Insert(db, hash, text);
    Remember(db.pathIds, BytesView(db.keyScratch), value);
    return value;
}

// The same for the procedures' texts.
qint64 ExchangeId(EmbeddedDatabase& db, const QString& serverName)
{
    return ExchangeId(db, BytesView(serverName.toUtf8()));
}

// The scan rows' tables with their columns, in the order of the rows' values.
const char kMessageLogTarget[] =
    "TOLVANE_TBL_MESSAGE_LOG_FILE_INFO (EXCHANGE_ID, SCAN_ID, SCAN_LOG_ENTRY_DATE, SCAN_LOG_ENTRY_TIME, "
    "SCAN_LOG_CLIENT_HOST, SCAN_LOG_SERVER_HOST, SCAN_LOG_RECIP_ADD_ID, SCAN_LOG_EVENT_ID, SCAN_LOG_MSG_ID, "
    "SCAN_LOG_PRIORITY, SCAN_LOG_TOTAL_BYTES, SCAN_LOG_RECIPIENT_COUNT, SCAN_LOG_ORIGINATION_TIME, SCAN_LOG_ENCRYPTION, "
    "SCAN_LOG_SUBJECT, SCAN_LOG_SENDER_ADD_ID)";
const char kWebAccessTarget[] =
    "TOLVANE_TBL_IIS_LOG_FILE_INFO (EXCHANGE_ID, SCAN_ID, OWA_ACCESS_DATE_TIME, OWA_CLIENT_IP_ID, OWA_SERVER_IP_ID, "
    "OWA_USER_NAME_ID, OWA_ACCESS_URl_STEAM_ID, OWA_BYTE_REQUESTED, OWA_BYTE_SENT, OWA_METHOD, OWA_SERVER_NAME, "
    "OWA_RESOURCE_NAME)";

// Writes one row of a table: at once, as the procedure's INSERT (a row stored already fails it
// with SQL Server's error), or gathered into the batch's rows of the table. values(row) adds
// the row's values in column order.
template <class Values>
void WriteRow(EmbeddedDatabase& db, const char* target, int columns, EmbeddedProcedures::RowWrite write, Values values)
{
    EmbeddedRowBlock& rows = db.GatheredRows(target, columns);
    values(rows);
    if (write == EmbeddedProcedures::RowWrite::Gathered)
        rows.EndRow(db);
    else
        rows.WriteNow(db);
}

// ---- the procedures ----------------------------------------------------------------------

void InsertMsgLogInfo(EmbeddedDatabase& db, const SqlParams& a)
{
    QByteArray texts[16];
    const auto text = [&](int i) {
        texts[i] = TextArg(a, i).toUtf8();
        return BytesView(texts[i]);
    };
    // The date-times as the procedure's conversions read them, in the session's date order.
    const auto when = [&](int i) {
        texts[i] = DateTimeArg(a, i, db.Session()).toLatin1();
        return BytesView(texts[i]);
    };
    MessageLogValues v;
    v.scanId = IntArg(a, 0);
    v.date = when(1);
    v.time = when(2);
    v.clientHost = text(3);
    v.serverHost = text(4);
    v.recipient = text(5);
    v.eventId = IntArg(a, 6);
    v.messageId = text(7);
    v.priority = IntArg(a, 8);
    v.totalBytes = IntArg(a, 9);
    v.recipientCount = IntArg(a, 10);
    v.origination = when(11);
    v.encryption = IntArg(a, 12);
    v.subject = text(13);
    v.sender = text(14);
    v.serverName = text(15);
    EmbeddedProcedures::InsertMessageLog(db, v, EmbeddedProcedures::RowWrite::AtOnce);
}

void InsertIisLog(EmbeddedDatabase& db, const SqlParams& a)
{
    // The last value is the server being scanned; a shorter list leaves the last fields empty.
    const int n = int(a.size());
    QByteArray texts[12];
    const auto text = [&](int i) {
        texts[i] = (i < n - 1 ? TextArg(a, i) : QString()).toUtf8();
        return BytesView(texts[i]);
    };
    WebAccessValues v;
    v.scanId = n > 1 ? LeadingInteger(TextArg(a, 0)) : 0;
    v.uriStem = text(1);
    // The date-time as the procedure reads it (a text beyond Latin-1 does not read).
    texts[2] = (n > 3 ? DateTimeArg(a, 2, db.Session()) : SqlDateTime().Canonical()).toLatin1();
    v.accessTime = BytesView(texts[2]);
    v.clientIp = text(3);
    v.bytesRequested = n > 5 ? LeadingInteger(TextArg(a, 4)) : 0;
    v.bytesSent = n > 6 ? LeadingInteger(TextArg(a, 5)) : 0;
    v.method = text(6);
    v.serverIp = text(7);
    v.iisServerName = text(8);
    v.resource = text(9);
    v.userName = text(10);
    texts[11] = (n > 0 ? TextArg(a, n - 1) : QString()).toUtf8();
    v.serverName = BytesView(texts[11]);
    EmbeddedProcedures::InsertWebAccess(db, v, EmbeddedProcedures::RowWrite::AtOnce);
}

void InsertUserAddress(EmbeddedDatabase& db, const SqlParams& a)
{
    const qint64 exchange = ExchangeId(db, TextArg(a, 3));
    const QString name = Cut(TextArg(a, 0), kNameLength);
    const QString mail = Cut(TextArg(a, 1), kNameLength);
    db.Run("INSERT INTO TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO (EXCHANGE_ID, EXCHANGE_USER_NAME, "
           "EXCHANGE_USER_MAIL_ADDRESS, IS_EXCHANGE_GROUP_MAIL_ADDRESS) VALUES (?1, ?2, ?3, ?4)",
           {exchange, name, mail, IntArg(a, 2)});
    const qint64 user = sqlite3_last_insert_rowid(db.Handle());
    // Addresses seen before the user was known now belong to the user.
    db.Run("UPDATE TOLVANE_TBL_SENDER_ADDRESS SET IS_EXCHANGE_USER_ID = ?1 WHERE EXCHANGE_ID = ?2 AND "
           "(SENDER_ADDRESS = ?3 OR SENDER_ADDRESS = ?4)",
           {user, exchange, mail, name});
}

void InsertInfoStoreNameAndSize(EmbeddedDatabase& db, const SqlParams& a)
{
    const qint64 exchange = ExchangeId(db, TextArg(a, 7));
    db.Run("INSERT INTO TOLVANE_TBL_INFO_STORE_NAME_N_SIZE_INFO (EXCHANGE_ID, SCAN_ID, INFO_STORE_NAME, "
           "INFO_STORE_GROUP, INFO_STORE_SIZE, INFO_STORE_TYPE, INFO_STORE_EDBSIZE, INFO_STORE_STMSIZE) "
           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
           {exchange, IntArg(a, 0), Cut(TextArg(a, 1), kNameLength), Cut(TextArg(a, 2), kNameLength), IntArg(a, 3),
            IntArg(a, 4), IntArg(a, 5), IntArg(a, 6)});
}

void InsertInfoStoreSize(EmbeddedDatabase& db, const SqlParams& a)
{
    const qint64 exchange = ExchangeId(db, TextArg(a, 3));
    db.Run("INSERT INTO TOLVANE_TBL_INFO_STORE_SIZE_INFO (EXCHANGE_ID, SCAN_ID, INFO_STORE_EDB_TOTAL, "
           "INFO_STORE_STM_TOTAL) VALUES (?1, ?2, ?3, ?4)",
           {exchange, IntArg(a, 0), IntArg(a, 1), IntArg(a, 2)});
}

void InsertMailBoxSize(EmbeddedDatabase& db, const SqlParams& a)
{
    const qint64 exchange = ExchangeId(db, TextArg(a, 4));
    db.Run("INSERT INTO TOLVANE_TBL_EXCHANGE_MAIL_BOX_SIZE_INFO (EXCHANGE_ID, SCAN_ID, MAIL_BOX_NAME, MAIL_BOX_SIZE, "
           "MAIL_BOX_FOLDER_COUNT) VALUES (?1, ?2, ?3, ?4, ?5)",
           {exchange, IntArg(a, 0), Cut(TextArg(a, 1), kTextLength), IntArg(a, 2), IntArg(a, 3)});
}

// The messages one user sent to another (sent) or received from another, within a period.
const char* const kTrafficBetween =
    "SELECT SCAN_LOG_ORIGINATION_TIME, SCAN_LOG_SUBJECT, SCAN_LOG_TOTAL_BYTES FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO "
    "WHERE EXCHANGE_ID = ?3 AND SCAN_LOG_EVENT_ID = %1 AND ?1 > 0 AND ?2 > 0 "
    "AND %2 IN (SELECT SENDER_ID FROM TOLVANE_TBL_SENDER_ADDRESS WHERE EXCHANGE_ID = ?3 AND IS_EXCHANGE_USER_ID = ?1) "
    "AND %3 IN (SELECT SENDER_ID FROM TOLVANE_TBL_SENDER_ADDRESS WHERE EXCHANGE_ID = ?3 AND IS_EXCHANGE_USER_ID = ?2) "
    "AND (?4 IS NULL OR SCAN_LOG_ORIGINATION_TIME >= ?4) AND (?5 IS NULL OR SCAN_LOG_ORIGINATION_TIME < ?5) "
    "ORDER BY SCAN_LOG_ORIGINATION_TIME";

// Count and size of a user's traffic with the inside or the outside of the organisation.
// The user is given by two of its address ids (the first and the last that the address
// table lists for it); every address of the user that owns either counts, and the two ids
// themselves when no user owns them.
const char* const kTrafficLevel =
    "SELECT COUNT(M.SCAN_LOG_RECIP_ADD_ID), SUM(M.SCAN_LOG_TOTAL_BYTES) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO M "
    "WHERE M.EXCHANGE_ID = ?3 AND M.SCAN_LOG_EVENT_ID = %1 "
    "AND M.%2 IN (SELECT A.SENDER_ID FROM TOLVANE_TBL_SENDER_ADDRESS A WHERE A.EXCHANGE_ID = ?3 AND "
    "(A.SENDER_ID IN (?1, ?2) OR (A.IS_EXCHANGE_USER_ID > 0 AND A.IS_EXCHANGE_USER_ID IN "
    "(SELECT U.IS_EXCHANGE_USER_ID FROM TOLVANE_TBL_SENDER_ADDRESS U WHERE U.SENDER_ID IN (?1, ?2) AND "
    "U.EXCHANGE_ID = ?3)))) "
    "AND ifnull((SELECT P.IS_EXCHANGE_USER_ID FROM TOLVANE_TBL_SENDER_ADDRESS P WHERE P.SENDER_ID = M.%3 AND "
    "P.EXCHANGE_ID = ?3), 0) %4 0 "
    "AND (?4 IS NULL OR M.SCAN_LOG_ORIGINATION_TIME >= ?4) AND (?5 IS NULL OR M.SCAN_LOG_ORIGINATION_TIME < ?5)";

std::unique_ptr<ISqlCursor> Traffic(const std::shared_ptr<EmbeddedDatabase>& db, const SqlParams& a, bool sent)
{
    const QString sql = QString::fromLatin1(kTrafficBetween)
                            .arg(sent ? QStringLiteral("1027") : QStringLiteral("1028"),
                                 sent ? QStringLiteral("SCAN_LOG_SENDER_ADD_ID") : QStringLiteral("SCAN_LOG_RECIP_ADD_ID"),
                                 sent ? QStringLiteral("SCAN_LOG_RECIP_ADD_ID") : QStringLiteral("SCAN_LOG_SENDER_ADD_ID"));
    return db->OpenCursor(sql.toUtf8(),
                          {IntArg(a, 0), IntArg(a, 1), IntArg(a, 2), PeriodBound(a, 3, db->Session(), false),
                           PeriodBound(a, 4, db->Session(), true)},
                          db);
}

std::unique_ptr<ISqlCursor> TrafficLevel(const std::shared_ptr<EmbeddedDatabase>& db, const SqlParams& a, bool sent,
                                         bool within)
{
    const QString sql = QString::fromLatin1(kTrafficLevel)
                            .arg(sent ? QStringLiteral("1027") : QStringLiteral("1028"),
                                 sent ? QStringLiteral("SCAN_LOG_SENDER_ADD_ID") : QStringLiteral("SCAN_LOG_RECIP_ADD_ID"),
                                 sent ? QStringLiteral("SCAN_LOG_RECIP_ADD_ID") : QStringLiteral("SCAN_LOG_SENDER_ADD_ID"),
                                 within ? QStringLiteral(">") : QStringLiteral("="));
    return db->OpenCursor(sql.toUtf8(),
                          {IntArg(a, 0), IntArg(a, 1), IntArg(a, 2), PeriodBound(a, 3, db->Session(), false),
                           PeriodBound(a, 4, db->Session(), true)},
                          db);
}

} // namespace

namespace EmbeddedProcedures {

void InsertMessageLog(EmbeddedDatabase& db, const MessageLogValues& v, RowWrite write)
{
    const qint64 exchange = ExchangeId(db, v.serverName);
    const qint64 recipient = AddressId(db, exchange, v.recipient);
    const qint64 sender = AddressId(db, exchange, v.sender);
    char date[23], time[23], origination[23];
    QByteArray wideDate, wideTime, wideOrigination, client, server, messageId, subject;
    WriteRow(db, kMessageLogTarget, 16, write, [&](EmbeddedRowBlock& row) {
        row.Add(exchange)
            .Add(v.scanId)
            .Add(StoredDateTime(ArgDateTime(v.date).DateOnly(), date, wideDate))
            .Add(StoredDateTime(TimeOfDay(ArgDateTime(v.time)), time, wideTime))
            .Add(CutUtf8(v.clientHost, kHostLength, client))
            .Add(CutUtf8(v.serverHost, kHostLength, server))
            .Add(recipient)
            .Add(v.eventId)
            .Add(CutUtf8(v.messageId, kTextLength, messageId))
            .Add(v.priority)
            .Add(v.totalBytes)
            .Add(v.recipientCount)
            .Add(StoredDateTime(ArgDateTime(v.origination), origination, wideOrigination))
            .Add(v.encryption)
            .Add(CutUtf8(v.subject, kSubjectLength, subject))
            .Add(sender);
    });
}

void InsertWebAccess(EmbeddedDatabase& db, const WebAccessValues& v, RowWrite write)
{
    const qint64 exchange = ExchangeId(db, v.serverName);
    const qint64 client = HostId(db, v.clientIp);
    const qint64 serverIp = HostId(db, v.serverIp);
    const qint64 path = PathId(db, v.uriStem);
    const qint64 user = AddressId(db, exchange, v.userName);
    char when[23];
    QByteArray wide, method, server, resource;
    WriteRow(db, kWebAccessTarget, 12, write, [&](EmbeddedRowBlock& row) {
        row.Add(exchange)
            .Add(v.scanId)
            .Add(CanonicalDateTime(v.accessTime, when, wide))
            .Add(client)
            .Add(serverIp)
            .Add(user)
            .Add(path)
            .Add(v.bytesRequested)
            .Add(v.bytesSent)
            .Add(CutUtf8(v.method, kTextLength, method))
            .Add(CutUtf8(v.iisServerName, kTextLength, server))
            .Add(CutUtf8(v.resource, kTextLength, resource));
    });
}

void UserAddress(EmbeddedDatabase& db, qint64 exchangeId, bool byMail, const QString& address, QString& value)
{
    const QByteArray text = address.toUtf8();
    QuickLookup rows(db, byMail ? "SELECT EXCHANGE_USER_NAME FROM TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO "
                                  "WHERE EXCHANGE_ID = ?1 AND EXCHANGE_USER_MAIL_ADDRESS = ?2"
                                : "SELECT EXCHANGE_USER_MAIL_ADDRESS FROM TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO "
                                  "WHERE EXCHANGE_ID = ?1 AND EXCHANGE_USER_NAME = ?2");
    rows.Bind(1, exchangeId).Bind(2, std::string_view(text.constData(), size_t(text.size())));
    while (rows.Next()) {
        const QByteArrayView found = rows.Blob(0);
        value = QString::fromUtf8(found.data(), found.size());
    }
}

void GatherInIndexOrder(EmbeddedDatabase& db, ScanTable table)
{
    if (table == ScanTable::MessageLog) // the key: (EXCHANGE_ID, SCAN_LOG_MSG_ID, SCAN_LOG_EVENT_ID, SCAN_LOG_RECIP_ADD_ID)
        db.GatheredRows(kMessageLogTarget, 16).SetOrder({{0}, {8, true}, {7}, {6}});
    else // (EXCHANGE_ID, OWA_USER_NAME_ID), then the client
        db.GatheredRows(kWebAccessTarget, 12).SetOrder({{0}, {5}, {3}});
}

bool IsNativeRoutine(const QString& name)
{
    if (Find(name) != nullptr)
        return true;
    for (const char* f : kFunctions) {
        if (name.compare(QLatin1String(f), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool IsInsertProcedure(const QString& name)
{
    const Signature* s = Find(name);
    return s != nullptr && s->inserts;
}

std::unique_ptr<ISqlCursor> Run(const std::shared_ptr<EmbeddedDatabase>& db, const QString& name, const SqlParams& args)
{
    const Signature* s = Find(name);
    if (s == nullptr)
        throw SqlError(QStringLiteral("Could not find stored procedure '%1'.").arg(name), QStringLiteral("42000"), 2812);
    if (db->IsMaster())
        throw SqlError(QStringLiteral("Could not find stored procedure '%1'.").arg(name), QStringLiteral("42000"), 2812);
    CheckArguments(*s, args);
    const QString n = QString::fromLatin1(s->name);
    if (n == QLatin1String("InsertMSGLogInfo"))
        InsertMsgLogInfo(*db, args);
    else if (n == QLatin1String("InsertIISLog"))
        InsertIisLog(*db, args);
    else if (n == QLatin1String("InsertUserAddress"))
        InsertUserAddress(*db, args);
    else if (n == QLatin1String("InsertInfoStoreNameAndSize"))
        InsertInfoStoreNameAndSize(*db, args);
    else if (n == QLatin1String("InsertInfoStoreSize"))
        InsertInfoStoreSize(*db, args);
    else if (n == QLatin1String("InsertMailBoxSize"))
        InsertMailBoxSize(*db, args);
    else if (n == QLatin1String("TrafficSentMail"))
        return Traffic(db, args, true);
    else if (n == QLatin1String("TrafficReceivedMail"))
        return Traffic(db, args, false);
    else if (n == QLatin1String("SentMailWithin"))
        return TrafficLevel(db, args, true, true);
    else if (n == QLatin1String("SentMailOutside"))
        return TrafficLevel(db, args, true, false);
    else if (n == QLatin1String("ReciveMailWithin"))
        return TrafficLevel(db, args, false, true);
    else if (n == QLatin1String("ReciveMailOutside"))
        return TrafficLevel(db, args, false, false);
    return nullptr;
}

} // namespace EmbeddedProcedures
