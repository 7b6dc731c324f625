// The second page: the SQL Server and database that the scheduled scan writes into.

#include "data/ConnectionStrings.h"
#include "data/MorvikODBCRecordSet.h"
#include "data/SQLInfoEnumerator.h"
#include "scheduling/ScanSchedulePageKit.h"
#include "scheduling/ScanScheduleWizard.h"
#include "setupwizard/WizardControls.h"

#include <QLineEdit>
#include <QRadioButton>

using namespace scanwiz;
using volmira::CDropDownCombo;

// Lets the user choose or type a server, a way to log in and a database, and accepts them only
// after a connection has found that database on the server. Both lists are filled when they are
// dropped down, and the database list needs the server and login given above it. Next makes its
// own checks from the top of the page downwards, passes the values to CheckDatabase and copies
// them to the wizard sheet once that returns TRUE. EnableLogin keeps the login boxes empty and
// disabled under Windows authentication.
CPage2::CPage2() : CScanSchedulePage(QStringLiteral("SQL Server Information"), 300, 210)
{
    Group(this, QStringLiteral("Database Type"), 14, 6, 272, 40);
    Label(this,
          QStringLiteral("Please provide SQL Server information. You can create new database by simply typing name for "
                         "new database Or select existing database from drop down list"),
          22, 16, 258, 26);
    Label(this, QStringLiteral("Server Name :"), 22, 58, 60, 8);
    m_cboServer = new CDropDownCombo(this);
    PlaceControl(m_cboServer, 90, 56, 180, 14);
    Group(this, QStringLiteral("Authentication"), 22, 78, 256, 78);
    m_radioWindows = new QRadioButton(QStringLiteral("Windows Authentication"), this);
    PlaceControl(m_radioWindows, 32, 92, 120, 10);
    m_radioSql = new QRadioButton(QStringLiteral("SQL Server Authentication"), this);
    PlaceControl(m_radioSql, 32, 106, 120, 10);
    Label(this, QStringLiteral("Login :"), 48, 122, 40, 8);
    m_editLogin = new QLineEdit(this);
    PlaceControl(m_editLogin, 100, 120, 160, 14);
    Label(this, QStringLiteral("Password :"), 48, 138, 40, 8);
    m_editPassword = new QLineEdit(this);
    m_editPassword->setEchoMode(QLineEdit::Password);
    PlaceControl(m_editPassword, 100, 136, 160, 14);
    Label(this, QStringLiteral("Database Name :"), 22, 170, 64, 8);
    m_cboDatabase = new CDropDownCombo(this);
    PlaceControl(m_cboDatabase, 90, 168, 180, 14);

    connect(m_radioWindows, &QRadioButton::clicked, this, [this] { EnableLogin(!m_radioWindows->isChecked()); });
    connect(m_radioSql, &QRadioButton::clicked, this, [this] { EnableLogin(m_radioSql->isChecked()); });
    // The listed databases belong to the server chosen before, so picking another one empties the
    // list. The activated signal reports a user's choice, not changes made by code, so refilling
    // the server list does not set it off.
    connect(m_cboServer, qOverload<int>(&QComboBox::activated), this, [this](int) { m_cboDatabase->clear(); });
    m_cboServer->onDropDown = [this] { FillServerList(); };
    m_cboDatabase->onDropDown = [this] { FillDatabaseList(); };
}

BOOL CPage2::OnInitDialog()
{
    m_radioWindows->setChecked(true);
    EnableLogin(false);
    m_editLogin->setMaxLength(128);
    m_editPassword->setMaxLength(54);
    // A QComboBox has a line edit only while it is editable, so these limits need CDropDownCombo
    // to be an editable combo box.
    m_cboDatabase->lineEdit()->setMaxLength(123);
    m_cboServer->lineEdit()->setMaxLength(128);
    return TRUE;
}

BOOL CPage2::OnSetActive()
{
    Sheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    return TRUE;
}

// Disabling also clears both boxes, so a switch to Windows authentication discards a typed login
// and password; they must be entered again after switching back.
void CPage2::EnableLogin(bool enable)
{
    if (!enable) {
        m_editLogin->clear();
        m_editPassword->clear();
    }
    m_editLogin->setEnabled(enable);
    m_editPassword->setEnabled(enable);
}

// The list is cleared before the search, so a failed search leaves no servers from an earlier one.
void CPage2::FillServerList()
{
    m_cboServer->clear();
    QStringList servers;
    bool listed = false;
    {
        // Lives only in this block: the cursor is restored as soon as the search ends.
        WaitCursor wait;
        CSQLInfoEnumerator browse;
        listed = browse.EnumerateServers(servers);
    }
    if (listed)
        m_cboServer->AddSorted(servers);
}

// Needs a server and, for SQL authentication, a login and password. If one is missing it says so
// and leaves the list empty without trying to connect.
void CPage2::FillDatabaseList()
{
    m_cboDatabase->clear();
    const QString server = m_cboServer->currentText();
    if (server.isEmpty()) {
        ShowProductMessage(QStringLiteral("Please enter or select sql server instance"), MB_ICONINFORMATION);
        return;
    }
    // Whatever is not a checked SQL button counts as Windows authentication, and login and
    // password then stay empty.
    const bool windows = !m_radioSql->isChecked();
    QString login, password;
    if (!windows) {
        login = m_editLogin->text();
        password = m_editPassword->text();
        if (login.isEmpty()) {
            ShowProductMessage(QStringLiteral("Please enter SQL login name."), MB_ICONINFORMATION);
            return;
        }
        if (password.isEmpty()) {
            ShowProductMessage(QStringLiteral("Please enter login password."), MB_ICONINFORMATION);
            return;
        }
    }
    QStringList names;
    QString error;
    {
        // The block restores the normal cursor before an error message can appear.
        WaitCursor wait;
        CMorvikODBCRecordSet db;
        // Two ways are tried in order. The enumerator runs only if the ODBC query fails, and the
        // error kept for the user is the enumerator's.
        if (!db.ListDatabases(server, windows ? 1 : 0, login, password, names)) {
            CSQLInfoEnumerator browse;
            if (browse.EnumerateDatabases(server, login, password, windows ? 1 : 0))
                names = browse.m_arrDatabases;
            else
                error = browse.m_strError;
        }
    }
    // The error stays null when one of the two ways succeeded, so a server that simply returns no
    // names gives an empty list without a message. Should a failed attempt still have left names,
    // they are listed instead of the error.
    if (!error.isNull() && names.isEmpty()) {
        ShowProductMessage(error, MB_ICONERROR);
        return;
    }
    m_cboDatabase->AddSorted(names);
}

// Returns -1 at the first missing or blank value. The sheet is written only after CheckDatabase
// has agreed, so a refusal keeps the values stored before.
LRESULT CPage2::OnWizardNext()
{
    const QString server = m_cboServer->currentText();
    if (server.isEmpty())
        return Refuse(QStringLiteral("Please enter or select sql server name"));
    if (server.trimmed().isEmpty())
        return Refuse(QStringLiteral("SQL server name can not be blank."));

    // Under Windows authentication the login and password stay empty and go to CheckDatabase that
    // way. For SQL authentication the login is trimmed but the password is kept as typed.
    BOOL sqlAuthentication = FALSE;
    QString login, password;
    if (m_radioSql->isChecked()) {
        sqlAuthentication = TRUE;
        login = m_editLogin->text().trimmed();
        if (login.isEmpty())
            return Refuse(QStringLiteral("Please enter SQL login name."));
        password = m_editPassword->text();
        if (password.isEmpty())
            return Refuse(QStringLiteral("Please enter login password"));
    }

    const QString typed = m_cboDatabase->currentText();
    if (typed.isEmpty())
        return Refuse(m_cboDatabase->currentIndex() >= 0 ? QStringLiteral("Please enter or select database name")
                                                         : QStringLiteral("Please enter or select dataBase name"));
    const QString database = typed.trimmed();
    if (database.isEmpty())
        return Refuse(QStringLiteral("Please enter database name or select from drop down list."));

    // CheckDatabase has already shown its own message when it returns FALSE, so nothing is added
    // here.
    if (!CheckDatabase(server.trimmed(), login, password, database, sqlAuthentication))
        return -1;
    CTaskSchedulingWiz& s = *Sheet();
    s.m_strSqlServer = server.trimmed();
    s.m_strDatabase = database;
    s.m_bSqlAuthentication = sqlAuthentication;
    // With Windows authentication an earlier login and password stay on the sheet; the flag stored
    // just above decides whether they apply.
    if (sqlAuthentication) {
        s.m_strSqlLogin = login;
        s.m_strSqlPassword = password;
    }
    return 0;
}

// Connects to the server and looks the database up by name. The connection string is not given the
// database, so a wrong name shows up as a query without rows and gets its own message, apart from
// a failed connection.
BOOL CPage2::CheckDatabase(const QString& server, const QString& login, const QString& password,
                           const QString& database, BOOL sqlAuthentication)
{
    // Every value is quoted by the ODBC rules, so a typed ";" cannot add an attribute.
    const QString connection = BuildServerConnectionString(server, sqlAuthentication == FALSE, login, password);
    WaitCursor wait;
    CMorvikODBCRecordSet db;
    if (!db.Open(connection, 30, 30)) {
        // Read before Close, while the object still belongs to the failed attempt.
        ShowProductMessage(db.GetLastError(), MB_ICONERROR);
        db.Close();
        return FALSE;
    }
    // The name is bound to the question mark instead of being joined to the SQL text, so a name
    // such as a'b is compared literally and cannot end the string early.
    const int rows = db.GetRecordCount(QStringLiteral("SELECT name FROM master.dbo.sysdatabases WHERE name = ?"),
                                       {SqlParam(database)});
    // At least one row proves that the database exists; any other count goes on to the refusal
    // below.
    if (rows > 0) {
        db.Close();
        return TRUE;
    }
    ShowProductMessage(QStringLiteral("Seleced database does not exist"), MB_ICONINFORMATION);
    return FALSE;
}
