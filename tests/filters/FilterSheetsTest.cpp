/*
 * Runs the filter sheets of the reports and of the analysis tabs without a person, and checks
 * which pages they offer, what they copy into the host's filter and which messages reach the
 * views. A FakeFilterHost supplies the filter, the settings and the views, while a SheetScript
 * takes over the sheets shown during its lifetime, fills in values and ends them with IDOK or
 * IDCANCEL. The sheet is handed only to that script, so scripts copy what they see into locals
 * that are checked after the call. Stale values put into the filter beforehand show whether a part
 * was overwritten or left alone.
 */
#include "FilterTestSupport.h"

#include "filters/FilterSheets.h"
#include "platform/ui/UserMessages.h"

#include <QComboBox>
#include <QRadioButton>
#include <QSet>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// The pages of a shown sheet after its description page, one letter each.
QString PageLetters(CFilterPropertySheet& sheet)
{
    // Pages are recognised by their address among the sheet's own members, so the letters also
    // give the order of the pages: report 76 yields "DUM". A page that matches no member becomes
    // '?', which no expected string contains, so the comparison fails.
    QString letters;
    for (int i = 1; i < sheet.GetPageCount(); ++i) {
        const CPropertyPage* page = sheet.GetPage(i);
        letters += page == &sheet.m_pageDate ? QLatin1Char('D')
                 : page == &sheet.m_pageUsers ? QLatin1Char('U')
                 : page == &sheet.m_pageBuckets ? QLatin1Char('I')
                 : page == &sheet.m_pageProperties ? QLatin1Char('P')
                 : page == &sheet.m_pageMessage ? QLatin1Char('M')
                                                : QLatin1Char('?');
    }
    return letters;
}

// What a person chooses on every page the sheet has, written straight into its values.
void ChooseEverything(CFilterPropertySheet& sheet, int reportId)
{
    // Dates are set only where a date page exists. Reports 17 and 42 have none, yet their filter
    // is expected to come back with all dates and empty texts; a range set here regardless would
    // cover up what the sheet had loaded.
    if (PageLetters(sheet).contains(QLatin1Char('D')))
        sheet.SetDateSelection(false, QStringLiteral("1-2-2013"), QStringLiteral("1-3-2013"));
    // From here on the values are set whether or not the sheet has the page for them. The tests
    // rely on this: a value without a page must not reach the filter.
    sheet.m_bAllUsers = false;
    sheet.m_arrUserNames = {QStringLiteral("Alice Archer")};
    sheet.m_arrAccountNames = {QStringLiteral("aarcher")};
    sheet.SetMailboxProperties({QStringLiteral("Title")}, {{QStringLiteral("Title"), QStringLiteral("title")}});
    sheet.m_arrConditions = {ParseMessageCondition(QStringLiteral("SCAN_LOG_TOTAL_BYTES > 5"))};
    sheet.m_arrBucketValues = {QStringLiteral("9")};
    // The unit has to suit the kind of bucket: a size for report 13, a time for the others. Sheets
    // without a bucket page get "Hour" too, which has no effect on what the tests check.
    sheet.m_arrBucketUnits = {reportId == 13 ? QStringLiteral("MB") : QStringLiteral("Hour")};
}

// The filter every sheet starts from: all dates with stale range texts, no users, nothing else.
CFilter StartFilter()
{
    CFilter f;
    // The range texts stay in the filter although all dates are chosen. A start date of 9-9-2009
    // after a sheet therefore means the dates were not written, while an empty one means they were
    // written as loaded.
    f.SetDateRange(true, QStringLiteral("9-9-2009"), QStringLiteral("9-10-2009"));
    f.m_arrAccountNames = {QStringLiteral("stale")};
    return f;
}

} // namespace

TEST(BuildFilterSheet, EveryReportsSheetAndWhatItWritesBack)
{
    struct Row {
        int id;
        const char* caption;
        // Compared as a whole string, so the order of the pages counts; the letters in writes are
        // only searched for, so theirs does not. Report 5 has "PU" here and "up" there.
        const char* pages;
        // The sheet's m_nReportId, which need not be the id passed in: report 43 shows 35, and
        // report 3 shows 0.
        int sheetId;
        const char* writes; // d dates, l dates as loaded, u users, p properties, b/a/s buckets, c conditions
    };
    const Row rows[] = {
        {3, "Set Filter for Users with Mailbox", "U", 0, "u"},
        {5, "Set Filter for Users' Details", "PU", 0, "up"},
        {6, "Set Filter for Message split by delivery time", "DI", 6, "db"},
        {7, "Set Filter for Message Delivery Details", "D", 0, "d"},
        {8, "Set Filter for Message Delivery Status", "D", 0, "d"},
        {9, "Set Filter for Permissions on mailbox folders", "U", 9, "u"},
        {10, "Set Filter for E-Mail Rules per mailbox", "U", 10, "u"},
        {11, "Set Filter for Folder Size Graph", "U", 11, "u"},
        {12, "Set Filter for Items split by Age", "UI", 12, "ua"},
        {13, "Set Filter for Items split by Size", "UI", 13, "us"},
        {14, "Set Filter for Mailbox Content by Folder", "U", 14, "u"},
        {15, "Set Filter for Mailbox Content by Message", "DU", 15, "du"},
        {16, "Set Filter for Attachments per mailbox", "DU", 16, "du"},
        {17, "Set Filter for Actions performed on messages", "U", 17, "lu"},
        {19, "Set Filter for Daily Traffic", "D", 0, "d"},
        {22, "Set Filter for Mailbox by Traffic Level", "DU", 0, "du"},
        {23, "Set Filter for Traffic Comparison", "D", 0, "d"},
        {24, "Set Filter for Mailbox Traffic Growth", "D", 24, "d"},
        {26, "Set Filter for Resource Request details", "DU", 0, "du"},
        {27, "Set Filter for OWA Usage Growth", "DU", 27, "du"},
        {28, "Set Filter for Daily OWA User Usage", "DU", 0, "du"},
        {29, "Set Filter for Hourly OWA User Usage", "DU", 0, "du"},
        {31, "Set Filter for Public Folder Contents", "D", 31, "d"},
        {32, "Set Filter for Traffic per Domain", "D", 0, "d"},
        {33, "Set Filter for Traffic Comparison by Type", "D", 33, "d"},
        {35, "Set Filter for Information Store Size Growth", "D", 35, "d"},
        {36, "Set Filter for Mailbox Size Growth", "DU", 36, "du"},
        {37, "Set Filter for Mailbox Fluctuation", "DU", 37, "du"},
        {42, "Set Filter for Mailbox Size", "U", 42, "lu"},
        {43, "Set Filter for Public Store Size Growth", "D", 35, "d"},
        {74, "Set Filter for Chronological Traffic Activity", "DU", 0, "du"},
        {76, "Set Filter for Find Message Details", "DUM", 0, "duc"},
        {77, "Set Filter for General Traffic", "DU", 0, "du"},
        {81, "Set Filter for Traffic Between Users", "DU", 0, "du"},
    };
    // Collected over the whole loop, one text per sheet shown, so an index here is the position of
    // a row in the table and not a report id.
    QStringList descriptions;
    for (const Row& row : rows) {
        FakeFilterHost host;
        host.m_filter = StartFilter();
        QString caption;
        QString pages;
        // No row expects -1, so a sheet that never showed cannot pass the check on its id.
        int sheetId = -1;
        SheetScript script([&](CFilterPropertySheet& sheet) {
            caption = sheet.windowTitle();
            pages = PageLetters(sheet);
            sheetId = sheet.m_nReportId;
            descriptions << sheet.m_pageDescription.Text();
            EXPECT_EQ(sheet.GetActivePage(), &sheet.m_pageDescription) << row.id;
            // The user and the server come from the host's settings. Sheets without a users page
            // get the directory user here as well, unlike those of ShowViewFilterSheet.
            EXPECT_EQ(sheet.GetDirectoryUser(), QStringLiteral("administrator")) << row.id;
            EXPECT_EQ(sheet.GetServerName(), QStringLiteral("EXCH1")) << row.id;
            ChooseEverything(sheet, row.id);
            return IDOK;
        });
        EXPECT_EQ(BuildFilterSheet(host, row.id), 1) << row.id;
        EXPECT_EQ(script.m_nShown, 1) << row.id;
        EXPECT_EQ(caption, QString::fromUtf8(row.caption)) << row.id;
        EXPECT_EQ(pages, QString::fromUtf8(row.pages)) << row.id;
        EXPECT_EQ(sheetId, row.sheetId) << row.id;

        const CFilter& f = host.m_filter;
        const QString writes = QString::fromUtf8(row.writes);
        // Three outcomes are told apart: the chosen range, with start and end joined into one text
        // (1-2-2013 and 1-3-2013), the loaded state with both texts emptied, and the untouched
        // stale start date.
        if (writes.contains(QLatin1Char('d')))
            EXPECT_EQ(f.GetStartDate() + f.GetEndDate(), QStringLiteral("1-2-20131-3-2013")) << row.id;
        else if (writes.contains(QLatin1Char('l')))
            EXPECT_TRUE(f.m_bAllDates && f.GetStartDate().isEmpty() && f.GetEndDate().isEmpty()) << row.id;
        else
            EXPECT_EQ(f.GetStartDate(), QStringLiteral("9-9-2009")) << row.id;
        EXPECT_EQ(f.m_arrUserNames.size(), writes.contains(QLatin1Char('u')) ? 1 : 0) << row.id;
        // first() needs a list that is not empty. That holds because the list has either the
        // chosen account or the stale one; a sheet that cleared it would break this line rather
        // than just fail the comparison.
        EXPECT_EQ(f.m_arrAccountNames.first(), writes.contains(QLatin1Char('u')) ? QStringLiteral("aarcher") : QStringLiteral("stale")) << row.id;
        EXPECT_EQ(f.m_arrPropertyTitles.size(), writes.contains(QLatin1Char('p')) ? 1 : 0) << row.id;
        EXPECT_EQ(f.m_arrConditions.size(), writes.contains(QLatin1Char('c')) ? 1 : 0) << row.id;
        // Reports 6, 12 and 13 each have their own pair of lists in the filter. value(0) gives an
        // empty text for an empty list, so these three checks also show that the choice did not
        // land in another report's list.
        EXPECT_EQ(f.m_arrDeliveryTimeValues.value(0), writes.contains(QLatin1Char('b')) ? QStringLiteral("9") : QString()) << row.id;
        EXPECT_EQ(f.m_arrItemAgeValues.value(0), writes.contains(QLatin1Char('a')) ? QStringLiteral("9") : QString()) << row.id;
        EXPECT_EQ(f.m_arrItemSizeValues.value(0), writes.contains(QLatin1Char('s')) ? QStringLiteral("9") : QString()) << row.id;
    }
    // Every report has its own description, except 76 and 77 which share one.
    ASSERT_EQ(descriptions.size(), 34);
    // 31 and 32 are the positions of reports 76 and 77 in the table. A row inserted before them
    // shifts both, as well as index 1 for report 5 below, and changes the two counts.
    EXPECT_EQ(descriptions[31], descriptions[32]);
    EXPECT_EQ(QSet<QString>(descriptions.begin(), descriptions.end()).size(), 33);
    EXPECT_EQ(descriptions[1], QStringLiteral("This report lists Exchange mailboxes. Detailed properties are available for each "
                                              "mailbox. Use this report to display specific information on mailboxes. "));
}

TEST(BuildFilterSheet, IdsWithoutASheet)
{
    FakeFilterHost host;
    host.m_filter = StartFilter();
    SheetScript script([](CFilterPropertySheet&) { return IDOK; });
    // Neither group shows a sheet, but the results differ: 1 for these ids and 0 for the next
    // ones. A result of 1 thus does not prove that a person confirmed anything.
    for (int id : {0, 41, 99, -1})
        EXPECT_EQ(BuildFilterSheet(host, id), 1) << id;
    for (int id : {1, 2, 4, 30, 34, 44, 45})
        EXPECT_EQ(BuildFilterSheet(host, id), 0) << id;
    EXPECT_EQ(script.m_nShown, 0);
    EXPECT_EQ(host.m_filter.GetStartDate(), QStringLiteral("9-9-2009"));
}

TEST(BuildFilterSheet, CancelWritesNothingButTheBucketRepair)
{
    FakeFilterHost host;
    host.m_filter = StartFilter();
    SheetScript cancel([](CFilterPropertySheet& sheet) {
        // Gives the sheet a user and the bucket 9 MB, so that there is something for the cancel to
        // discard.
        ChooseEverything(sheet, 13);
        return IDCANCEL;
    });
    EXPECT_EQ(BuildFilterSheet(host, 13), 0);
    EXPECT_TRUE(host.m_filter.m_arrUserNames.isEmpty());
    // The filter started with empty size lists. They are filled with the defaults before the sheet
    // shows, and cancelling does not take that back; the 9 MB from the script is gone.
    EXPECT_EQ(host.m_filter.m_arrItemSizeValues, DefaultBucketValues(13));
    EXPECT_EQ(host.m_filter.m_arrItemSizeUnits, QStringList(6, QStringLiteral("KB")));
}

TEST(BuildFilterSheet, BucketListsOfTheOtherKindAreReplacedBeforeTheSheetShows)
{
    struct Case {
        int id;
        QStringList values;
        QStringList units;
        QStringList expectedValues;
        QString expectedUnit;
    };
    // Two values of the test's own, so that a kept list can be told from the defaults.
    const QStringList mine = {QStringLiteral("8"), QStringLiteral("9")};
    // Units of the wrong kind cost the values as well: report 6 with kB and MB gets its default
    // values and "Second". With "Byte(s)" first the values 8 and 9 stay, and the unit box shows no
    // text.
    const Case cases[] = {
        {6, mine, {QStringLiteral("kB"), QStringLiteral("MB")}, DefaultBucketValues(6), QStringLiteral("Second")},
        {6, mine, {QStringLiteral("Minute"), QStringLiteral("Hour")}, mine, QStringLiteral("Minute")},
        {6, mine, {QStringLiteral("Byte(s)"), QStringLiteral("KB")}, mine, QString()},
        {12, mine, {QStringLiteral("GB"), QStringLiteral("GB")}, DefaultBucketValues(12), QStringLiteral("Minute")},
        {13, mine, {QStringLiteral("week"), QStringLiteral("KB")}, DefaultBucketValues(13), QStringLiteral("KB")},
        {13, mine, {QStringLiteral("MB"), QStringLiteral("KB")}, mine, QStringLiteral("MB")},
        // Values without units, as a damaged file leaves them.
        {13, mine, {}, DefaultBucketValues(13), QStringLiteral("KB")},
    };
    for (const Case& c : cases) {
        FakeFilterHost host;
        QStringList* values = nullptr;
        QStringList* units = nullptr;
        // The pointers lead to the filter's own lists for this id, so the assignments below
        // prepare the filter, and reading *values after the call shows what the sheet left there.
        // They are valid as long as the host lives.
        ASSERT_TRUE(host.m_filter.BucketLists(c.id, &values, &units));
        *values = c.values;
        *units = c.units;
        QStringList sheetValues;
        QStringList sheetUnits;
        SheetScript script([&](CFilterPropertySheet& sheet) {
            sheetValues = sheet.m_arrBucketValues;
            // The bucket page is the last one on the sheets of 6, 12 and 13. It is opened before
            // its first unit box is read.
            sheet.SetActivePage(sheet.GetPageCount() - 1);
            sheetUnits << sheet.m_pageBuckets.m_pUnits[0]->currentText();
            // Confirmed while one of the sheet's lists is empty: the filter keeps its lists.
            sheet.m_arrBucketUnits.clear();
            return IDOK;
        });
        EXPECT_EQ(BuildFilterSheet(host, c.id), 1);
        EXPECT_EQ(sheetValues, c.expectedValues) << c.id << " " << c.units.value(0).toStdString();
        EXPECT_EQ(sheetUnits, QStringList{c.expectedUnit}) << c.id << " " << c.units.value(0).toStdString();
        // The repaired values, or the kept ones, must outlast a confirmation that had no units to
        // write.
        EXPECT_EQ(*values, c.expectedValues) << c.id;
    }
}

TEST(BuildFilterSheet, UsersDetailsAsksAgainUntilAPropertyIsChosen)
{
    FakeFilterHost host;
    host.m_filter = StartFilter();
    ShownMessages shown;
    int shows = 0;
    SheetScript script([&](CFilterPropertySheet& sheet) {
        ++shows;
        sheet.m_bAllUsers = false;
        sheet.m_arrUserNames = {QStringLiteral("Bob Brown")};
        sheet.m_arrAccountNames = {QStringLiteral("bbrown")};
        sheet.m_arrPropertyTitles.clear();
        // The first round confirms without a property, which brings the message and the sheet
        // again. The second cancels, as another confirmation would only repeat the question.
        return shows == 1 ? IDOK : IDCANCEL;
    });
    EXPECT_EQ(BuildFilterSheet(host, 5), 0);
    EXPECT_EQ(shows, 2);
    EXPECT_EQ(shown.m_texts, QStringList{QStringLiteral("Please select attribute which you want to view")});
    // The users of the first confirmation are already in the filter although the call ends with 0:
    // they are written before the missing property is noticed, and the later cancel does not undo
    // them.
    EXPECT_EQ(host.m_filter.m_arrUserNames, QStringList{QStringLiteral("Bob Brown")});
    EXPECT_TRUE(host.m_filter.m_arrPropertyTitles.isEmpty());
}

TEST(BuildFilterSheet, ConfirmedSheetsEmptyConditionsAndAccounts)
{
    FakeFilterHost host;
    // Conditions, users and accounts are filled first, so that the empty lists at the end can only
    // come from the confirmed sheet.
    host.m_filter.m_arrConditions = {ParseMessageCondition(QStringLiteral("SCAN_LOG_SUBJECT = 'x'"))};
    host.m_filter.SetUsers(false, {QStringLiteral("Bob Brown")});
    host.m_filter.m_arrAccountNames = {QStringLiteral("bbrown")};
    SheetScript script([](CFilterPropertySheet& sheet) {
        // A person opens every page and confirms: all users, no conditions.
        for (int i = 0; i < sheet.GetPageCount(); ++i)
            sheet.SetActivePage(i);
        // Works through the controls instead of the sheet's values, so the way from the pages into
        // the sheet is tested too.
        sheet.m_pageUsers.m_pAllUsers->click();
        sheet.m_pageMessage.m_pList->clear();
        // PressOk is false when the sheet refuses to close. That is passed on as a cancel, and the
        // expected result of 1 then fails.
        return PressOk(sheet) ? IDOK : IDCANCEL;
    });
    EXPECT_EQ(BuildFilterSheet(host, 76), 1);
    EXPECT_TRUE(host.m_filter.m_arrConditions.isEmpty());
    EXPECT_TRUE(host.m_filter.m_bAllUsers);
    EXPECT_TRUE(host.m_filter.m_arrUserNames.isEmpty());
    EXPECT_TRUE(host.m_filter.m_arrAccountNames.isEmpty());
}

TEST(ShowViewFilterSheet, AnalysisTabsReloadTheirView)
{
    struct Case {
        int tag;
        const char* caption;
        const char* pages;
        int sheetId;
        UINT message;
    };
    // Tag 50 shows the same sheet as 19, 36 and 1 but sends its view a different message, so the
    // caption alone does not tell which message follows.
    const Case cases[] = {
        {19, "Set Filter for E-Mail Flow", "D", 0, UWM_LOAD_TRAFFIC_SUMMARY},
        {36, "Set Filter for E-Mail Flow", "D", 0, UWM_LOAD_TRAFFIC_SUMMARY},
        {1, "Set Filter for E-Mail Flow", "D", 0, UWM_LOAD_TRAFFIC_SUMMARY},
        {50, "Set Filter for E-Mail Flow", "D", 0, UWM_FILTER_CHANGED},
        {51, "Set Filter for Mailbox Folders", "DU", 51, UWM_LOAD_FOLDER_TREE},
        {52, "Set Filter for OWA Reports", "DU", 0, UWM_LOAD_TRAFFIC_SUMMARY},
    };
    for (const Case& c : cases) {
        FakeFilterHost host;
        RecordingView view;
        host.m_views.insert(c.tag, &view);
        QString caption;
        QString pages;
        int sheetId = -1;
        QString directoryUser;
        SheetScript script([&](CFilterPropertySheet& sheet) {
            caption = sheet.windowTitle();
            pages = PageLetters(sheet);
            sheetId = sheet.m_nReportId;
            directoryUser = sheet.GetDirectoryUser();
            ChooseEverything(sheet, 0);
            return IDOK;
        });
        ShowViewFilterSheet(host, c.tag);
        EXPECT_EQ(caption, QString::fromUtf8(c.caption)) << c.tag;
        EXPECT_EQ(pages, QString::fromUtf8(c.pages)) << c.tag;
        EXPECT_EQ(sheetId, c.sheetId) << c.tag;
        const bool users = pages.contains(QLatin1Char('U'));
        // Only sheets with a users page are given the directory user here; on a sheet with dates
        // alone it stays empty.
        EXPECT_EQ(directoryUser, users ? QStringLiteral("administrator") : QString()) << c.tag;
        EXPECT_EQ(host.m_filter.GetStartDate(), QStringLiteral("1-2-2013")) << c.tag;
        // The script turns m_bAllUsers off on each sheet, but the filter follows only where there
        // is a users page.
        EXPECT_EQ(host.m_filter.m_bAllUsers, !users) << c.tag;
        // Stops the test here when nothing was sent, because the next lines read the first
        // message.
        ASSERT_EQ(view.m_sent.size(), 1u) << c.tag;
        EXPECT_EQ(view.m_sent[0].message, c.message) << c.tag;
        EXPECT_EQ(view.m_sent[0].wParam, 0u) << c.tag;
        EXPECT_EQ(view.m_sent[0].lParam, c.tag) << c.tag;
        EXPECT_EQ(host.m_pCurrentView, &view) << c.tag;
        EXPECT_EQ(host.m_nCurrentTag, c.tag) << c.tag;
    }
}

TEST(ShowViewFilterSheet, NothingHappensWithoutConfirmationOrFilter)
{
    FakeFilterHost host;
    RecordingView view;
    for (int tag : {19, 50, 51, 52, 53, 54, 57})
        host.m_views.insert(tag, &view);
    {
        // The braces end this script before the next one starts. Its destructor removes the modal
        // hook, and would take away the later script's hook if it ran after that was set.
        SheetScript script([](CFilterPropertySheet& sheet) {
            ChooseEverything(sheet, 0);
            return IDCANCEL;
        });
        for (int tag : {19, 51, 52, 53, 54, 57, -1})
            ShowViewFilterSheet(host, tag);
        // Only 19, 51 and 52 show a sheet; 53, 54, 57 and -1 do not, even though the first three
        // of those have a view.
        EXPECT_EQ(script.m_nShown, 3);
    }
    EXPECT_TRUE(view.m_sent.empty());
    EXPECT_EQ(host.m_pCurrentView, nullptr);
    EXPECT_TRUE(host.m_filter.m_bAllDates);

    // Confirmed, but no view under the tag: the filter changes all the same.
    host.m_views.clear();
    SheetScript ok([](CFilterPropertySheet& sheet) {
        ChooseEverything(sheet, 0);
        return IDOK;
    });
    ShowViewFilterSheet(host, 50);
    EXPECT_FALSE(host.m_filter.m_bAllDates);
    EXPECT_EQ(host.m_pCurrentView, nullptr);
}

TEST(ShowViewFilterSheet, GeneralReportsRunTheSelectedReportAgain)
{
    struct Case {
        int selected;     // what the General Reports view answers
        bool confirm;
        bool sheetShown;
        bool launched;
    };
    const Case cases[] = {
        {0, true, false, false},  // a category node
        {1, true, false, false},  // a report without a filter
        {41, true, false, false}, // no filter, not run again
        {7, false, true, false},
        {7, true, true, true},
        {99, true, false, true},  // no sheet, run again all the same
    };
    for (const Case& c : cases) {
        FakeFilterHost host;
        // A selection left from earlier. It must be cleared before the view is asked, or a view
        // that does not answer would leave report 12 selected.
        host.m_nSelectedReport = 12;
        // Plays the reports view: it answers the query by storing the selected report in the host
        // and returning it, and answers other messages with 1.
        RecordingView reports([&](UINT message, WPARAM, LPARAM) -> LRESULT {
            if (message != UWM_FILTER_QUERY)
                return 1;
            EXPECT_EQ(host.m_nSelectedReport, 0);
            host.SetSelectedReportId(c.selected);
            return c.selected;
        });
        host.m_pCurrentView = &reports;
        SheetScript script([&](CFilterPropertySheet&) { return c.confirm ? IDOK : IDCANCEL; });
        ShowViewFilterSheet(host, TAG_GENERAL_REPORTS);
        EXPECT_EQ(script.m_nShown, c.sheetShown ? 1 : 0) << c.selected;
        ASSERT_GE(reports.m_sent.size(), 1u);
        EXPECT_EQ(reports.m_sent[0].message, UWM_FILTER_QUERY);
        EXPECT_EQ(reports.m_sent[0].lParam, TAG_GENERAL_REPORTS);
        // The query is sent in each case and the launch follows only in some. Report 7 cancelled
        // ends with one message, and confirmed with two, the second carrying 7 in wParam.
        ASSERT_EQ(reports.m_sent.size(), c.launched ? 2u : 1u) << c.selected;
        if (c.launched) {
            EXPECT_EQ(reports.m_sent[1].message, UWM_LAUNCH_REPORT);
            EXPECT_EQ(reports.m_sent[1].wParam, WPARAM(c.selected));
            EXPECT_EQ(reports.m_sent[1].lParam, 0);
        }
    }
    // No current view: not even the question.
    FakeFilterHost host;
    // The old selection is dropped even when there is no view to ask for a new one.
    host.m_nSelectedReport = 12;
    ShowViewFilterSheet(host, TAG_GENERAL_REPORTS);
    EXPECT_EQ(host.m_nSelectedReport, 0);
}
