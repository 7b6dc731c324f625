/*
 * Decides which filter dialog a report or tab gets, runs it and copies the confirmed choices into
 * the host's current filter. Two constant tables describe the sheets: texts, pages, the id the
 * pages see and the groups to write back. The entry functions look up a row, build the sheet, load
 * it from the filter and hand it to RunSheet, which calls WriteBack group by group after OK.
 * LoadFromFilter must run before SetBucketLists, which replaces the buckets it copied.
 * ShowViewFilterSheet also notifies the view concerned, while the two Build functions only return
 * whether to go on.
 */
#include "filters/FilterSheets.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/UserMessages.h"
#include "platform/ui/View.h"

namespace {

using P = FilterPage;
using W = FilterWriteBack;

// The sheet of every built-in report that takes a filter. Report 43's sheet carries the id 35
// so that its date page treats it as report 35 (30-day limit and wording).
const QList<FilterSheetSpec>& ReportSheets()
{
    // A row holds the report id, caption, description, pages in tab order, the id for m_nReportId
    // (0 leaves it at its default) and the groups to write after OK. Pages and groups are
    // independent: reports 17 and 42 show no date page yet write W::Dates, which puts back the
    // dates LoadFromFilter took. The list is built once, on the first call, so pointers to its
    // rows stay valid afterwards.
    static const QList<FilterSheetSpec> sheets = {
        {3, QStringLiteral("Set Filter for Users with Mailbox"),
         QStringLiteral("This report displays Directory recipient detailed properties. You can select user(s) whose properties you want to see."),
         {P::Users}, 0, {W::Users}},
        {5, QStringLiteral("Set Filter for Users' Details"),
         QStringLiteral("This report lists Exchange mailboxes. Detailed properties are available for each mailbox. Use this report to display specific information on mailboxes. "),
         {P::Properties, P::Users}, 0, {W::Users, W::Properties}},
        {6, QStringLiteral("Set Filter for Message split by delivery time"),
         QStringLiteral("This report shows transmission time between two mailboxes for a given period . This is only for internal mail flow between exchange mailboxes . A histogram graph shows the number and percentage of messages delivered within specified time ranges."),
         {P::Date, P::Intervals}, 6, {W::Dates, W::DeliveryBuckets}},
        {7, QStringLiteral("Set Filter for Message Delivery Details"),
         QStringLiteral("This report shows the list of messages with detailed information. Messages are grouped by time delay."),
         {P::Date}, 0, {W::Dates}},
        {8, QStringLiteral("Set Filter for Message Delivery Status"),
         QStringLiteral("First histograms shows two bars: one for delivered messages and the other one for non delivered messages. The second graph shows the same information in percentage."),
         {P::Date}, 0, {W::Dates}},
        {9, QStringLiteral("Set Filter for Permissions on mailbox folders"),
         QStringLiteral("This report shows for each mailbox folder, the granted permissions and the accounts to which these permissions have been granted."),
         {P::Users}, 9, {W::Users}},
        {10, QStringLiteral("Set Filter for E-Mail Rules per mailbox"),
         QStringLiteral("This report will show list of mailboxes and rules applied on each mailbox. Rules on specific mailbox can be viewed by applying user filter."),
         {P::Users}, 10, {W::Users}},
        {11, QStringLiteral("Set Filter for Folder Size Graph"),
         QStringLiteral("This report gives a graphical size representation for each mailbox folder. A bar represents the size of each folder."),
         {P::Users}, 11, {W::Users}},
        {12, QStringLiteral("Set Filter for Items split by Age"),
         QStringLiteral("This report shows a graphical view on mailbox item distribution by their age. Six age ranges can be defined by the user. "),
         {P::Users, P::Intervals}, 12, {W::Users, W::AgeBuckets}},
        {13, QStringLiteral("Set Filter for Items split by Size"),
         QStringLiteral("This report shows a graphical view on mailbox item distribution by their size. Six size ranges can be defined by the user. "),
         {P::Users, P::Intervals}, 13, {W::Users, W::SizeBuckets}},
        {14, QStringLiteral("Set Filter for Mailbox Content by Folder"),
         QStringLiteral("This report shows the number of items and size of mailbox folders. "),
         {P::Users}, 14, {W::Users}},
        {15, QStringLiteral("Set Filter for Mailbox Content by Message"),
         QStringLiteral("This report shows details of each item in mailbox folders such as creation time , subject and size . "),
         {P::Date, P::Users}, 15, {W::Dates, W::Users}},
        {16, QStringLiteral("Set Filter for Attachments per mailbox"),
         QStringLiteral("This report shows an attachment list, for a mailbox selection. you can have information about size and name of attachments , date with sender and receiver of attachments . "),
         {P::Date, P::Users}, 16, {W::Dates, W::Users}},
        {17, QStringLiteral("Set Filter for Actions performed on messages"),
         QStringLiteral("This report shows for each selected mailbox, action performed on mailbox items such as not read , reply and forward ."),
         {P::Users}, 17, {W::Dates, W::Users}},
        {19, QStringLiteral("Set Filter for Daily Traffic"),
         QStringLiteral("This report displays one table showing daily sent and receive messages within organization and outside organization . Use this report to get information about messages on a specific period. "),
         {P::Date}, 0, {W::Dates}},
        {22, QStringLiteral("Set Filter for Mailbox by Traffic Level"),
         QStringLiteral("This report shows the mailbox activity level.Use this report to find out which users are using their mailboxes the most and the partner type they correspond with ."),
         {P::Date, P::Users}, 0, {W::Dates, W::Users}},
        {23, QStringLiteral("Set Filter for Traffic Comparison"),
         QStringLiteral("This report shows traffic information for partner level with mailflow direction for a specific time period .The number and size of sent and received messages are also displayed for each partner. "),
         {P::Date}, 0, {W::Dates}},
        {24, QStringLiteral("Set Filter for Mailbox Traffic Growth"),
         QStringLiteral("Line chart shows number and volume of sent and received messages, for selected period."),
         {P::Date}, 24, {W::Dates}},
        {26, QStringLiteral("Set Filter for Resource Request details"),
         QStringLiteral("This report shows details of OWA resources requested by users. Report for specific duration and users can be generated using date and user filters."),
         {P::Date, P::Users}, 0, {W::Dates, W::Users}},
        {27, QStringLiteral("Set Filter for OWA Usage Growth"),
         QStringLiteral("This report shows graphical view on the daily average number of OWA users in a time period."),
         {P::Date, P::Users}, 27, {W::Dates, W::Users}},
        {28, QStringLiteral("Set Filter for Daily OWA User Usage"),
         QStringLiteral("This report shows graphical view on OWA user distribution for each day of the week."),
         {P::Date, P::Users}, 0, {W::Dates, W::Users}},
        {29, QStringLiteral("Set Filter for Hourly OWA User Usage"),
         QStringLiteral("This report shows graphical view on OWA user distribution for each hour of the day."),
         {P::Date, P::Users}, 0, {W::Dates, W::Users}},
        {31, QStringLiteral("Set Filter for Public Folder Contents"),
         QStringLiteral("This report shows information about public folders content ."),
         {P::Date}, 31, {W::Dates}},
        {32, QStringLiteral("Set Filter for Traffic per Domain"),
         QStringLiteral("This report shows mail flow of different domains. "),
         {P::Date}, 0, {W::Dates}},
        {33, QStringLiteral("Set Filter for Traffic Comparison by Type"),
         QStringLiteral("This report shows total no of message sent on Internet and Exchange Server. It also shows the size of messages sent on Internet and Exchange Server. Use date filter to generate report for specific duration."),
         {P::Date}, 33, {W::Dates}},
        {35, QStringLiteral("Set Filter for Information Store Size Growth"),
         QStringLiteral("This report lists the information store size between scan dates."),
         {P::Date}, 35, {W::Dates}},
        {36, QStringLiteral("Set Filter for Mailbox Size Growth"),
         QStringLiteral("This report shows one histogram which displays the growth of the size of selected mailbox(es).Administrator can see how mailboxes size evolve over a time period."),
         {P::Date, P::Users}, 36, {W::Dates, W::Users}},
        {37, QStringLiteral("Set Filter for Mailbox Fluctuation"),
         QStringLiteral("This report shows mailbox size fluctuation for a given period. The size is displayed for the starting date and the last date. The difference (growth) is displayed in number and size."),
         {P::Date, P::Users}, 37, {W::Dates, W::Users}},
        {42, QStringLiteral("Set Filter for Mailbox Size"),
         QStringLiteral("This report shows one histogram which displays the size of top 10 mailbox(es).Administrator can see how mailboxes size evolve over a time period."),
         {P::Users}, 42, {W::Dates, W::Users}},
        {43, QStringLiteral("Set Filter for Public Store Size Growth"),
         QStringLiteral("This report lists the public store size growth between scan dates."),
         {P::Date}, 35, {W::Dates}},
        {74, QStringLiteral("Set Filter for Chronological Traffic Activity"),
         QStringLiteral("This report will show traffic activity in chronological order for each mailbox. Report can be generated for specific users and specific duration by applying date and user filter."),
         {P::Date, P::Users}, 0, {W::Dates, W::Users}},
        {76, QStringLiteral("Set Filter for Find Message Details"),
         QStringLiteral("This report will show the detail of each message like date , subject , size etc ."),
         {P::Date, P::Users, P::Message}, 0, {W::Dates, W::Users, W::Conditions}},
        {77, QStringLiteral("Set Filter for General Traffic"),
         QStringLiteral("This report will show the detail of each message like date , subject , size etc ."),
         {P::Date, P::Users}, 0, {W::Dates, W::Users}},
        {81, QStringLiteral("Set Filter for Traffic Between Users"),
         QStringLiteral("This report shows traffic between users. It shows messages sent and received between two particular users. Traffic report for specific duration and user can be generated using date and user filters."),
         {P::Date, P::Users}, 0, {W::Dates, W::Users}},
    };
    return sheets;
}

const QList<FilterSheetSpec>& TabSheets()
{
    // Rows have the same layout as the report rows, but the id is a view tag. Mailbox Folders
    // gives its pages the id 51; the other two leave m_nReportId at 0.
    static const QList<FilterSheetSpec> sheets = {
        {TAG_EMAIL_FLOW, QStringLiteral("Set Filter for E-Mail Flow"),
         QStringLiteral("This option enables you to view mail flow in your organization based on various parameters"),
         {P::Date}, 0, {W::Dates}},
        {TAG_MAILBOX_FOLDERS, QStringLiteral("Set Filter for Mailbox Folders"),
         QStringLiteral("This option enables you to view contents of various folders of mailboxes of your organization"),
         {P::Date, P::Users}, 51, {W::Dates, W::Users}},
        {TAG_OWA_REPORTS, QStringLiteral("Set Filter for OWA Reports"),
         QStringLiteral("This option enables you to view outlook web access information of exchange users"),
         {P::Date, P::Users}, 0, {W::Dates, W::Users}},
    };
    return sheets;
}

// Returns a pointer into the list that was passed, so that list must outlive the result; both
// callers pass a static one. Null means that no row has the id.
const FilterSheetSpec* FindSpec(const QList<FilterSheetSpec>& sheets, int id)
{
    for (const FilterSheetSpec& spec : sheets)
        if (spec.id == id)
            return &spec;
    return nullptr;
}

// Caption, id, description and pages from the sheet's table row; the sheet has no Apply button to remove.
void BuildPages(CFilterPropertySheet& sheet, const FilterSheetSpec& spec)
{
    if (spec.sheetId != 0)
        sheet.m_nReportId = spec.sheetId;
    // The description goes in first to become the first tab, then the row's pages follow in their
    // listed order: report 5 shows Description, Properties, Users.
    sheet.AddDescriptionPage(spec.description);
    for (FilterPage page : spec.pages)
        sheet.AddPage(sheet.PageOf(page));
}

// Combines two sources: the server settings give the Exchange server and the domain account, the
// host gives the directory server and the current domain. It has to run before DoModal, because
// the user page reads the directory when it is opened.
void GiveDirectoryAccount(CFilterPropertySheet& sheet, IFilterHost& host)
{
    const ServerSettings& settings = host.CurrentServerSettings();
    sheet.SetDirectoryAccount(settings.GetExchangeServerName(), settings.GetDomainUserName(),
                              settings.GetDomainUserPassword());
    sheet.SetDirectoryLocation(host.DirectoryServerName(), host.CurrentDomainName());
}

bool IsSizeUnit(const QString& unit)
{
    for (const char* word : {"KB", "MB", "GB"})
        if (unit.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The whole word is compared without regard to case: "day" is a time unit, "Days" is not. A unit
// found in neither word list is not taken for the other kind, so RepairBucketLists does not
// replace it on that ground.
bool IsTimeUnit(const QString& unit)
{
    for (const char* word : {"Second", "Minute", "Hour", "Day", "Week", "Month"})
        if (unit.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A histogram report's bucket lists get the defaults when they are empty or begin with a unit
// of the other kind (a filter stored for another report). Values without units, as a damaged
// file can leave them, count as empty.
void RepairBucketLists(CFilter& filter, int reportId)
{
    QStringList* values = nullptr;
    QStringList* units = nullptr;
    if (!filter.BucketLists(reportId, &values, &units))
        return;
    // Only the first unit decides the kind: size is expected for report 13, time for the others. A
    // list starting with "Hour" is thus replaced for 13 but kept for 12, and one starting with
    // "MB" the other way round. The emptiness test comes first because first() needs an element.
    const bool otherKind =
        !units->isEmpty() && (reportId == 13 ? IsTimeUnit(units->first()) : IsSizeUnit(units->first()));
    // The values must be set before the units, because the unit list takes its length from them:
    // six values give six copies of the default unit.
    if (values->isEmpty() || units->isEmpty() || otherKind) {
        *values = DefaultBucketValues(reportId);
        *units = QStringList(values->size(), DefaultBucketUnit(reportId));
    }
}

void WriteDates(const CFilterPropertySheet& sheet, CFilter& filter)
{
    // With all dates chosen the range is passed empty, so start and end texts still held by the
    // sheet do not reach the filter.
    if (sheet.m_bAllDates)
        filter.SetDateRange(true, QString(), QString());
    else
        filter.SetDateRange(false, sheet.GetStartDate(), sheet.GetEndDate());
}

void WriteUsers(const CFilterPropertySheet& sheet, CFilter& filter)
{
    filter.SetUsers(sheet.m_bAllUsers, sheet.m_arrUserNames);
    // Account names are cleared along with an all-users choice, so that those of an earlier
    // selection do not remain beside it.
    if (sheet.m_bAllUsers)
        filter.m_arrAccountNames.clear();
    else
        filter.m_arrAccountNames = sheet.m_arrAccountNames;
}

// Writes one group; false when the sheet's choice is refused and it must be shown again.
bool WriteBack(FilterWriteBack group, const CFilterPropertySheet& sheet, CFilter& filter)
{
    // Both lists must be filled before a bucket group is written. Otherwise the filter keeps its
    // present buckets and the group still counts as accepted, so an empty list does not bring the
    // sheet back.
    const bool haveBuckets = !sheet.m_arrBucketValues.isEmpty() && !sheet.m_arrBucketUnits.isEmpty();
    switch (group) {
    case W::Dates:
        WriteDates(sheet, filter);
        break;
    case W::Users:
        WriteUsers(sheet, filter);
        break;
    case W::Properties:
        // This is the only group that can refuse. The sheet's title list starts empty, since
        // LoadFromFilter supplies just a pointer to the filter's titles, so it fills only when
        // titles are committed to the sheet.
        if (sheet.m_arrPropertyTitles.isEmpty()) {
            ShowProductMessage(QStringLiteral("Please select attribute which you want to view"), MB_ICONINFORMATION);
            return false;
        }
        filter.SetMailboxProperties(sheet.m_arrPropertyTitles, sheet.m_mapPropertyAttributes);
        break;
    case W::DeliveryBuckets:
        if (haveBuckets)
            filter.SetDeliveryTimeLevels(sheet.m_arrBucketValues, sheet.m_arrBucketUnits);
        break;
    case W::AgeBuckets:
        if (haveBuckets)
            filter.SetItemAgeLevels(sheet.m_arrBucketValues, sheet.m_arrBucketUnits);
        break;
    case W::SizeBuckets:
        if (haveBuckets)
            filter.SetItemSizeLevels(sheet.m_arrBucketValues, sheet.m_arrBucketUnits);
        break;
    case W::Conditions:
        // Replaces the whole list. The sheet's own list starts empty, because LoadFromFilter
        // passes the existing conditions by pointer, so only what was put into the sheet while it
        // was open remains.
        filter.m_arrConditions = sheet.m_arrConditions;
        break;
    }
    return true;
}

// Shows the sheet until it is confirmed with a choice every group accepts; false when it ends
// in any other way than OK.
bool RunSheet(CFilterPropertySheet& sheet, const FilterSheetSpec& spec, CFilter& filter)
{
    // The same sheet object is shown on each pass, so choices made before a refusal are still in
    // its members when it opens again.
    for (;;) {
        if (sheet.DoModal() != IDOK)
            return false;
        bool accepted = true;
        for (FilterWriteBack group : spec.writeBack)
            if (!WriteBack(group, sheet, filter)) {
                accepted = false;
                break;
            }
        if (accepted)
            return true;
    }
}

void ShowTabSheet(IFilterHost& host, int tag)
{
    const FilterSheetSpec* spec = FindTabSheet(tag);
    if (spec == nullptr)
        return;
    CFilter& filter = host.CurrentFilter();
    CFilterPropertySheet sheet(spec->caption, host.SheetParent());
    BuildPages(sheet, *spec);
    sheet.LoadFromFilter(filter);
    if (spec->pages.contains(P::Users))
        GiveDirectoryAccount(sheet, host);
    if (!RunSheet(sheet, *spec, filter))
        return;
    // FindTabSheet maps only its own copy of the tag, so tag is still the caller's here: leaf 5
    // borrows the E-Mail Flow sheet, but the view looked up, notified and made current is the one
    // registered under 5. The filter has been written by now, so without such a view just the
    // notice and the switch are skipped.
    CView* view = host.FindTagView(tag);
    if (view == nullptr)
        return;
    switch (tag) {
    case TAG_EMAIL_FLOW:
        SendMessage(view, UWM_FILTER_CHANGED, 0, tag);
        break;
    case TAG_MAILBOX_FOLDERS:
        SendMessage(view, UWM_LOAD_FOLDER_TREE, 0, tag);
        break;
    default:
        SendMessage(view, UWM_LOAD_TRAFFIC_SUMMARY, 0, tag);
        break;
    }
    host.SetCurrentView(view, tag);
}

void ShowSelectedReportSheet(IFilterHost& host)
{
    // Cleared first so that an id from an earlier query cannot pass for the answer: the view
    // stores the selected id through the host while it handles UWM_FILTER_QUERY.
    host.SetSelectedReportId(0);
    CView* view = host.CurrentView();
    if (view == nullptr)
        return;
    // Two ids come out of this query. The return value is what UWM_LAUNCH_REPORT carries later,
    // and 0 ends the command; the id stored in the host picks the filter sheet.
    const LRESULT reportId = SendMessage(view, UWM_FILTER_QUERY, 0, TAG_GENERAL_REPORTS);
    // Report 41 has no filter and is not run again.
    if (reportId == 0 || host.SelectedReportId() == 41)
        return;
    // A 0 covers both a cancelled sheet and a report in the unfiltered list, so neither is
    // launched. An id without a table row yields 1 and is launched with no sheet shown, which is
    // why 41, having no row, needs its own test above.
    if (BuildFilterSheet(host, host.SelectedReportId()) == 0)
        return;
    SendMessage(view, UWM_LAUNCH_REPORT, static_cast<WPARAM>(reportId), 0);
}

} // namespace

const FilterSheetSpec* FindReportSheet(int reportId)
{
    return FindSpec(ReportSheets(), reportId);
}

bool IsUnfilteredReport(int reportId)
{
    for (int id : {1, 2, 4, 30, 34, 44, 45})
        if (reportId == id)
            return true;
    return false;
}

// Tags 19 and 30 give the E-Mail Flow row, while 20 to 29 lie between the two ranges and are
// looked up unchanged. The result is null when no row fits, and ShowTabSheet then does nothing.
const FilterSheetSpec* FindTabSheet(int tag)
{
    // Every E-Mail Flow leaf and sub-tab shows the tab's own sheet.
    if ((tag >= 1 && tag <= 19) || (tag >= 30 && tag <= 36))
        tag = TAG_EMAIL_FLOW;
    return FindSpec(TabSheets(), tag);
}

// Returns 1 when the report may go on, either because its sheet was confirmed or because it has no
// table row, and 0 when it is unfiltered or its sheet was cancelled. The unfiltered test has to
// come before the lookup, or those ids would give 1.
int BuildFilterSheet(IFilterHost& host, int reportId)
{
    if (IsUnfilteredReport(reportId))
        return 0;
    const FilterSheetSpec* spec = FindReportSheet(reportId);
    if (spec == nullptr)
        return 1;
    CFilter& filter = host.CurrentFilter();
    CFilterPropertySheet sheet(spec->caption, host.SheetParent());
    // The repair stays in the filter even when the sheet is cancelled.
    RepairBucketLists(filter, reportId);
    BuildPages(sheet, *spec);
    sheet.LoadFromFilter(filter);
    QStringList* values = nullptr;
    QStringList* units = nullptr;
    // Replaces the delivery-time buckets that LoadFromFilter copied with the report's own lists,
    // which the repair above has already put in order. For report 12 the page would otherwise
    // start from the buckets of report 6.
    if (filter.BucketLists(reportId, &values, &units))
        sheet.SetBucketLists(*values, *units);
    GiveDirectoryAccount(sheet, host);
    return RunSheet(sheet, *spec, filter) ? 1 : 0;
}

// Works like BuildFilterSheet but with the caller's window as parent and without the unfiltered
// test: report 1, which has no row, returns 1 here and 0 there.
int BuildScheduleFilterSheet(IFilterHost& host, QWidget* parent, int reportId, int omitDatePage)
{
    const FilterSheetSpec* spec = FindReportSheet(reportId);
    if (spec == nullptr)
        return 1;
    // The date page goes when the schedule's period sets the dates, unless it is the only page.
    FilterSheetSpec shown = *spec;
    // Changes the copy, since the table row is shared with later calls. Report 15, with Date and
    // Users, then shows Users alone, while report 7 keeps Date as its only page. The write-back
    // groups stay as they are, so without the page W::Dates puts back the dates loaded from the
    // filter.
    if (omitDatePage != 0 && shown.pages.size() > 1)
        shown.pages.removeAll(P::Date);
    CFilter& filter = host.CurrentFilter();
    CFilterPropertySheet sheet(shown.caption, parent);
    BuildPages(sheet, shown);
    sheet.LoadFromFilter(filter);
    // The chart buckets start from the defaults; the filter's own lists change only on OK.
    if (reportId == 6 || reportId == 12 || reportId == 13) {
        const QStringList values = DefaultBucketValues(reportId);
        sheet.SetBucketLists(values, QStringList(values.size(), DefaultBucketUnit(reportId)));
    }
    GiveDirectoryAccount(sheet, host);
    return RunSheet(sheet, shown, filter) ? 1 : 0;
}

// General Reports asks its view which report is selected. Another tag is looked up as a tab, and
// one without a tab sheet has no effect.
void ShowViewFilterSheet(IFilterHost& host, int tag)
{
    if (tag == TAG_GENERAL_REPORTS)
        ShowSelectedReportSheet(host);
    else
        ShowTabSheet(host, tag);
}
