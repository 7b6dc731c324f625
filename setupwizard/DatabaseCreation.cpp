/*
 * Connects to a SQL Server, looks for the chosen database and, where the route allows it, creates
 * it and fills it from the schema script. The three public entry points differ in the Route they
 * hand to RunRoute, which uses two connections in turn: one to the server for the lookup and
 * CREATE DATABASE, then one to the new database for the script. CMorvikDatabase holds the
 * connection and the latest failure text, which a later failure replaces.
 */
#include "setupwizard/DatabaseCreation.h"

#include "data/ConnectionStrings.h"
#include "data/DatabaseSteps.h"
#include "data/SchemaScript.h"
#include "platform/sqlserver/ConnectionString.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>

namespace volmira {

namespace {

QString Cut(const QString& text, int max)
{
    return text.size() > max ? text.left(max) : text;
}

// The wait cursor while the server answers; off again on every way out.
class WaitCursor
{
public:
    WaitCursor() { On(); }
    ~WaitCursor() { Off(); }
    void On()
    {
        // Qt stacks override cursors, so m_on holds this object to one entry and lets On and Off
        // be repeated. Under a plain QCoreApplication the cast gives null and nothing is set.
        if (!m_on && qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            m_on = true;
        }
    }
    void Off()
    {
        if (m_on) {
            QApplication::restoreOverrideCursor();
            m_on = false;
        }
    }

private:
    bool m_on = false;
};

// For a missing database, Check asks but creates nothing, CreateOnConfirm asks and then creates,
// and CreateOnFinish creates without asking.
enum class Route
{
    Check,
    CreateOnConfirm,
    CreateOnFinish,
};

QString QuotedDatabaseName(const QString& name)
{
    // CREATE DATABASE takes no bound parameter for the name, so it is quoted as an identifier: a"b
    // becomes "a""b".
    QString n = name;
    n.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

QString SchemaScriptPath(const QString& given)
{
    return given.isEmpty() ? GetExecutableFolder() + QStringLiteral("TolvaneTessarin.sql") : given;
}

bool RunRoute(const SqlServerChoice& choice, Route route, const std::function<void()>& repaint)
{
    WaitCursor cursor;
    if (route == Route::Check && repaint)
        repaint();
    CMorvikDatabase db;
    try {
        if (!db.Open(WizardServerConnection(choice))) {
            cursor.Off();
            // The message comes before Close, because Close is handed the same error text and may
            // replace it.
            ShowProductMessage(db.GetLastError(), MB_ICONERROR);
            db.Close();
            return false;
        }
        if (route == Route::Check && repaint)
            repaint();
        const int count = db.CountRows(QStringLiteral("SELECT name FROM master.dbo.sysdatabases WHERE name = ?"),
                                       {SqlParam(choice.database)});
        if (count > 0) {
            // An existing database is never changed.
            db.Close();
            return true;
        }
        cursor.Off();
        if (route != Route::CreateOnFinish) {
            const int answer =
                ShowProductMessage(QStringLiteral("Selected Database does not exist. Do you want to create it now ?"),
                                   MB_YESNO | MB_ICONQUESTION);
            if (answer != IDYES) {
                db.Close();
                return false;
            }
            // The user has only agreed to a later creation; the destructor of db closes the
            // connection.
            if (route == Route::Check)
                return true;
        }
        cursor.On();
        const QString scriptPath = SchemaScriptPath(choice.schemaScript);
        QFile script(scriptPath);
        // Opening the script here only proves that it can be opened; RunSchemaScript opens it
        // again. The test must stay ahead of CREATE DATABASE, or a missing script would leave an
        // empty database that the count above takes for a finished one.
        if (!script.open(QIODevice::ReadOnly)) {
            cursor.Off();
            ShowProductMessage(QStringLiteral("The schema script %1 cannot be read (%2). The database was not created.")
                                   .arg(scriptPath, script.errorString()),
                               MB_ICONERROR);
            db.Close();
            return false;
        }
        script.close();
        if (!db.ExecuteSQL(QStringLiteral("CREATE DATABASE ") + QuotedDatabaseName(choice.database))) {
            cursor.Off();
            ShowProductMessage(db.GetLastError(), MB_ICONERROR);
            db.Close();
            return false;
        }
        db.Close();
    } catch (const std::exception& e) {
        cursor.Off();
        ShowProductMessage(Cut(QString::fromUtf8(e.what()), 259), MB_ICONERROR);
        return true;
    }
    try {
        // A failure to reach the new database is not reported: it stays empty.
        if (db.Open(WizardDatabaseConnection(choice))) {
            RunSchemaScript(db, choice.schemaScript);
            db.Close();
        }
    } catch (const std::exception& e) {
        cursor.Off();
        ShowProductMessage(Cut(QString::fromUtf8(e.what()), 259), MB_ICONERROR);
    }
    return true;
}

} // namespace

BOOL CRecordsetEx::Open(UINT openType, const QString& sql, DWORD options)
{
    m_bConnectionReset = 0;
    try {
        // The leading :: names the base class. Without it the name would mean this class, and Open
        // would call itself without end.
        return ::CRecordsetEx::Open(openType, sql, options);
    } catch (const CDBException& e) {
        Close();
        // The connection reset by the peer (the system's error 10054).
        if (e.m_strSqlState == QLatin1String("08S01") || e.m_nNativeError == 10054)
            m_bConnectionReset = 1;
        return FALSE;
    }
}

// m_database is declared before m_pRecordSet, so it is constructed before the record set uses its
// address and destroyed after it. Keep that order in the class.
CMorvikDatabase::CMorvikDatabase() : m_pRecordSet(std::make_unique<CRecordsetEx>(&m_database))
{
}

CMorvikDatabase::~CMorvikDatabase()
{
    CloseQuietly(m_pRecordSet.get(), m_database);
}

bool CMorvikDatabase::Open(const QString& connectString)
{
    return OpenConnection(m_database, connectString, -1, 20, m_strLastError, 254);
}

int CMorvikDatabase::CountRows(const QString& sql, const SqlParams& params)
{
    try {
        // Open already turns a CDBException into false, so the catch below serves the other calls.
        // A failure partway through the rows drops the count so far and gives 0.
        m_pRecordSet->SetParameters(params);
        if (!m_pRecordSet->Open(CRecordset::dynamic, sql))
            return 0;
        int count = 0;
        while (!m_pRecordSet->IsEOF()) {
            ++count;
            m_pRecordSet->MoveNext();
        }
        m_pRecordSet->Close();
        return count;
    } catch (const CDBException& e) {
        m_strLastError = Cut(e.m_strError, 254);
        m_pRecordSet->Close();
        return 0;
    }
}

bool CMorvikDatabase::ExecuteSQL(const QString& sql, const SqlParams& params)
{
    QString failure;
    if (ExecuteStatement(m_database, sql, params, failure))
        return true;
    // Only a failure writes the text; a success leaves the older one. If batches 2 and 5 of a
    // script fail, the text of 5 remains at the end.
    m_strLastError = Cut(failure, 254);
    return false;
}

bool CMorvikDatabase::Close()
{
    return CloseConnection(*m_pRecordSet, m_database, m_strLastError,
                           QStringLiteral("Connection with database could not be closed."));
}

bool CMorvikDatabase::ListDatabases(const QString& server, int windowsLogin, const QString& login,
                                    const QString& password, QStringList& names)
{
    try {
        // The logon is passed in and m_database is not used, so no Open is needed first. If the
        // read throws, names stays as it was.
        names += ReadDatabaseNames(server, windowsLogin == 1, login, password);
        return true;
    } catch (const CDBException& e) {
        m_strLastError = Cut(e.m_strError, 254);
        return false;
    }
}

QString WizardServerConnection(const SqlServerChoice& c)
{
    using OdbcConnectionString::QuoteValue;
    const QString prefix = QStringLiteral("ODBC;Description=Description;Driver=SQL Server;Server=") +
                           QuoteValue(c.server) + QStringLiteral(";\t\t\t\t\t\t\t  ");
    if (c.sqlLogin)
        return prefix + QStringLiteral("Uid=") + QuoteValue(c.login) + QStringLiteral(";Pwd=") + QuoteValue(c.password);
    return prefix + QStringLiteral("Trusted_Connection=yes;");
}

QString WizardDatabaseConnection(const SqlServerChoice& c)
{
    // The leading semicolon ends the Pwd value, which has none of its own. With Windows
    // authentication the text then reads "Trusted_Connection=yes;;Database=".
    return WizardServerConnection(c) + QStringLiteral(";Database=") + OdbcConnectionString::QuoteValue(c.database) +
           QLatin1Char(';');
}

bool CheckDatabase(const SqlServerChoice& choice, const std::function<void()>& repaint)
{
    return RunRoute(choice, Route::Check, repaint);
}

bool CreateDatabaseOnConfirm(const SqlServerChoice& choice)
{
    return RunRoute(choice, Route::CreateOnConfirm, {});
}

bool CreateDatabaseOnFinish(const SqlServerChoice& choice)
{
    return RunRoute(choice, Route::CreateOnFinish, {});
}

QString GetExecutableFolder()
{
    QString folder = QCoreApplication::applicationDirPath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

bool RunSchemaScript(CMorvikDatabase& db, const QString& scriptPath)
{
    const QString path = SchemaScriptPath(scriptPath);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The whole script is read before the first batch runs, so a read error partway executes none
    // of it.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        ShowProductMessage(file.errorString(), MB_ICONERROR);
        return true;
    }
    // Each batch runs on its own; one that fails leaves its text as the last error.
    for (const QString& batch : SplitSqlBatches(DecodeSchemaScript(bytes)))
        db.ExecuteSQL(batch);
    return true;
}

} // namespace volmira
