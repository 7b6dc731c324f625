/*
 * Lets the user pick all users or ticked ones from a list read live from the directory, and hands
 * the choice to the property sheet. FillList is the common path for opening the page and for
 * Refresh: it takes the login data from the sheet, has ListDirectoryUsers collect names and
 * accounts, sorts them together and only then rebuilds the rows. The two string lists are matched
 * by index all the way, so whatever reorders or drops an entry in one must do the same in the
 * other. OnApply checks that a selection exists, and OnOK writes it to the sheet.
 */
#include "filters/PageUserFilter.h"

#include "filters/FilterPropertySheet.h"
#include "platform/directory/Adsi.h"
#include "platform/ui/ErrorBoxes.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TreeCtrl.h"

#include <QApplication>
#include <QGridLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <algorithm>
#include <numeric>

namespace {

// The wait cursor for as long as the directory is asked.
struct WaitCursor
{
    // Qt keeps override cursors on a stack, so a WaitCursor in OnRefresh and a second one in
    // ListDirectoryUsers nest correctly, and every early return restores the cursor through the
    // destructor.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Folds the letters A to Z only; all other characters keep their code. SortUsers compares these
// keys by code unit, so "Zoe" becomes "zoe" and follows "adam", while a name starting with an
// accented letter comes after all names starting with a plain one.
QString FoldAsciiCase(const QString& s)
{
    QString folded = s;
    for (QChar& c : folded)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return folded;
}

// Reads the first value of one attribute in the current row. found tells whether the attribute was
// there at all, so a caller can tell a missing attribute from an empty text.
QString FirstColumnText(IDirectorySearch* search, ADS_SEARCH_HANDLE handle, const QString& name, bool* found)
{
    ADS_SEARCH_COLUMN column;
    *found = search->GetColumn(handle, name, &column) == S_OK;
    QString text;
    if (*found && !column.pADsValues.isEmpty())
        text = column.pADsValues.first().CaseIgnoreString;
    search->FreeColumn(&column);
    return text;
}

} // namespace

CPageUserFilter::CPageUserFilter() : CPropertyPage(QStringLiteral("Set User Filter"), 251, 154)
{
}

CFilterPropertySheet* CPageUserFilter::Sheet() const
{
    // Gives null when the page has no parent sheet or one of another class, so callers test the
    // result before they use it.
    return dynamic_cast<CFilterPropertySheet*>(GetParentSheet());
}

void CPageUserFilter::CreateControls()
{
    m_pAllUsers = new QRadioButton(QStringLiteral("Show records of all user(s)"), this);
    m_pSelectedUsers = new QRadioButton(QStringLiteral("Show records of selected user(s)"), this);
    m_pList = new CCheckListCtrl(this);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pRefresh = new QPushButton(QStringLiteral("Refresh"), this);
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_pAllUsers, 0, 0, 1, 2);
    grid->addWidget(m_pSelectedUsers, 1, 0, 1, 2);
    grid->addWidget(m_pList, 2, 0, 1, 2);
    grid->addWidget(m_pRefresh, 3, 1, Qt::AlignRight);
    QObject::connect(m_pAllUsers, &QRadioButton::clicked, m_pAllUsers, [this]() { OnAllUsers(); });
    QObject::connect(m_pSelectedUsers, &QRadioButton::clicked, m_pSelectedUsers, [this]() { OnSelectedUsers(); });
    QObject::connect(m_pRefresh, &QPushButton::clicked, m_pRefresh, [this]() { OnRefresh(); });
}

BOOL CPageUserFilter::ListDirectoryUsers(const QString& directoryServer, const QString& user, const QString& password,
                                         const QString& domainName, QStringList& names, QStringList& accounts)
{
    const WaitCursor wait;
    const QString path = QStringLiteral("LDAP://") + directoryServer;
    AdsPtr<IDirectorySearch> search;
    HRESULT hr;
    if (!user.isEmpty()) {
        // With domain "CORP" and user "anna" the login is "CORP\anna"; without a domain it is just
        // "anna".
        const QString login = domainName.isEmpty() ? user : domainName + QLatin1Char('\\') + user;
        hr = ADsOpenObject(path, login, password, ADS_SECURE_AUTHENTICATION, &search);
    } else {
        hr = ADsGetObject(path, &search);
    }
    if (FAILED(hr)) {
        ShowAdsError(hr, QStringLiteral("User could not be enumerated."));
        if (CPropertySheet* sheet = GetParentSheet())
            sheet->EndDialog(0);
        return FALSE;
    }
    if (SetMailboxSearchPreferences(search.get()) != S_OK)
        return FALSE;
    ADS_SEARCH_HANDLE handle = nullptr;
    if (search->ExecuteSearch(QStringLiteral("(&(mailnickname=*)(objectCategory=person)(objectClass=user))"),
                              {QStringLiteral("*"), QStringLiteral("cn")}, &handle) != S_OK)
        return FALSE;
    // From here on the search handle is open and has to be closed on each way out, both when no
    // row comes and after the last one.
    if (search->GetFirstRow(handle) != S_OK) {
        ShowProductMessage(QStringLiteral("No mailboxes found."), MB_ICONINFORMATION);
        search->CloseSearchHandle(handle);
        return FALSE;
    }
    do {
        // In a do-while loop, continue jumps to the condition, so a row without "cn" is skipped
        // and GetNextRow still advances. Neither list grows for such a row, which keeps them
        // parallel.
        bool found = false;
        const QString name = FirstColumnText(search.get(), handle, QStringLiteral("cn"), &found);
        if (!found)
            continue;
        names << name;
        // The lists stay parallel: a user without an account name gets an empty one.
        accounts << FirstColumnText(search.get(), handle, QStringLiteral("sAMAccountName"), &found);
    } while (search->GetNextRow(handle) == S_OK);
    search->CloseSearchHandle(handle);
    return TRUE;
}

void CPageUserFilter::SortUsers(QStringList& names, QStringList& accounts)
{
    // Sorts indexes instead of the names, so that one order can be applied to both lists. Names
    // "bob", "Adam" with accounts "b1", "a1" give the order 1, 0 and thus "Adam", "bob" with "a1",
    // "b1".
    QList<qsizetype> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    QStringList keys;
    keys.reserve(names.size());
    for (const QString& name : names)
        keys << FoldAsciiCase(name);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return keys[a] < keys[b]; });
    QStringList sortedNames;
    QStringList sortedAccounts;
    for (qsizetype i : order) {
        sortedNames << names[i];
        sortedAccounts << accounts.value(i);
    }
    names = sortedNames;
    accounts = sortedAccounts;
}

bool CPageUserFilter::FillList()
{
    CFilterPropertySheet* sheet = Sheet();
    if (sheet == nullptr)
        return false;
    QStringList names;
    QStringList accounts;
    if (!ListDirectoryUsers(sheet->GetDirectoryServer(), sheet->GetDirectoryUser(), sheet->GetDirectoryPassword(),
                            sheet->GetDomainName(), names, accounts))
        return false;
    SortUsers(names, accounts);
    // A row is ticked when a chosen user has both its name and its account name, case ignored.
    QSet<QPair<QString, QString>> chosen;
    // The chosen names and accounts are paired by index up to the end of the shorter list. Both
    // parts must match because two users can share a display name. A null name list leaves all
    // rows unticked.
    if (const QStringList* chosenNames = sheet->m_pFilterUserNames)
        for (qsizetype k = 0; k < chosenNames->size() && k < sheet->m_arrAccountNames.size(); ++k)
            chosen.insert({chosenNames->at(k).toCaseFolded(), sheet->m_arrAccountNames[k].toCaseFolded()});
    m_pList->DeleteAllItems();
    for (qsizetype i = 0; i < names.size(); ++i) {
        const int row = m_pList->InsertItem(int(i), names[i]);
        m_pList->SetItemText(row, 1, accounts[i]);
        if (chosen.contains({names[i].toCaseFolded(), accounts[i].toCaseFolded()}))
            m_pList->SetCheck(row, true);
    }
    WidenColumnToTexts(*m_pList, 0);
    return true;
}

// The columns must exist before FillList sets texts in them, and the radio button must be set
// before the final test, which reads it to decide whether the ticks FillList made are dropped
// again.
BOOL CPageUserFilter::OnInitDialog()
{
    m_pAllUsers->setChecked(true);
    m_pList->InsertColumn(0, QStringLiteral("Users"), 150);
    m_pList->InsertColumn(1, QStringLiteral("Account Name"), 250);
    m_pList->Init();
    const CFilterPropertySheet* sheet = Sheet();
    if (sheet == nullptr || sheet->m_bAllUsers) {
        m_pAllUsers->setChecked(true);
        m_pList->setEnabled(false);
        ClearChecks();
    } else {
        m_pSelectedUsers->setChecked(true);
    }
    FillList();
    // With all users chosen the list is filled all the same, with no row ticked.
    if (m_pAllUsers->isChecked())
        ClearChecks();
    update();
    return TRUE;
}

void CPageUserFilter::OnAllUsers()
{
    m_pList->setEnabled(false);
    if (m_pAllUsers->isChecked())
        ClearChecks();
    m_pList->update();
}

void CPageUserFilter::OnSelectedUsers()
{
    if (m_pSelectedUsers->isChecked()) {
        m_pList->setEnabled(true);
    } else {
        m_pList->setEnabled(false);
        ClearChecks();
    }
    m_pList->update();
}

void CPageUserFilter::ClearChecks()
{
    m_pList->SetHeaderImage(1);
    for (int i = 0; i < m_pList->GetItemCount(); ++i)
        m_pList->SetCheck(i, false);
    m_pList->update();
}

void CPageUserFilter::OnRefresh()
{
    if (!m_pSelectedUsers->isChecked())
        return;
    const WaitCursor wait;
    FillList(); // the old rows stay when the directory gives none
    update();
}

// Returns FALSE before the base class is reached when selected users are wanted but no row is
// ticked. An empty list counts as no tick.
BOOL CPageUserFilter::OnApply()
{
    if (!m_pAllUsers->isChecked() && m_pSelectedUsers->isChecked()) {
        bool anyTicked = false;
        for (int i = 0; i < m_pList->GetItemCount() && !anyTicked; ++i)
            anyTicked = m_pList->GetCheck(i);
        if (!anyTicked) {
            ShowProductMessage(QStringLiteral("Please select user from list."), MB_ICONINFORMATION);
            return FALSE;
        }
    }
    return CPropertyPage::OnApply();
}

// Name and account are taken from the same ticked row, so the two lists stored in the sheet keep
// the parallel order that FillList relies on when it ticks the rows again.
void CPageUserFilter::OnOK()
{
    CFilterPropertySheet* sheet = Sheet();
    if (sheet == nullptr)
        return;
    if (m_pAllUsers->isChecked()) {
        sheet->m_arrUserNames.clear();
        sheet->m_bAllUsers = true;
    } else if (m_pSelectedUsers->isChecked()) {
        QStringList names;
        QStringList accounts;
        for (int i = 0; i < m_pList->GetItemCount(); ++i)
            if (m_pList->GetCheck(i)) {
                names << m_pList->GetItemText(i, 0);
                accounts << m_pList->GetItemText(i, 1);
            }
        sheet->m_arrUserNames = names;
        sheet->m_arrAccountNames = accounts;
        sheet->m_bAllUsers = false;
    }
}
