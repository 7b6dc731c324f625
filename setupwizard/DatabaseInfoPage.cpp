/*
 * Lets the user choose the SQL Server, the logon and the database, and hands the choice to the
 * sheet. The fields are loaded from the sheet in OnInitDialog, and the two lists are filled when
 * they are opened, the database list from the server and logon then entered. Next and Finish both
 * pass through ValidateInput, which copies the fields into the sheet; only then does the sheet's
 * SqlChoice go to the database routines, to check on Next and to create on Finish. A small dialog
 * edits the two time-outs, which also live in the sheet.
 */
#include "setupwizard/DatabaseInfoPage.h"

#include "data/SQLInfoEnumerator.h"
#include "platform/ui/DialogUnits.h"
#include "platform/sqlserver/SqlEngine.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/CRuntime.h"
#include "setupwizard/DatabaseCreation.h"
#include "setupwizard/LinkButton.h"
#include "setupwizard/ScanPropertySheet.h"
#include "setupwizard/WizardControls.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <cstring>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace volmira {

namespace {

QLabel* Label(QWidget* parent, const char* text, int x, int y, int cx, int cy)
{
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    // Short captions stay on one line whatever width the substituted font needs.
    l->setWordWrap(std::strlen(text) > 40);
    PlaceControl(l, x, y, cx, cy);
    return l;
}

QGroupBox* Group(QWidget* parent, const char* text, int x, int y, int cx, int cy)
{
    auto* g = new QGroupBox(QString::fromLatin1(text), parent);
    PlaceControl(g, x, y, cx, cy);
    // The box is a sibling of the controls it surrounds, not their parent, so it goes to the
    // bottom of the stacking order; otherwise it could cover controls created earlier.
    g->lower();
    return g;
}

// Covers only the block it is declared in, so the braces around its uses decide when the normal
// pointer returns.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// --- time-outs ------------------------------------------------------------------------------

CConnProp::CConnProp()
{
    setWindowTitle(QStringLiteral("Change Connection Property"));
    SetDialogSize(this, 216, 132);
    Group(this, "Connection", 20, 14, 186, 78);
    Label(this, "Connection Time Out:", 29, 27, 100, 8);
    m_editConnection = new QLineEdit(this);
    PlaceControl(m_editConnection, 132, 24, 31, 14);
    Label(this, "Query Time Out :", 29, 51, 86, 8);
    m_editQuery = new QLineEdit(this);
    PlaceControl(m_editQuery, 132, 48, 30, 14);
    auto* reset = new QPushButton(QStringLiteral("Reset All"), this);
    PlaceControl(reset, 133, 76, 33, 14);
    auto* ok = new QPushButton(QStringLiteral("Ok"), this);
    PlaceControl(ok, 50, 111, 50, 14);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    PlaceControl(cancel, 116, 111, 50, 14);
    // No button may take the Enter key, since Enter in either field is handled below as Cancel.
    for (QPushButton* b : {reset, ok, cancel})
        b->setAutoDefault(false);
    for (QLineEdit* e : {m_editConnection, m_editQuery}) {
        e->setMaxLength(5);
        // setText raises textChanged again, but "0" and "30000" pass the filter unchanged, so the
        // second call ends it. With five characters at most, the largest number that can be typed
        // is 99999, which becomes 30000.
        connect(e, &QLineEdit::textChanged, this, [e](const QString& text) {
            const QString filtered = FilterTimeoutText(text);
            if (filtered != text)
                e->setText(filtered);
        });
        connect(e, &QLineEdit::returnPressed, this, [this] { OnCancel(); });
    }
    connect(reset, &QPushButton::clicked, this, [this] { OnResetAll(); });
    connect(ok, &QPushButton::clicked, this, [this] { OnOkButton(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

QString CConnProp::FilterTimeoutText(const QString& text)
{
    static const QString punctuation = QStringLiteral("`~!@#$%^&*()_-+=[]{}|\\:;\"'<>,./?");
    // One ASCII letter or listed sign replaces the whole text, not just that character: "12a" and
    // "-5" both become "0". The minus sign is in the list, so no negative number gets through.
    // Empty text holds nothing to refuse.
    for (QChar c : text) {
        const bool asciiLetter = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
        if (asciiLetter || punctuation.contains(c))
            return QStringLiteral("0");
    }
    if (WcsToLong(text) > 30000)
        return QStringLiteral("30000");
    return text;
}

BOOL CConnProp::OnInitDialog()
{
    m_editConnection->setText(QString::number(m_nConnectionTimeout));
    m_editQuery->setText(QString::number(m_nQueryTimeout));
    return TRUE;
}

void CConnProp::OnResetAll()
{
    m_editConnection->setText(QStringLiteral("200"));
    m_editQuery->setText(QStringLiteral("200"));
}

void CConnProp::OnOkButton()
{
    // The members change only here. After Cancel they still hold what the caller put in, and Reset
    // All alone changes just the two fields.
    m_nConnectionTimeout = WcsToLong(m_editConnection->text());
    m_nQueryTimeout = WcsToLong(m_editQuery->text());
    OnOK();
}

// --- the page -------------------------------------------------------------------------------

CDatabaseInfoPage::CDatabaseInfoPage() : CWizardPage(QStringLiteral("SQL Server Information"), 287, 236)
{
    Label(this,
          "Please provide SQL Server information. You can create new database by simply typing name for new database "
          "or select existing database from drop down list",
          13, 10, 246, 33);
    Group(this, "", 13, 54, 261, 142);
    Label(this, "Server name :", 32, 68, 56, 8);
    m_cboServer = new CDropDownCombo(this);
    PlaceControl(m_cboServer, 99, 67, 139, 14);
    Group(this, "Authentication", 32, 89, 221, 79);
    m_radioWindows = new QRadioButton(QStringLiteral("Windows Authentication"), this);
    PlaceControl(m_radioWindows, 44, 102, 93, 10);
    m_radioSqlServer = new QRadioButton(QStringLiteral("SQL Server Authentication(Recommended)"), this);
    PlaceControl(m_radioSqlServer, 45, 116, 153, 10);
    Label(this, "Login Name :", 65, 130, 49, 8);
    Label(this, "Password :", 65, 147, 51, 8);
    m_editLogin = new QLineEdit(this);
    PlaceControl(m_editLogin, 119, 129, 124, 14);
    m_editPassword = new QLineEdit(this);
    m_editPassword->setEchoMode(QLineEdit::Password);
    PlaceControl(m_editPassword, 119, 146, 124, 14);
    Label(this, "Database name :", 33, 176, 63, 8);
    m_cboDatabase = new CDropDownCombo(this);
    PlaceControl(m_cboDatabase, 99, 174, 133, 14);
    m_btnConnectionProperty = new CMorvikBCGPButtonUrl(QStringLiteral("Change connection property"), this);
    PlaceControl(m_btnConnectionProperty, 174, 199, 97, 14);

    // clicked reports the user's clicks but not setChecked, which is why OnInitDialog calls
    // EnableLogin itself after choosing a button.
    connect(m_radioWindows, &QRadioButton::clicked, this, [this] { EnableLogin(false); });
    connect(m_radioSqlServer, &QRadioButton::clicked, this, [this] { EnableLogin(true); });
    m_cboServer->onDropDown = [this] { FillServerList(); };
    m_cboDatabase->onDropDown = [this] { FillDatabaseList(); };
    OnMessage(WM_LINK_BUTTON_CLICKED, [this](WPARAM w, LPARAM l) { return OnChangeConnectionProperty(w, l); });
}

CScanPropertySheet* CDatabaseInfoPage::Sheet() const
{
    // Unchecked cast: the page works only inside a CScanPropertySheet.
    return static_cast<CScanPropertySheet*>(GetParentSheet());
}

void CDatabaseInfoPage::EnableLogin(bool enable)
{
    m_editLogin->setEnabled(enable);
    m_editPassword->setEnabled(enable);
}

BOOL CDatabaseInfoPage::OnInitDialog()
{
    const CScanPropertySheet& s = *Sheet();
    if (s.m_bSettingsLoaded) {
        m_cboServer->setEditText(s.m_strSqlServer);
        if (s.m_bSqlLogin) {
            m_radioSqlServer->setChecked(true);
            m_editLogin->setText(s.m_strSqlLogin);
            m_editPassword->setText(s.m_strSqlPassword);
        } else {
            m_radioWindows->setChecked(true);
        }
        EnableLogin(s.m_bSqlLogin);
        m_cboDatabase->setEditText(s.m_strDatabase);
    } else {
        // A first start names no server: the list offers the embedded engine when it opens.
        m_radioWindows->setChecked(true);
        EnableLogin(false);
    }
    // The limits also apply to text already loaded above: setMaxLength cuts a longer one, so a
    // stored login of 130 characters would keep its first 128.
    m_editLogin->setMaxLength(128);
    m_editPassword->setMaxLength(54);
    m_cboDatabase->lineEdit()->setMaxLength(123);
    m_cboServer->lineEdit()->setMaxLength(128);
    // The link button reports to this window, where the handler registered in the constructor
    // opens the time-out dialog.
    m_btnConnectionProperty->m_pNotifyWnd = GetSafeHwnd();
    m_btnConnectionProperty->m_nNotifyId = 10;
    return TRUE;
}

BOOL CDatabaseInfoPage::OnSetActive()
{
    // The buttons decide which path runs: alone in the SQL-only wizard the page has Finish, shown
    // as OK, and ends in OnWizardFinish; in the full wizard it goes on through OnWizardNext.
    if (Sheet()->m_bShowSQLServerConfig) {
        Sheet()->SetWizardButtons(PSWIZB_FINISH);
        Sheet()->SetFinishText(QStringLiteral("OK"));
    } else {
        Sheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    }
    return TRUE;
}

void CDatabaseInfoPage::FillServerList()
{
    m_cboServer->ClearAll();
    // The database names belong to the server chosen before, so they go too.
    m_cboDatabase->ClearAll();
    QStringList servers;
    {
        WaitCursor wait;
        CSQLInfoEnumerator browse;
        browse.m_bShowDiagnostics = true;
        browse.EnumerateServers(servers);
    }
    m_cboServer->AddSorted(servers);
    // MatchFixedString ignores case. If the engine's name is not in the list, findText gives -1
    // and no entry is chosen.
    if (!Sheet()->m_bSettingsLoaded) {
        // A first start chooses the embedded engine, which needs no server of its own; its
        // text is selected, so that a name typed next replaces it instead of joining it.
        m_cboServer->setCurrentIndex(m_cboServer->findText(EmbeddedServerName(), Qt::MatchFixedString));
        m_cboServer->lineEdit()->selectAll();
    }
}

void CDatabaseInfoPage::FillDatabaseList()
{
    m_cboDatabase->ClearAll();
    const QString server = m_cboServer->currentText();
    if (server.isEmpty()) {
        ShowProductMessage(QStringLiteral("Please enter or select sql server name "), MB_ICONINFORMATION);
        return;
    }
    const bool windows = m_radioWindows->isChecked();
    QString login, password;
    if (!windows) {
        login = m_editLogin->text();
        password = m_editPassword->text();
        if (login.isEmpty()) {
            ShowProductMessage(QStringLiteral("Please enter login name"), MB_ICONINFORMATION);
            return;
        }
        if (password.isEmpty()) {
            ShowProductMessage(QStringLiteral("Please enter password"), MB_ICONINFORMATION);
            return;
        }
    }
    QStringList names;
    {
        WaitCursor wait;
        CMorvikDatabase db;
        // The enumerator is the second attempt, used only when the direct query fails. That
        // failure leaves names empty, so if both attempts fail the list below simply gets no
        // entries.
        if (!db.ListDatabases(server, windows ? 1 : 0, login, password, names)) {
            CSQLInfoEnumerator browse;
            browse.m_bShowDiagnostics = true;
            if (browse.EnumerateDatabases(server, login, password, windows ? 1 : 0))
                names = browse.m_arrDatabases;
        }
    }
    m_cboDatabase->AddSorted(names);
    // One blank entry keeps the opened list from having no rows, and the edit text is blanked with
    // it.
    if (m_cboDatabase->count() == 0) {
        m_cboDatabase->addItem(QString());
        m_cboDatabase->setEditText(QString());
    }
}

bool CDatabaseInfoPage::IsValidDatabaseName(const QString& name)
{
    // These are the characters Windows bars from file names; "Sales:2" is refused, "Sales 2" is
    // accepted. An empty name passes, so ValidateInput tests for that first. As the double quote
    // is refused, names from this page give QuotedDatabaseName nothing to double.
    for (QChar c : QStringLiteral("\\/*:?\"<>|"))
        if (name.contains(c))
            return false;
    return true;
}

bool CDatabaseInfoPage::ValidateInput()
{
    CScanPropertySheet& s = *Sheet();
    const QString server = m_cboServer->currentText().trimmed();
    if (server.isEmpty()) {
        ShowProductMessage(QStringLiteral("Please select or enter sql server name"), MB_ICONINFORMATION);
        return false;
    }
    // Values go into the sheet as each one passes, not together at the end. With server "SRV1" and
    // a blank database name the result is false, yet the sheet already holds SRV1. Use the sheet's
    // choice only after this returns true.
    s.SetSqlServer(server);
    if (m_radioSqlServer->isChecked()) {
        const QString login = m_editLogin->text().trimmed();
        if (login.isEmpty()) {
            ShowProductMessage(QStringLiteral("Please enter sql login name"), MB_ICONINFORMATION);
            return false;
        }
        s.SetSqlLogin(login);
        // The password is taken as typed, since blanks at its ends may belong to it; server, login
        // and database names are trimmed.
        s.SetSqlPassword(m_editPassword->text());
        s.m_bSqlLogin = true;
    } else {
        s.m_bSqlLogin = false;
    }
    const QString database = m_cboDatabase->currentText().trimmed();
    if (database.isEmpty()) {
        ShowProductMessage(QStringLiteral("Please enter or select database name"), MB_ICONINFORMATION);
        return false;
    }
    update();
    if (!IsValidDatabaseName(database)) {
        ShowProductMessage(QStringLiteral("Invalid database name. Database name can not have these characters \n"
                                          " \\ / : * ? \" < > |"),
                           MB_ICONINFORMATION);
        return false;
    }
    s.SetDatabase(database);
    s.m_nDatabaseType = 2;
    return true;
}

LRESULT CDatabaseInfoPage::OnWizardNext()
{
    // 0 lets the wizard move on and -1 keeps this page. The && matters: the check reads the sheet,
    // which is complete only after ValidateInput succeeds. repaint draws at once, without waiting
    // for the event loop, which is blocked while the server is being asked.
    if (ValidateInput() && CheckDatabase(Sheet()->SqlChoice(), [this] { repaint(); }))
        return 0;
    return -1;
}

BOOL CDatabaseInfoPage::OnWizardFinish()
{
    // The database step comes before the save. If the save then fails and the user presses Finish
    // again, the database is found to exist, so there is no second question and only the save is
    // repeated.
    if (!ValidateInput() || !CreateDatabaseOnConfirm(Sheet()->SqlChoice()))
        return FALSE;
    // Settings that could not be written are no finished configuration: the wizard stays.
    return Sheet()->SaveServerSettings(false) ? TRUE : FALSE;
}

LRESULT CDatabaseInfoPage::OnChangeConnectionProperty(WPARAM, LPARAM)
{
    CConnProp dialog;
    dialog.m_nConnectionTimeout = Sheet()->m_nConnectionTimeout;
    dialog.m_nQueryTimeout = Sheet()->m_nQueryTimeout;
    // The result needs no test: after Cancel the dialog still holds the values given above, and
    // copying them back changes nothing.
    dialog.DoModal();
    Sheet()->m_nConnectionTimeout = dialog.m_nConnectionTimeout;
    Sheet()->m_nQueryTimeout = dialog.m_nQueryTimeout;
    return 0;
}

} // namespace volmira
