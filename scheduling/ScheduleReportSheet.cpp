/*
 * Starts the report-schedule wizard and runs its first page, where the user names the schedule and
 * picks a report. RunReportScheduleWizard first makes sure a mail server is stored, then joins the
 * sheet with its pages and shows them. The pages share their state through the sheet: Next on this
 * page stores the two list indexes, the name and the description there, and the time page turns
 * the indexes into a report id through ReportId. SetDefaultUserDetailColumns is called from the
 * time page, when the filter has no columns yet.
 */
#include "scheduling/ScheduleReportWizard.h"

#include "data/Filter.h"
#include "platform/ui/MessageBox.h"
#include "scheduling/DlgEmailSetting.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

// The context is copied, but its filter and filterHost pointers still lead to the caller's
// objects, which must outlive the sheet.
CScheduleReportSheet::CScheduleReportSheet(const ReportScheduleContext& context, QWidget* parent)
    : CWizardSheet(QString(), parent), m_context(context)
{
}

int CScheduleReportSheet::ReportId() const
{
    QString category, title;
    // The lookup leaves id alone when an index is out of range, so this 0 is what callers then
    // get. Category 1 with report 1 gives id 7.
    int id = 0;
    GetScheduledReportNames(m_nCategory, m_nReport, category, title, id);
    return id;
}

// --- the report page ---------------------------------------------------------------------

CScheduleReportInfo::CScheduleReportInfo() : CWizardPage(QStringLiteral("Schedule Report"), 316, 186)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Please provide Schedule Name.")));
    auto* names = new QFormLayout;
    m_pName = new QLineEdit;
    m_pDescription = new QLineEdit;
    names->addRow(QStringLiteral("Schedule Name:"), m_pName);
    names->addRow(QStringLiteral("Description:"), m_pDescription);
    layout->addLayout(names);
    layout->addWidget(new QLabel(QStringLiteral("Please select Report category and Report.")));
    auto* reports = new QFormLayout;
    m_pCategory = new QComboBox;
    m_pReport = new QComboBox;
    reports->addRow(QStringLiteral("Report category:"), m_pCategory);
    reports->addRow(QStringLiteral("Select report:"), m_pReport);
    layout->addLayout(reports);
    layout->addStretch();
    QObject::connect(m_pCategory, &QComboBox::activated, this, [this]() { OnSelchangeCategory(); });
}

CScheduleReportSheet* CScheduleReportInfo::Sheet() const
{
    // The cast is unchecked: the page works only inside a CScheduleReportSheet, and only once it
    // has been added to one.
    return static_cast<CScheduleReportSheet*>(GetParentSheet());
}

BOOL CScheduleReportInfo::OnInitDialog()
{
    m_pName->setMaxLength(90);
    m_pCategory->addItems(ScheduledReportCategories());
    m_pCategory->setCurrentIndex(0);
    // The activated signal fires for a user's pick and not for setCurrentIndex, so the first
    // report list has to be filled by hand.
    OnSelchangeCategory();
    return TRUE;
}

void CScheduleReportInfo::OnSelchangeCategory()
{
    m_pReport->clear();
    if (m_pCategory->currentIndex() < 0)
        return;
    // Keep the rows in this order and unsorted: the position in the combo box is later used as the
    // report index in the same list.
    for (const ScheduledReportRow& row : ScheduledReportsOf(m_pCategory->currentIndex()))
        m_pReport->addItem(ScheduledReportListTitle(row));
    m_pReport->setCurrentIndex(0);
}

LRESULT CScheduleReportInfo::OnWizardNext()
{
    CScheduleReportSheet* sheet = Sheet();
    CFilter& filter = *sheet->m_context.filter;
    filter.m_arrDeliveryTimeValues.clear();
    filter.m_arrDeliveryTimeUnits.clear();
    sheet->m_nCategory = m_pCategory->currentIndex();
    sheet->m_nReport = m_pReport->currentIndex();
    const QString name = m_pName->text().trimmed();
    const QString description = m_pDescription->text();
    // The name was trimmed above, so a name of blanks alone is refused here too. Returning -1
    // keeps the wizard on this page.
    if (name.isEmpty()) {
        ShowProductMessage(QStringLiteral("Please provide schedule name."), MB_ICONINFORMATION);
        return -1;
    }
    // The name becomes part of a file name, and Windows allows none of the first nine characters
    // there. The same string is shown in the message, so both stay in step. "Sales 5/15" is
    // refused for its slash.
    static const QString kRefused = QStringLiteral("\\/:*?<>\"|;'.");
    for (QChar c : kRefused)
        if (name.contains(c)) {
            ShowProductMessage(QStringLiteral("Invalid schedule name. Schedule name can not have these characters ") + kRefused,
                               MB_ICONINFORMATION);
            return -1;
        }
    // Name and description reach the sheet only after both checks, whereas the two indexes are
    // stored even when the page refuses to advance.
    sheet->m_strScheduleName = name;
    sheet->m_record.description = description;
    return 0;
}

// --- defaults and the command --------------------------------------------------------------

void SetDefaultUserDetailColumns(CFilter& filter)
{
    static const char* const kPairs[][2] = {
        {"First Name", "givenName"},      {"E-mail", "mail"},
        {"Display Name", "displayName"},  {"Mailbox Store", "homeMDB"},
        {"Last Name", "sn"},              {"Description", "description"},
        {"Office", "physicalDeliveryOfficeName"}, {"Initials", "initials"},
        {"Telephone Number", "telephoneNumber"},  {"Web-Page", "wWWHomePage"},
        {"Notes", "info"},                {"Department", "department"},
        {"Nick Name", "mailNickName"},    {"Street", "streetAddress"},
        {"P.O. Box", "postOfficeBox"},    {"City", "l"},
        {"State", "st"},                  {"Postal Code", "postalCode"},
        {"Country", "co"},                {"Home Telephone", "homePhone"},
        {"Home Pager", "pager"},          {"Home Mobile", "mobile"},
        {"Home Fax", "facsimileTelephoneNumber"}, {"Title", "title"},
        {"Company", "company"},
    };
    QMap<QString, QString> map;
    for (const auto& pair : kPairs)
        map.insert(QString::fromLatin1(pair[0]), QString::fromLatin1(pair[1]));
    // The list decides which columns are chosen and in what order; the map, which sorts by title,
    // only supplies the attribute for a title. Each chosen title must therefore be spelled exactly
    // as in the table.
    filter.SetMailboxProperties({QStringLiteral("First Name"), QStringLiteral("E-mail"), QStringLiteral("Display Name"),
                                 QStringLiteral("Mailbox Store")},
                                map);
}

bool RunReportScheduleWizard(const ReportScheduleContext& context, QWidget* parent)
{
    QString host, port;
    if (!ReadMailServer(host, port)) {
        ShowProductMessage(QStringLiteral("Please set server setting before you schedule report."), MB_ICONINFORMATION);
        RunMailSettingsDialog(parent);
        // The command ends here even if the user has just filled in the settings; the wizard opens
        // on the next call.
        return false;
    }
    CScheduleReportSheet sheet(context, parent);
    // The sheet receives the addresses of these local pages, so they must live until DoModal
    // returns. Declared after the sheet, they are destroyed before it.
    CScheduleReportInfo info;
    CScheduleReportTime time;
    CScheduleReportMail mail;
    sheet.AddPage(&info);
    sheet.AddPage(&time);
    sheet.AddPage(&mail);
    sheet.SetWizardMode();
    return sheet.DoModal() == ID_WIZFINISH;
}
