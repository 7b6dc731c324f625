#pragma once
// Volmira's database routines: connect to the SQL Server the user named, check whether the
// chosen database exists, create it when it does not and run the schema script
// TolvaneTessarin.sql on the new database. Volmira has its own connection class of the same name
// as the scan's CMorvikDatabase, with other operations; it lives in this namespace.

#include "data/RecordsetEx.h"
#include "platform/sqlserver/Database.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace volmira {

// Volmira's record set: a failure while opening closes it and makes Open return false instead
// of passing the failure on; a connection reset by the peer is flagged.
class CRecordsetEx : public ::CRecordsetEx
{
public:
    explicit CRecordsetEx(CDatabase* database) : ::CRecordsetEx(database) {}
    BOOL Open(UINT openType, const QString& sql, DWORD options = none) override;

    int m_bConnectionReset = 0;
};

class CMorvikDatabase
{
public:
    CMorvikDatabase();
    virtual ~CMorvikDatabase();
    CMorvikDatabase(const CMorvikDatabase&) = delete;
    CMorvikDatabase& operator=(const CMorvikDatabase&) = delete;

    // Connects without any dialog; the query time-out becomes 20 s.
    bool Open(const QString& connectString);
    // The number of rows a SELECT returns; 0 when it does not run.
    int CountRows(const QString& sql, const SqlParams& params = {});
    // Runs a statement that returns no rows; there is no text that counts as success here.
    bool ExecuteSQL(const QString& sql, const SqlParams& params = {});
    bool Close();
    // The names of all databases of a server (appended); windowsLogin 1: Windows authentication.
    bool ListDatabases(const QString& server, int windowsLogin, const QString& login, const QString& password,
                       QStringList& names);
    QString GetLastError() const { return m_strLastError; }
    void SetLastError(const QString& text) { m_strLastError = text; }

private:
    CDatabase m_database;
    std::unique_ptr<CRecordsetEx> m_pRecordSet;
    QString m_strLastError;
};

// The SQL Server values the wizard sheet holds for these routines.
struct SqlServerChoice
{
    QString server;
    bool sqlLogin = false; // true: SQL Server authentication with login and password
    QString login;
    QString password;
    QString database;
    // The schema script; empty for TolvaneTessarin.sql beside the program.
    QString schemaScript;
};

// Next of the SQL page: true when the database exists, or when the user agrees to create it
// later; nothing is created. repaint is called where the page is redrawn.
bool CheckDatabase(const SqlServerChoice& choice, const std::function<void()>& repaint = {});
// Finish of the SQL-only wizard: a missing database is created, after the user agrees, and
// the schema script runs on it. A script that cannot be read is reported and nothing is
// created (an empty database would pass every later check as a ready one).
bool CreateDatabaseOnConfirm(const SqlServerChoice& choice);
// Finish of the last page of the full wizard: a missing database is created without a question.
bool CreateDatabaseOnFinish(const SqlServerChoice& choice);

// Runs the schema script beside the program (or the one named) batch by batch on an open
// connection; a failing batch does not stop the run. False only when the file cannot be opened.
bool RunSchemaScript(CMorvikDatabase& db, const QString& scriptPath = QString());
// The folder of the running program's executable, with a trailing separator.
QString GetExecutableFolder();

// The connection strings of the routines: to the server (the seven tabs and two blanks after
// the server's semicolon are those the wizard always wrote), and the same to one database.
QString WizardServerConnection(const SqlServerChoice& choice);
QString WizardDatabaseConnection(const SqlServerChoice& choice);

} // namespace volmira
