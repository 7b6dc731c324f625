// The first page: the schedule's name, the kind of scan, and the default settings.

#include "data/FrameServices.h"
#include "data/ServerSettings.h"
#include "scheduling/ScanSchedulePageKit.h"
#include "scheduling/ScanScheduleWizard.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>

using namespace scanwiz;

// Takes the schedule's name and the kind of scan, then decides which page comes next. The click
// handlers enable the start choices only for an incremental scan, and Next checks the name before
// it stores anything on the wizard sheet. With the defaults box cleared, the wizard advances
// normally; with it ticked, CopyDefaultSettings fills the sheet from the main frame's settings and
// the wizard jumps to the trigger page. The sheet's m_bDefaultSettings remembers which way was
// taken, and the trigger page's Back depends on it.
CPage1::CPage1() : CScanSchedulePage(QStringLiteral("Schedule Name"), 300, 200)
{
    Label(this,
          QStringLiteral("This wizard will help you to create a schedule for scanning Exchange Server. Set default "
                         "settings option will use Defined account and database during scan."),
          20, 10, 260, 26);
    Label(this, QStringLiteral("Schedule Name:"), 20, 46, 60, 8);
    m_editName = new QLineEdit(this);
    PlaceControl(m_editName, 84, 44, 190, 14);
    Group(this, QStringLiteral("Scan Type"), 20, 66, 254, 96);
    m_radioFull = new QRadioButton(QStringLiteral("Full Scan"), this);
    PlaceControl(m_radioFull, 32, 80, 100, 10);
    m_radioIncremental = new QRadioButton(QStringLiteral("Incremental Scan"), this);
    PlaceControl(m_radioIncremental, 32, 94, 100, 10);
    // The inner pair is a group of its own, as the template's second group starts there.
    Group(this, QString(), 44, 106, 220, 48);
    m_radioFromLast = new QRadioButton(QStringLiteral("From Last Scan"), this);
    PlaceControl(m_radioFromLast, 54, 116, 100, 10);
    m_radioFrom = new QRadioButton(QStringLiteral("From"), this);
    PlaceControl(m_radioFrom, 54, 134, 40, 10);
    m_dateFrom = new QDateEdit(QDate::currentDate(), this);
    m_dateFrom->setCalendarPopup(true);
    m_dateFrom->setAlignment(Qt::AlignRight);
    PlaceControl(m_dateFrom, 100, 132, 90, 14);
    // Two groups, as the template starts a new group at "From Last Scan".
    auto* scanType = new QButtonGroup(this);
    // Qt makes radio buttons with the same parent exclude each other, so without these groups
    // choosing "From" would uncheck "Incremental Scan".
    scanType->addButton(m_radioFull);
    scanType->addButton(m_radioIncremental);
    auto* start = new QButtonGroup(this);
    start->addButton(m_radioFromLast);
    start->addButton(m_radioFrom);
    m_checkDefaults = new QCheckBox(QStringLiteral("Set DefaultSetting(s)"), this);
    PlaceControl(m_checkDefaults, 20, 170, 120, 10);

    // The clicked signal comes from the user and not from setChecked, so the handlers can set
    // buttons without calling one another.
    connect(m_radioFull, &QRadioButton::clicked, this, [this] { OnFullScan(); });
    connect(m_radioIncremental, &QRadioButton::clicked, this, [this] { OnIncrementalScan(); });
    connect(m_radioFromLast, &QRadioButton::clicked, this, [this] { OnFromLastScan(); });
    connect(m_radioFrom, &QRadioButton::clicked, this, [this] { OnFromDate(); });
}

// Starts with a full scan and default settings. The start choices are disabled because a full scan
// does not use them.
BOOL CPage1::OnInitDialog()
{
    m_editName->setMaxLength(90);
    m_radioFull->setChecked(true);
    m_checkDefaults->setChecked(true);
    m_radioFromLast->setEnabled(false);
    m_radioFrom->setEnabled(false);
    m_dateFrom->setEnabled(false);
    return TRUE;
}

BOOL CPage1::OnSetActive()
{
    Sheet()->SetWizardButtons(PSWIZB_NEXT);
    return TRUE;
}

// Leaves the checked states of the start pair alone; Next looks at that pair only for an
// incremental scan.
void CPage1::OnFullScan()
{
    m_radioFromLast->setEnabled(false);
    m_radioFrom->setEnabled(false);
    m_dateFrom->setEnabled(false);
}

// Checks "From Last Scan" first, so a start is already chosen when Next reads the pair.
void CPage1::OnIncrementalScan()
{
    m_radioFromLast->setChecked(true);
    m_radioFromLast->setEnabled(true);
    m_radioFrom->setEnabled(true);
}

void CPage1::OnFromLastScan()
{
    m_dateFrom->setEnabled(false);
}

void CPage1::OnFromDate()
{
    m_dateFrom->setEnabled(true);
    m_radioIncremental->setChecked(true);
    m_radioFrom->setChecked(true);
}

// Returns 0 only when the defaults box is cleared. A -1 means either that the page refused or that
// it has already switched to another page itself.
LRESULT CPage1::OnWizardNext()
{
    CTaskSchedulingWiz& s = *Sheet();
    const QString typed = m_editName->text();
    if (typed.isEmpty())
        return Refuse(QStringLiteral("Please provide schedule name."));
    const QString name = typed.trimmed();
    if (name.isEmpty())
        return Refuse(QStringLiteral("Schedule name can not be blank."));
    // The name serves for both the task and the schedule file, and Windows forbids most of these
    // characters in file names. The full stop is refused as well, so "Scan 1.5" does not pass.
    for (QChar c : QStringLiteral("\\/:*?<>\"|;'."))
        if (name.contains(c))
            return Refuse(QStringLiteral("Invalid schedule name. Schedule name can not have these characters "
                                         "\\/:*?<>\"|;'."));
    // The sheet is written from here on. If the defaults cannot be copied later, the name and scan
    // type stay stored, and the next accepted Next overwrites them.
    s.m_strScheduleName = name;

    if (m_radioFull->isChecked()) {
        s.m_nScanType = 1;
    } else if (m_radioIncremental->isChecked()) {
        s.m_nScanType = 2;
        if (m_radioFromLast->isChecked()) {
            s.m_bScanFromLast = 1;
        } else if (m_radioFrom->isChecked()) {
            // A fixed order with padded numbers keeps the text independent of the user's regional
            // format: the fifth of March ends in "-03-05".
            s.m_strScanFromDate = m_dateFrom->date().toString(QStringLiteral("yyyy-MM-dd"));
            s.m_bScanFromLast = 0;
        }
    }

    if (!m_checkDefaults->isChecked()) {
        // Must be reset here, because the user may have come back and unticked the box after an
        // earlier pass had set it to 1.
        s.m_bDefaultSettings = 0;
        return 0;
    }
    s.m_bDefaultSettings = 1;
    if (!CopyDefaultSettings())
        return -1;
    // The trigger page is shown in place of the next page.
    s.SetActivePage(4);
    // Cancels the normal advance, which would otherwise follow the jump just made.
    return -1;
}

// Returns false before changing the sheet if there is no frame or no settings can be had.
// Otherwise it copies the values in one go, and Next then skips the pages that would have asked
// for them.
bool CPage1::CopyDefaultSettings()
{
    CTaskSchedulingWiz& s = *Sheet();
    IMainFrame* frame = s.Frame();
    if (frame == nullptr)
        return false;
    // Without settings the frame asks for the set-up wizard, runs it and rereads them.
    if (!frame->Settings().m_bLoaded && !frame->CheckServerSettings())
        return false;
    // Bound after the check above, since that can reread the settings.
    const ServerSettings& d = frame->Settings();
    s.m_strSqlServer = d.m_strSqlServerName;
    s.m_strDatabase = d.m_strDatabaseName;
    s.m_bSqlAuthentication = d.m_bSqlAuthentication ? TRUE : FALSE;
    s.m_strSqlLogin = d.m_strSqlLogin;
    s.m_strSqlPassword = d.m_strSqlPassword;
    s.m_bCurrentDomainAccount = d.m_bUseCurrentDomainCredential ? TRUE : FALSE;
    // User, password and domain are copied only when the settings name a separate account.
    // Otherwise the sheet keeps what it held, and the flag above tells that the current account
    // applies.
    if (!d.m_bUseCurrentDomainCredential) {
        s.m_strDomainUser = d.m_strDomainUserName;
        s.m_strDomainPassword = d.m_strDomainUserPassword;
        s.m_strDomain = d.m_strDomainName;
    }
    if (!d.m_bUseCurrentExchangeCredential) {
        s.m_bCurrentExchangeAccount = FALSE;
        s.m_strExchangeUser = d.m_strExchangeUserName;
        s.m_strExchangePassword = d.m_strExchangeUserPassword;
    }
    s.m_strExchangeServer = d.m_strExchangeServerName;
    s.m_strTrackingLogFolder = d.m_strTrackingLogFolder;
    s.m_strIisLogFolder = d.m_strIisLogFolder;
    // The loop below appends, so without clearing, going back and pressing Next again would list
    // the stores twice.
    s.m_arrEdbPaths.clear();
    for (qsizetype i = 0; i < d.m_arrEdbFiles.size(); ++i)
        s.m_arrEdbPaths << StoreEntryOf(d, i);
    s.m_arrStmPaths = d.m_arrStmFiles;
    return true;
}
