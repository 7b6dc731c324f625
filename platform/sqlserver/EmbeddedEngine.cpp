#include "platform/sqlserver/EmbeddedEngine.h"

#include "platform/sqlserver/ConnectionString.h"
#include "platform/sqlserver/EmbeddedDatabase.h"
#include "platform/sqlserver/EmbeddedFunctions.h"
#include "platform/sqlserver/EmbeddedProcedures.h"
#include "platform/sqlserver/ScanRowWriter.h"
#include "platform/win/ModuleFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include <malloc.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

const char* const kFileSuffix = ".db";

bool IsSystemDatabase(const QString& name)
{
    static const char* const names[] = {"master", "model", "msdb", "tempdb"};
    for (const char* n : names) {
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// A database name becomes a file name: it must not reach outside the databases folder.
void CheckDatabaseName(const QString& name)
{
    bool ok = !name.isEmpty() && name.size() <= 123 && name.trimmed() == name && !name.startsWith(QLatin1Char('.'));
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20 ||
            c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('"') || c == QLatin1Char('<') ||
            c == QLatin1Char('>') || c == QLatin1Char('|'))
            ok = false;
    }
    if (!ok)
        throw SqlError(QStringLiteral("The database name '%1' is not valid for the embedded engine.").arg(name),
                       QStringLiteral("42000"), 1038);
}

sqlite3* OpenFile(const QString& path, bool create)
{
    // The library keeps no lookaside memory here, so each row of a scan costs a dozen of its
    // allocations: without its memory statistics they take no lock. Set before the library
    // starts, i.e. before the first connection.
    static const int memoryStatistics = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    Q_UNUSED(memoryStatistics);
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close_v2(db);
        throw SqlError(message, QStringLiteral("08001"), rc);
    }
    sqlite3_extended_result_codes(db, 1);
    return db;
}

// The functions come with the connection's EmbeddedDatabase, which holds their session.
void Configure(sqlite3* db, bool file)
{
    if (file)
        ApplyEmbeddedFileSettings(db);
}

void CreateDatabaseFile(const QString& name)
{
    CheckDatabaseName(name);
    if (IsSystemDatabase(name) || !FindEmbeddedDatabaseFile(name).isEmpty())
        throw SqlError(QStringLiteral("Database '%1' already exists. Choose a different database name.").arg(name),
                       QStringLiteral("42000"), 1801);
    const QString folder = EmbeddedDatabaseFolder();
    if (!EnsureFolder(folder))
        throw SqlError(QStringLiteral("The folder %1 could not be created.").arg(folder), QStringLiteral("HY000"), 5123);
    KeepOwnerOnly(folder);
    const QString path = folder + name + QLatin1String(kFileSuffix);
    // The file holds every sender, recipient, subject and web-mail access: it is the
    // owner's alone, and so are the journal files that SQLite makes with its mode.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        throw SqlError(QStringLiteral("The database '%1' could not be created.").arg(name), QStringLiteral("HY000"), 1802);
    ::close(fd);
    sqlite3* db = OpenFile(path, false);
    // So is the size of its pages, fixed before anything is written.
    sqlite3_exec(db, QByteArray("PRAGMA page_size=" + QByteArray::number(kEmbeddedPageSize)).constData(), nullptr, nullptr,
                 nullptr);
    // WAL is a property of the file: set it once here.
    const int rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
    if (rc != SQLITE_OK)
        throw SqlError(QStringLiteral("The database '%1' could not be created.").arg(name), QStringLiteral("HY000"), 1802);
}

void RefreshSysdatabases(EmbeddedDatabase& db)
{
    db.Run("CREATE TEMP TABLE IF NOT EXISTS tsn_sysdatabases (name TEXT COLLATE TSN_NOCASE, dbid INTEGER, "
           "filename TEXT COLLATE TSN_NOCASE)");
    db.Run("DELETE FROM temp.tsn_sysdatabases");
    int id = 5; // the numbers below 5 belong to SQL Server's system databases
    for (const QString& name : ListEmbeddedDatabases())
        db.Run("INSERT INTO temp.tsn_sysdatabases (name, dbid, filename) VALUES (?1, ?2, ?3)",
               {name, id++, FindEmbeddedDatabaseFile(name)});
}

// SET DATEFORMAT, DATEFIRST and LANGUAGE (which brings its date order and first day along),
// for the connection's later statements.
void ApplySessionOption(SqlSessionDates& session, const TranslatedStatement& st)
{
    if (st.name == QLatin1String("DATEFIRST")) {
        session.dateFirst = st.value.toInt();
    } else if (st.name == QLatin1String("DATEFORMAT")) {
        static const char* const orders[] = {"MDY", "DMY", "YMD", "YDM", "MYD", "DYM"};
        for (int k = 0; k < 6; ++k) {
            if (st.value == QLatin1String(orders[k]))
                session.order = SqlDateOrder(k);
        }
    } else if (const SqlLanguage* language = FindSqlLanguage(st.value)) {
        session.language = language;
        session.order = language->order;
        session.dateFirst = language->dateFirst;
    }
}

class EmbeddedConnection : public ISqlConnection, public IScanRowWriter, public IEmbeddedPageCache
{
public:
    EmbeddedConnection(std::shared_ptr<EmbeddedDatabase> db) : m_db(std::move(db)) {}
    ~EmbeddedConnection() override { Close(); }

    void Execute(const QString& sql, const SqlParams& params) override { Query(sql, params); }

    std::unique_ptr<ISqlCursor> Query(const QString& sql, const SqlParams& params) override
    {
        TraceSqlStatement(sql);
        std::shared_ptr<EmbeddedDatabase> db = Db();
        const std::shared_ptr<const TranslatedBatch> batch = db->Translation(sql);
        // A batch answers with its first result set, as SQL Server's does; the statements
        // after it still run.
        std::unique_ptr<ISqlCursor> first;
        std::unique_ptr<ISqlCursor> result;
        const auto keepFirst = [&first, &result](bool more) {
            if (first || !result || result->ColumnCount() == 0)
                return;
            first = more ? BufferRows(*result) : std::move(result);
        };
        for (const TranslatedStatement& st : batch->statements) {
            keepFirst(true);
            result.reset();
            const bool insertCall = st.kind == TranslatedStatement::Kind::Procedure &&
                                    EmbeddedProcedures::IsInsertProcedure(st.name);
            if (insertCall)
                db->BeginInsertBatch();
            else
                db->FlushInsertBatch();
            switch (st.kind) {
            case TranslatedStatement::Kind::NoOp:
                break;
            case TranslatedStatement::Kind::SessionOption:
                ApplySessionOption(db->Session(), st);
                break;
            case TranslatedStatement::Kind::DefineRoutine:
                // The schema's procedures and functions are built into the engine.
                if (!EmbeddedProcedures::IsNativeRoutine(st.name))
                    throw SqlError(QStringLiteral("The embedded database engine has no procedure or function '%1'.")
                                       .arg(st.name),
                                   QStringLiteral("42000"), 2812);
                break;
            case TranslatedStatement::Kind::CreateDatabase:
                CreateDatabaseFile(st.name);
                break;
            case TranslatedStatement::Kind::Procedure: {
                SqlParams args;
                for (const TranslatedArg& a : st.args) {
                    if (a.paramIndex < 0)
                        args.append(a.literal);
                    else if (a.paramIndex < params.size())
                        args.append(params[a.paramIndex]);
                    else
                        throw SqlError(QStringLiteral("The statement has more parameter markers than bound values."),
                                       QStringLiteral("07002"));
                }
                result = EmbeddedProcedures::Run(db, st.name, args);
                if (insertCall)
                    db->EndInsertCall();
                break;
            }
            case TranslatedStatement::Kind::Sqlite:
                FitPageCache(*db, st.sql);
                if (st.usesSysdatabases)
                    RefreshSysdatabases(*db);
                // Ids remembered by the insert procedures may name rows that a rollback or a
                // deletion took away.
                if (st.sql == "ROLLBACK" || st.sql.startsWith("DELETE") || st.sql.startsWith("delete"))
                    db->ClearIdCaches();
                // A statement of its own may store paths that the filter does not know yet.
                db->pathIdTable.Recheck();
                result = db->OpenCursor(st.sql, params, db, st.columnScales);
                if (st.changesSchema) {
                    result.reset();
                    if (!st.viewName.isEmpty()) {
                        if (st.dropsView)
                            db->ForgetViewScales(st.viewName);
                        else
                            db->StoreViewScales(st.viewName, st.viewScales);
                    }
                    db->SchemaChanged();
                }
                break;
            }
        }
        keepFirst(false);
        if (first)
            return first;
        return NoRows();
    }

    void SetQueryTimeout(int seconds) override
    {
        if (m_db)
            m_db->SetQueryTimeout(seconds);
    }

    void Close() override
    {
        if (!m_db)
            return;
        std::shared_ptr<EmbeddedDatabase> db = std::move(m_db);
        db->pathIdTable.OnFilterGrowing(nullptr); // the callback names this connection
        db->FlushInsertBatch();
        if (m_scanning) {
            try {
                db->BuildDeferredIndexes();
            } catch (const SqlError&) {
                // They stay listed: the next scan builds them.
            }
            db->CheckpointWhileScanning(false);
            sqlite3_wal_checkpoint_v2(db->Handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        }
    }

    bool IsEmbedded() const override { return true; }
    IScanRowWriter* ScanRowWriter() override { return this; }

    void SetPageCacheKiB(int kib) override
    {
        m_readerCacheKiB = kib;
        FitPageCache(*Db(), {});
    }

    // The scan's rows without statement texts, parameter lists or translations: the insert
    // procedures' effect, called directly, in the engine's insert batch.
    void InsertMessageLog(const MessageLogValues& values) override
    {
        EmbeddedDatabase& db = ScanDb();
        db.BeginInsertBatch();
        if (!m_messageTableSeen) {
            // Its key leads with the message id, which comes in no order: built by one sort too.
            const bool deferred = db.DeferIndexesOfEmptyTable("TOLVANE_TBL_MESSAGE_LOG_FILE_INFO", true);
            WarmUnlessDeferred(db, deferred);
            if (!deferred)
                EmbeddedProcedures::GatherInIndexOrder(db, EmbeddedProcedures::ScanTable::MessageLog);
            m_messageTableSeen = true;
        }
        EmbeddedProcedures::InsertMessageLog(db, values, EmbeddedProcedures::RowWrite::Gathered);
        db.EndInsertCall();
    }
    void InsertWebAccess(const WebAccessValues& values) override
    {
        EmbeddedDatabase& db = ScanDb();
        db.BeginInsertBatch();
        if (!m_webTableSeen) {
            const bool deferred = db.DeferIndexesOfEmptyTable("TOLVANE_TBL_IIS_LOG_FILE_INFO");
            WarmUnlessDeferred(db, db.DeferIndexesOfEmptyTable("TOLVANE_TBL_PATH") && deferred);
            if (!deferred)
                EmbeddedProcedures::GatherInIndexOrder(db, EmbeddedProcedures::ScanTable::WebAccess);
            m_webTableSeen = true;
        }
        EmbeddedProcedures::InsertWebAccess(db, values, EmbeddedProcedures::RowWrite::Gathered);
        db.EndInsertCall();
    }
    void CommitRows() override { Db()->FlushInsertBatch(); }
    void FinishScan() override
    {
        if (m_scanning)
            Db()->BuildDeferredIndexes();
        else
            Db()->FlushInsertBatch();
    }
    void UserAddress(qint64 exchangeId, bool byMail, const QString& address, QString& value) override
    {
        EmbeddedProcedures::UserAddress(*Db(), exchangeId, byMail, address, value);
    }

private:
    EmbeddedDatabase& ScanDb()
    {
        std::shared_ptr<EmbeddedDatabase> db = Db();
        if (!m_scanning) {
            // A scan's connection does not stop after every few thousand pages to copy the log
            // into the file: a thread of its own copies each commit's pages while the scan goes
            // on, and the scan copies what is left when it closes. Its page cache stays small,
            // so that its memory does not follow the size of the logs: a log of a hundred
            // thousand lines fills it already, and a larger one is no faster with more.
            m_scanning = true;
            sqlite3_wal_autocheckpoint(db->Handle(), 0);
            db->CheckpointWhileScanning(true);
            SetCacheKiB(db->Handle(), kEmbeddedScanCacheKiB);
            // The filter of stored paths grows with the paths: in the small page cache of a
            // scan into empty tables it takes the place of pages, down to half the cache, so
            // that the scan's memory stays the same as its logs grow. (The pages go first,
            // and their memory back to the system, before the filter takes its own.)
            EmbeddedDatabase* raw = db.get();
            db->pathIdTable.OnFilterGrowing([this, raw](int kib) {
                if (m_warm)
                    return;
                SetCacheKiB(raw->Handle(), std::max(kEmbeddedScanCacheKiB / 2, kEmbeddedScanCacheKiB - kib));
                malloc_trim(0);
            });
            // Indexes an earlier scan did not live to build.
            db->BuildDeferredIndexes();
        }
        return *db;
    }
    // Rows into a table that holds rows already go into its indexes one by one, at places all
    // over them (each address's entries, say): those places stay in a page cache larger than
    // the small one of a scan into empty tables.
    void WarmUnlessDeferred(EmbeddedDatabase& db, bool deferred)
    {
        if (deferred)
            return;
        m_warm = true;
        SetCacheKiB(db.Handle(), kEmbeddedFilledScanCacheKiB);
    }
    // A reader's connection keeps its small page cache while it reads. Rows it deletes or
    // changes go through every index of their table at places all over it: those pages stay
    // in the cache of a file connection until the transaction ends (in a small one they would
    // be written out and read back again and again).
    void FitPageCache(EmbeddedDatabase& db, const QByteArray& next)
    {
        if (m_readerCacheKiB == 0)
            return;
        const bool changesRows = !sqlite3_get_autocommit(db.Handle()) || next.startsWith("BEGIN") ||
                                 next.startsWith("DELETE") || next.startsWith("delete") || next.startsWith("UPDATE") ||
                                 next.startsWith("INSERT");
        const int kib = changesRows ? kEmbeddedFileCacheKiB : m_readerCacheKiB;
        if (kib == m_cacheKiB)
            return;
        SetCacheKiB(db.Handle(), kib);
        m_cacheKiB = kib;
    }
    int m_readerCacheKiB = 0; // 0: not a reader's connection
    int m_cacheKiB = kEmbeddedFileCacheKiB;
    bool m_scanning = false;
    bool m_warm = false;
    bool m_messageTableSeen = false;
    bool m_webTableSeen = false;

    std::shared_ptr<EmbeddedDatabase> Db() const
    {
        if (!m_db)
            throw SqlError(QStringLiteral("The connection is closed."), QStringLiteral("08003"));
        return m_db;
    }

    // The rest of a cursor's rows, read now, so that later statements cannot change them.
    static std::unique_ptr<ISqlCursor> BufferRows(ISqlCursor& from)
    {
        class Buffered : public ISqlCursor
        {
        public:
            int ColumnCount() const override { return int(columns.size()); }
            SqlColumnInfo Column(int index) const override { return columns.value(index); }
            bool Next() override { return ++row < rows.size(); }
            QString Value(int index, bool* isNull) override
            {
                const bool valid = row >= 0 && row < rows.size() && index >= 0 && index < columns.size();
                if (isNull)
                    *isNull = !valid || nulls[row][index];
                return valid ? rows[row][index] : QString();
            }
            int FetchBlock(const QVector<int>& maxChars, int maxRows, SqlRowBlock& block) override
            {
                block.rows = 0;
                block.columns = QVector<QStringList>(maxChars.size());
                block.status.clear();
                while (block.rows < maxRows && Next()) {
                    SqlRowStatus status = SqlRowStatus::Success;
                    for (int c = 0; c < maxChars.size(); ++c) {
                        QString v = Value(c, nullptr);
                        if (v.size() > maxChars[c]) {
                            v.truncate(maxChars[c]);
                            status = SqlRowStatus::SuccessWithInfo;
                        }
                        block.columns[c].append(v);
                    }
                    block.status.append(status);
                    ++block.rows;
                }
                return block.rows;
            }
            QVector<SqlColumnInfo> columns;
            QVector<QStringList> rows;
            QVector<QVector<bool>> nulls;
            qsizetype row = -1;
        };
        auto out = std::make_unique<Buffered>();
        for (int c = 0; c < from.ColumnCount(); ++c)
            out->columns.append(from.Column(c));
        while (from.Next()) {
            QStringList values;
            QVector<bool> nulls;
            for (int c = 0; c < from.ColumnCount(); ++c) {
                bool isNull = false;
                values.append(from.Value(c, &isNull));
                nulls.append(isNull);
            }
            out->rows.append(values);
            out->nulls.append(nulls);
        }
        return out;
    }

    static std::unique_ptr<ISqlCursor> NoRows()
    {
        class Empty : public ISqlCursor
        {
        public:
            int ColumnCount() const override { return 0; }
            SqlColumnInfo Column(int) const override { return {}; }
            bool Next() override { return false; }
            QString Value(int, bool* isNull) override
            {
                if (isNull)
                    *isNull = true;
                return QString();
            }
            int FetchBlock(const QVector<int>& maxChars, int, SqlRowBlock& block) override
            {
                block.rows = 0;
                block.columns = QVector<QStringList>(maxChars.size());
                block.status.clear();
                return 0;
            }
        };
        return std::make_unique<Empty>();
    }

    std::shared_ptr<EmbeddedDatabase> m_db;
};

} // namespace

QString EmbeddedDatabaseFolder()
{
    return GetModuleFolder() + QStringLiteral("Databases/");
}

QStringList ListEmbeddedDatabases()
{
    QStringList names;
    const QDir dir(EmbeddedDatabaseFolder());
    for (const QFileInfo& f : dir.entryInfoList({QStringLiteral("*") + QLatin1String(kFileSuffix)}, QDir::Files)) {
        const QString name = f.fileName().chopped(int(qstrlen(kFileSuffix)));
        if (!name.isEmpty())
            names.append(name);
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

QString FindEmbeddedDatabaseFile(const QString& name)
{
    for (const QString& n : ListEmbeddedDatabases()) {
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return EmbeddedDatabaseFolder() + n + QLatin1String(kFileSuffix);
    }
    return QString();
}

std::unique_ptr<ISqlConnection> ConnectEmbedded(const QString& connectString, int queryTimeoutSeconds)
{
    const QList<ConnectionAttribute> attributes = OdbcConnectionString::Parse(connectString);
    QString database = OdbcConnectionString::Value(attributes, QStringLiteral("Database")).trimmed();
    sqlite3* handle = nullptr;
    QString name;
    if (database.isEmpty() || IsSystemDatabase(database)) {
        handle = OpenFile(QStringLiteral(":memory:"), true);
        Configure(handle, false);
    } else {
        CheckDatabaseName(database);
        const QString path = FindEmbeddedDatabaseFile(database);
        if (path.isEmpty())
            throw SqlError(QStringLiteral("Cannot open database \"%1\" requested by the login. The login failed.")
                               .arg(database),
                           QStringLiteral("42000"), 4060);
        handle = OpenFile(path, false);
        Configure(handle, true);
        name = QFileInfo(path).completeBaseName();
    }
    auto db = std::make_shared<EmbeddedDatabase>(handle, name);
    db->SetQueryTimeout(queryTimeoutSeconds);
    return std::make_unique<EmbeddedConnection>(std::move(db));
}
