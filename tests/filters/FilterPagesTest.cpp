/*
 * Drives the filter property sheet and its pages through their widgets and checks what OK commits.
 * A CFilter is loaded into the sheet, a page fills its widgets when it is opened, and OK validates
 * the pages and copies their values into the sheet's own members, leaving the filter as it was.
 * Tests therefore set up the filter first, open a page, edit it, press OK and then read the sheet.
 * ShownMessages collects the texts of refusals, so that the exact wording and the number of
 * messages can be compared.
 */
#include "FilterTestSupport.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// A sheet with the description page and the given pages, loaded from the filter.
struct TestSheet
{
    // The description page takes index 0, so the pages passed in start at index 1 in the order
    // given. The pages are added but not opened here, which lets a test still replace the
    // directory or the bucket lists before it calls SetActivePage.
    TestSheet(CFilter& filter, int reportId, std::initializer_list<FilterPage> pages)
        : sheet(QStringLiteral("Test"), nullptr)
    {
        // The report id decides the date limit, the label for all records and the default buckets,
        // so it is set before a page can be opened.
        sheet.m_nReportId = reportId;
        sheet.AddDescriptionPage(QStringLiteral("What it shows."));
        for (auto page : pages)
            sheet.AddPage(sheet.PageOf(page));
        sheet.LoadFromFilter(filter);
        sheet.SetDirectoryLocation(DirectoryFixture(), QStringLiteral("TOLVANE"));
        sheet.SetDirectoryAccount(QStringLiteral("EXCH1"), QStringLiteral("administrator"), QStringLiteral("Secret-Admin-1"));
    }
    CFilterPropertySheet sheet;
};

// Gives the texts in row order, whatever is selected, so a comparison also checks the order.
QStringList ListTexts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Joins name and account as "name|account", so one comparison covers both columns. A row without
// an account ends in the bar.
QStringList Rows(const CCheckListCtrl* list, bool tickedOnly = false)
{
    QStringList rows;
    for (int i = 0; i < list->GetItemCount(); ++i)
        if (!tickedOnly || list->GetCheck(i))
            rows << list->GetItemText(i, 0) + QLatin1Char('|') + list->GetItemText(i, 1);
    return rows;
}

} // namespace

// A refusal must leave the sheet open on the page that refused. Here the end, 1 May, lies before
// the start, 10 May, so OK stops at page 1 with one message.
TEST(FilterSheet, OkValidatesInTabOrderAndStaysOnTheRefusingPage)
{
    CFilter filter;
    TestSheet t(filter, 6, {FilterPage::Date, FilterPage::Intervals});
    CFilterPropertySheet& sheet = t.sheet;
    ASSERT_TRUE(sheet.SetActivePage(1));
    sheet.m_pageDate.m_pBetween->click();
    sheet.m_pageDate.m_pStart->setSelectedDate(QDate(2013, 5, 10));
    sheet.m_pageDate.m_pEnd->setSelectedDate(QDate(2013, 5, 1));
    ShownMessages shown;
    EXPECT_FALSE(PressOk(sheet));
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_EQ(shown.m_texts, QStringList{QStringLiteral(
                                 "Please select valid date range. End date can not be lesser then the Start date.")});

    // The date page commits; the bucket page, never opened, is opened by OK and refuses a zero.
    sheet.m_pageDate.m_pEnd->setSelectedDate(QDate(2013, 5, 20));
    // Page 2 is opened before its fourth value is edited. Going back to page 0 afterwards means
    // that OK itself has to bring the refusing page to the front, which the index check below
    // proves.
    sheet.SetActivePage(2);
    sheet.m_pageBuckets.m_pValues[3]->setText(QStringLiteral("0"));
    sheet.SetActivePage(0);
    EXPECT_FALSE(PressOk(sheet));
    EXPECT_EQ(sheet.GetActiveIndex(), 2);
    // The date page came first in tab order and has committed, although OK as a whole was refused
    // by the page after it. The sheet's members can thus be partly updated after a failed OK, so a
    // caller must go by the result.
    EXPECT_FALSE(sheet.m_bAllDates);
    EXPECT_EQ(sheet.GetStartDate(), QStringLiteral("5-10-2013"));
    EXPECT_TRUE(filter.m_bAllDates); // nothing reaches the filter from the sheet itself

    // Four is the default of the fourth row for report 6, whose defaults run from 1 to 6, so the
    // committed list equals the defaults again.
    sheet.m_pageBuckets.m_pValues[3]->setText(QStringLiteral("4"));
    EXPECT_TRUE(PressOk(sheet));
    EXPECT_EQ(sheet.m_arrBucketValues, DefaultBucketValues(6));
}

// The sheet opens on its description page at the size of its largest page: every tab shows,
// and the user list, read when its page is opened, gets the room the page was drawn with.
TEST(FilterSheet, OpensAtItsLargestPageSoNoTabOrRowIsCutOff)
{
    CFilter filter;
    TestSheet t(filter, 0, {FilterPage::Date, FilterPage::Users, FilterPage::Message});
    CFilterPropertySheet& sheet = t.sheet;
    sheet.SetActivePage(0);
    sheet.show();
    QApplication::processEvents();
    // The size is taken while the small description page shows, so the comparison after the user
    // page opens catches a sheet that grows only then.
    const QSize opened = sheet.size();
    const QTabBar* bar = sheet.findChild<QTabWidget*>()->tabBar();
    // QRect::right() is left plus width minus 1, so the last visible column of the bar is width()
    // - 1. A tab reaching further would be cut off or need scroll buttons.
    for (int i = 0; i < bar->count(); ++i)
        EXPECT_LE(bar->tabRect(i).right(), bar->width() - 1) << bar->tabText(i).toStdString();

    sheet.SetActivePage(2);
    QApplication::processEvents();
    EXPECT_EQ(sheet.size(), opened);
    const CCheckListCtrl* list = sheet.m_pageUsers.m_pList;
    // More than ten rows are needed for the height check below to mean something; with an empty
    // list sizeHintForRow(0) gives -1 and the check would pass for nothing.
    ASSERT_GT(list->GetItemCount(), 10);
    EXPECT_GE(list->viewport()->height(), 10 * list->sizeHintForRow(0));
}

// Enter in a calendar's year field takes the year; it does not press OK.
TEST(DatePage, EnterInTheYearFieldSetsTheYear)
{
    CFilter filter;
    TestSheet t(filter, 0, {FilterPage::Date});
    CFilterPropertySheet& sheet = t.sheet;
    sheet.SetActivePage(1);
    sheet.show();
    CPageDateFilter& page = sheet.m_pageDate;
    // The calendars are disabled while all records are chosen, so this click has to come before
    // the year button is used.
    page.m_pBetween->click();
    page.m_pStart->setCurrentPage(2013, 5);
    // The year button and year field are children that QCalendarWidget creates itself, found by
    // Qt's internal object names. A Qt that renames them would break this test without any change
    // in the page.
    page.m_pStart->findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton"))->click();
    auto* year = page.m_pStart->findChild<QSpinBox*>(QStringLiteral("qt_calendar_yearedit"));
    ASSERT_NE(year, nullptr);
    ASSERT_TRUE(year->isVisible());
    // Selecting the old year first makes the typed digits replace it instead of being added to it.
    year->selectAll();
    QTest::keyClicks(year, QStringLiteral("2011"));
    QTest::keyClick(year, Qt::Key_Return);
    EXPECT_TRUE(sheet.isVisible());
    // Return is also what presses a dialog's default button, so both the visible sheet and its
    // result are checked: the key must end in the calendar.
    EXPECT_NE(sheet.result(), IDOK);
    EXPECT_EQ(page.m_pStart->yearShown(), 2011);
    EXPECT_FALSE(year->isVisible());
}

// OK skips a user page that was not opened. The names and accounts that LoadFromFilter put into
// the sheet then stand as the result, so changing only the dates does not lose the chosen users.
TEST(FilterSheet, UserPageNeverOpenedIsNotAskedAndKeepsTheLoadedUsers)
{
    CFilter filter;
    filter.SetUsers(false, {QStringLiteral("Bob Brown")});
    filter.m_arrAccountNames = {QStringLiteral("bbrown")};
    TestSheet t(filter, 0, {FilterPage::Date, FilterPage::Users});
    // A directory that does not exist would show a failure if the page were opened.
    t.sheet.SetDirectoryLocation(QStringLiteral("/no/such/directory.ldif"), QString());
    ShownMessages shown;
    EXPECT_TRUE(PressOk(t.sheet));
    EXPECT_FALSE(t.sheet.m_pageUsers.IsCreated());
    EXPECT_TRUE(shown.m_texts.isEmpty());
    EXPECT_FALSE(t.sheet.m_bAllUsers);
    EXPECT_EQ(t.sheet.m_arrUserNames, filter.m_arrUserNames);
    EXPECT_EQ(t.sheet.m_arrAccountNames, filter.m_arrAccountNames);
}

// LoadFromFilter fills the shared bucket lists with the delivery time levels. A report on item age
// has to call SetBucketLists after loading; the other way round, loading would overwrite its
// lists.
TEST(FilterSheet, LoadingTakesTheDeliveryBucketsUntilReplaced)
{
    CFilter filter;
    filter.SetDeliveryTimeLevels({QStringLiteral("9")}, {QStringLiteral("Hour")});
    filter.SetItemAgeLevels({QStringLiteral("2")}, {QStringLiteral("Day")});
    CFilterPropertySheet sheet(QStringLiteral("x"), nullptr);
    sheet.LoadFromFilter(filter);
    EXPECT_EQ(sheet.m_arrBucketValues, QStringList{QStringLiteral("9")});
    sheet.SetBucketLists(filter.m_arrItemAgeValues, filter.m_arrItemAgeUnits);
    EXPECT_EQ(sheet.m_arrBucketUnits, QStringList{QStringLiteral("Day")});
    // A title whose attribute name is a null string gets no entry in the map, so a lookup by title
    // must be ready to find nothing.
    sheet.SetMailboxProperties({QStringLiteral("City")}, {{QStringLiteral("City"), QString()}});
    EXPECT_TRUE(sheet.m_mapPropertyAttributes.isEmpty());
}

// For reports 35 and 24 the range may hold at most 30 days with both ends counted. 1 to 30 March
// is 29 days apart and passes; 1 to 31 March and 20 January to 19 February are 30 days apart and
// fail. Report 7 accepts 400 days, and report 19 accepts a single day.
TEST(DatePage, Validation)
{
    struct Case {
        int reportId;
        QDate start;
        QDate end;
        const char* message; // empty: accepted
    };
    // The texts are compared letter by letter, spelling included, so a change of wording in the
    // page has to be made here too.
    const char* range = "Please select valid date range. End date can not be lesser then the Start date.";
    const char* month = "Time period should not be more then 30 days.";
    const Case cases[] = {
        {35, QDate(2013, 3, 1), QDate(2013, 3, 30), ""},
        {35, QDate(2013, 3, 1), QDate(2013, 3, 31), month},
        {24, QDate(2013, 1, 20), QDate(2013, 2, 19), month},
        {7, QDate(2012, 1, 1), QDate(2013, 2, 4), ""},
        {19, QDate(2013, 6, 6), QDate(2013, 6, 6), ""},
        {19, QDate(2013, 6, 7), QDate(2013, 6, 6), range},
        {37, QDate(2013, 6, 7), QDate(2013, 6, 6), range},
    };
    for (const Case& c : cases) {
        // A new filter and sheet for each case keep a range committed by one case from reaching
        // the next.
        CFilter filter;
        TestSheet t(filter, c.reportId, {FilterPage::Date});
        t.sheet.SetActivePage(1);
        CPageDateFilter& page = t.sheet.m_pageDate;
        page.m_pBetween->click();
        page.m_pStart->setSelectedDate(c.start);
        page.m_pEnd->setSelectedDate(c.end);
        ShownMessages shown;
        const bool accepted = PressOk(t.sheet);
        EXPECT_EQ(accepted, *c.message == 0) << c.reportId << " " << c.end.toString().toStdString();
        if (accepted) {
            // The committed text is month-day-year without leading zeros, as in 3-1-2013, the form
            // that ParseFilterDate reads back.
            EXPECT_EQ(t.sheet.GetStartDate(), QStringLiteral("%1-%2-%3").arg(c.start.month()).arg(c.start.day()).arg(c.start.year()));
            EXPECT_EQ(ParseFilterDate(t.sheet.GetEndDate()), c.end);
        } else {
            EXPECT_EQ(shown.m_texts, QStringList{QString::fromUtf8(c.message)});
            // A refused page writes nothing: the flag still has the value that came from the new
            // filter.
            EXPECT_TRUE(t.sheet.m_bAllDates);
        }
    }
}

// Stored dates are month first, so 3-4-2012 opens on 4 March. Choosing all records disables the
// calendars but OK also clears both date texts, so the old range cannot survive beside the flag.
TEST(DatePage, OpensOnTheStoredRangeAndAllRecordsWritesNoRange)
{
    CFilter filter;
    filter.SetDateRange(false, QStringLiteral("3-4-2012"), QStringLiteral("3-10-2012"));
    TestSheet t(filter, 24, {FilterPage::Date});
    t.sheet.SetActivePage(1);
    CPageDateFilter& page = t.sheet.m_pageDate;
    EXPECT_TRUE(page.m_pBetween->isChecked());
    EXPECT_EQ(page.m_pStart->selectedDate(), QDate(2012, 3, 4));
    EXPECT_EQ(page.m_pEnd->selectedDate(), QDate(2012, 3, 10));
    EXPECT_TRUE(page.m_pStart->isEnabled());
    // Report 24 has the 30-day limit, and its label says so; report 19 below gets the plain label.
    EXPECT_EQ(page.m_pAllRecords->text(), QStringLiteral("Show all records (Last 30 days)"));

    page.m_pAllRecords->click();
    EXPECT_FALSE(page.m_pEnd->isEnabled());
    EXPECT_TRUE(PressOk(t.sheet));
    EXPECT_TRUE(t.sheet.m_bAllDates);
    EXPECT_TRUE(t.sheet.GetStartDate().isEmpty() && t.sheet.GetEndDate().isEmpty());

    CFilter all;
    TestSheet plain(all, 19, {FilterPage::Date});
    plain.sheet.SetActivePage(1);
    EXPECT_EQ(plain.sheet.m_pageDate.m_pAllRecords->text(), QStringLiteral("Show all records"));
    EXPECT_FALSE(plain.sheet.m_pageDate.m_pStart->isEnabled());
    plain.sheet.m_pageDate.m_pBetween->click();
    EXPECT_TRUE(plain.sheet.m_pageDate.m_pStart->isEnabled());
}

// A row is ticked when both name and account match the filter, ignoring case. Alice matches as
// "alice archer" with AARCHER, while Bob is left out because his name fits but the account "bob"
// does not.
TEST(UserPage, ListsTheDirectorySortedAndTicksTheChosenUsers)
{
    CFilter filter;
    // Case differs from the directory's; Bob's account does not match.
    filter.SetUsers(false, {QStringLiteral("alice archer"), QStringLiteral("Bob Brown"), QStringLiteral("CAROL CLARK")});
    filter.m_arrAccountNames = {QStringLiteral("AARCHER"), QStringLiteral("bob"), QStringLiteral("cclark")};
    TestSheet t(filter, 0, {FilterPage::Users});
    t.sheet.SetActivePage(1);
    CPageUserFilter& page = t.sheet.m_pageUsers;
    EXPECT_TRUE(page.m_pSelectedUsers->isChecked());
    const QStringList rows = Rows(page.m_pList);
    ASSERT_GE(rows.size(), 4);
    EXPECT_EQ(rows.first(), QStringLiteral("Administrator|administrator"));
    // A stable sort of a copy by lower-case name changes nothing if the rows are already in order,
    // and it tolerates equal names in whatever order the list has them.
    QStringList sorted = rows;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString& a, const QString& b) { return a.section('|', 0, 0).toLower() < b.section('|', 0, 0).toLower(); });
    EXPECT_EQ(rows, sorted);
    EXPECT_FALSE(rows.contains(QStringLiteral("All Staff|"))); // groups are not users
    EXPECT_EQ(Rows(page.m_pList, true), (QStringList{QStringLiteral("Alice Archer|aarcher"), QStringLiteral("Carol Clark|cclark")}));

    // The header box follows the rows, and all users clears every tick.
    EXPECT_EQ(page.m_pList->HeaderImage(), 1);
    // Switching to all users clears the ticks and disables the list but keeps its rows, so the row
    // count still matches after the ignored refresh.
    page.m_pAllUsers->click();
    EXPECT_TRUE(Rows(page.m_pList, true).isEmpty());
    EXPECT_FALSE(page.m_pList->isEnabled());
    ShownMessages shown;
    page.OnRefresh(); // nothing with all users chosen
    EXPECT_EQ(page.m_pList->GetItemCount(), rows.size());
    EXPECT_TRUE(PressOk(t.sheet));
    // With all users chosen, OK sets the flag and empties the names but leaves the account list as
    // loaded. Code that reads the accounts must look at the flag first.
    EXPECT_TRUE(t.sheet.m_bAllUsers);
    EXPECT_TRUE(t.sheet.m_arrUserNames.isEmpty());
    EXPECT_EQ(t.sheet.m_arrAccountNames, filter.m_arrAccountNames); // the builder empties them
    EXPECT_TRUE(shown.m_texts.isEmpty());
}

// Choosing selected users without a tick is refused, since the result would be a filter for
// nobody. The header image is 2 when all rows are ticked and 1 when some are.
TEST(UserPage, SelectedUsersNeedATickAndCommitBothLists)
{
    CFilter filter;
    TestSheet t(filter, 0, {FilterPage::Users});
    t.sheet.SetActivePage(1);
    CPageUserFilter& page = t.sheet.m_pageUsers;
    page.m_pSelectedUsers->click();
    ShownMessages shown;
    EXPECT_FALSE(PressOk(t.sheet));
    EXPECT_EQ(shown.m_texts, QStringList{QStringLiteral("Please select user from list.")});
    for (int i = 0; i < page.m_pList->GetItemCount(); ++i)
        page.m_pList->SetCheck(i, true);
    EXPECT_EQ(page.m_pList->HeaderImage(), 2);
    page.m_pList->SetCheck(0, false);
    EXPECT_EQ(page.m_pList->HeaderImage(), 1);
    // Ticking row 0 again makes the list complete, so the first header click clears it and the
    // second fills it.
    page.m_pList->SetCheck(0, true);
    // The header box ticks and clears every row.
    emit page.m_pList->header()->sectionClicked(0);
    EXPECT_EQ(Rows(page.m_pList, true).size(), 0);
    emit page.m_pList->header()->sectionClicked(0);
    EXPECT_EQ(Rows(page.m_pList, true).size(), page.m_pList->GetItemCount());
    // The loaded filter names no users, so the refresh drops all the ticks made by hand. That is
    // why exactly the two rows ticked next are committed.
    page.OnRefresh(); // reads again: ticks come only from the loaded filter
    page.m_pList->SetCheck(1, true);
    page.m_pList->SetCheck(2, true);
    EXPECT_TRUE(PressOk(t.sheet));
    EXPECT_FALSE(t.sheet.m_bAllUsers);
    EXPECT_EQ(t.sheet.m_arrUserNames.size(), 2);
    // Names and accounts are parallel lists: the same index means the same user, so they have to
    // stay equal in length. They follow the row order, which puts row 1 first.
    EXPECT_EQ(t.sheet.m_arrUserNames.size(), t.sheet.m_arrAccountNames.size());
    EXPECT_EQ(t.sheet.m_arrUserNames.first(), page.m_pList->GetItemText(1, 0));
}

// The directory is read when the page is opened, so a wrong password shows up in SetActivePage and
// not at OK. The page then shows one message, leaves its list empty and sets the sheet's result to
// 0.
TEST(UserPage, RefusedLoginEndsTheSheet)
{
    CFilter filter;
    TestSheet t(filter, 0, {FilterPage::Users});
    t.sheet.SetDirectoryAccount(QStringLiteral("EXCH1"), QStringLiteral("administrator"), QStringLiteral("wrong"));
    // QDialog's result starts at 0, so without this line the check for 0 would pass even if the
    // page did nothing.
    t.sheet.setResult(IDOK);
    ShownMessages shown;
    t.sheet.SetActivePage(1);
    EXPECT_EQ(t.sheet.result(), 0);
    ASSERT_EQ(shown.m_texts.size(), 1);
    // Only the end of the text is fixed here; what comes before it may differ with the cause of
    // the failure.
    EXPECT_TRUE(shown.m_texts.first().endsWith(QStringLiteral("User could not be enumerated.")));
    EXPECT_EQ(t.sheet.m_pageUsers.m_pList->GetItemCount(), 0);
}

// Accounts move with their names. The account list is one shorter than the names, so "alf" gets an
// empty account instead of taking another user's. Folding must go to lower case: '_' lies above
// 'A' (0x41) but below 'a' (0x61), so upper case would move "_x" to the end.
TEST(UserPage, SortKeepsEqualNamesAndFoldsOnlyAsciiLetters)
{
    QStringList names = {QStringLiteral("bob"), QStringLiteral("Al"), QStringLiteral("BOB"), QStringLiteral("_x"),
                         QStringLiteral("alf")};
    QStringList accounts = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")};
    CPageUserFilter::SortUsers(names, accounts);
    // '_' (0x5F) sorts before the folded letters; the two bobs keep their order.
    EXPECT_EQ(names, (QStringList{QStringLiteral("_x"), QStringLiteral("Al"), QStringLiteral("alf"), QStringLiteral("bob"),
                                  QStringLiteral("BOB")}));
    EXPECT_EQ(accounts, (QStringList{QStringLiteral("4"), QStringLiteral("2"), QString(), QStringLiteral("1"),
                                     QStringLiteral("3")}));
}

// The rows show the given lists, or defaults where a list is too short, and OK commits what is
// shown. Report 9 has no defaults, so its rows stay empty and are refused like a zero.
TEST(BucketPage, RowsAndCommit)
{
    struct Case {
        int reportId;
        QStringList values;
        QStringList units;
        QStringList shownValues;
        QStringList shownUnits; // the selected unit of each row ("" for none)
    };
    // Minute is the default unit when reports 6 and 12 get no units or full ones, but a list that
    // stops early is filled up with Second, as the fourth case shows.
    const QStringList six = QStringList(6, QStringLiteral("Minute"));
    const Case cases[] = {
        {13, {}, {}, DefaultBucketValues(13), QStringList(6, QStringLiteral("KB"))},
        {6, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")}, six,
         DefaultBucketValues(6), six},
        {12, {}, {}, DefaultBucketValues(12), six},
        // Lower case selects; a word no item begins with selects nothing; short lists get
        // the defaults beyond their end.
        {6, {QStringLiteral("7"), QStringLiteral("8")}, {QStringLiteral("hour"), QStringLiteral("Seconds")},
         {QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")},
         {QStringLiteral("Hour"), QString(), QStringLiteral("Second"), QStringLiteral("Second"), QStringLiteral("Second"), QStringLiteral("Second")}},
        {9, {}, {}, QStringList(6, QString()), QStringList(6, QString())},
    };
    for (const Case& c : cases) {
        CFilter filter;
        // The delivery levels reach the sheet through LoadFromFilter, so for report 6 they must be
        // in the filter before TestSheet is built. The other reports get their lists afterwards,
        // still before the page is opened.
        if (c.reportId == 6)
            filter.SetDeliveryTimeLevels(c.values, c.units);
        TestSheet t(filter, c.reportId, {FilterPage::Intervals});
        if (c.reportId != 6)
            t.sheet.SetBucketLists(c.values, c.units);
        t.sheet.SetActivePage(1);
        CPageBarGraphOption& page = t.sheet.m_pageBuckets;
        QStringList values;
        QStringList units;
        for (int row = 0; row < CPageBarGraphOption::kRows; ++row) {
            values << page.m_pValues[row]->text();
            // An index of -1 means that no unit is selected. Such a row is still accepted, and an
            // empty unit is committed beside its value, so both lists keep the same length.
            units << (page.m_pUnits[row]->currentIndex() >= 0 ? page.m_pUnits[row]->currentText() : QString());
        }
        EXPECT_EQ(values, c.shownValues) << c.reportId;
        EXPECT_EQ(units, c.shownUnits) << c.reportId;
        ShownMessages shown;
        const bool accepted = PressOk(t.sheet);
        EXPECT_EQ(accepted, c.reportId != 9) << c.reportId;
        if (accepted) {
            EXPECT_EQ(t.sheet.m_arrBucketValues, c.shownValues) << c.reportId;
            EXPECT_EQ(t.sheet.m_arrBucketUnits, c.shownUnits) << c.reportId;
        } else {
            EXPECT_EQ(shown.m_texts, QStringList{QStringLiteral("Unacceptable value. Kindly provide a value greater than 0.")});
        }
    }
}

// Values are compared as numbers after leading zeros are dropped: 007 becomes 7, and 2 and 02 with
// the same unit are one pair. The second pair is left out of both lists, so six rows give five
// values and five units.
TEST(BucketPage, ValuesAreWrittenAsNumbersAndEqualRowsGiveOnePair)
{
    CFilter filter;
    filter.SetDeliveryTimeLevels(DefaultBucketValues(6), QStringList(6, QStringLiteral("Minute")));
    TestSheet t(filter, 6, {FilterPage::Intervals});
    t.sheet.SetActivePage(1);
    CPageBarGraphOption& page = t.sheet.m_pageBuckets;
    page.m_pValues[0]->setText(QStringLiteral("007"));
    page.m_pValues[1]->setText(QStringLiteral("2"));
    page.m_pValues[2]->setText(QStringLiteral("02"));
    // Three characters are the most a row takes, so 999 is the largest value and "007" just fits.
    EXPECT_EQ(page.m_pValues[0]->maxLength(), 3);
    EXPECT_TRUE(PressOk(t.sheet));
    EXPECT_EQ(t.sheet.m_arrBucketValues,
              (QStringList{QStringLiteral("7"), QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")}));
    EXPECT_EQ(t.sheet.m_arrBucketUnits, QStringList(5, QStringLiteral("Minute")));
}

// Titles move between the two lists: the 4 defaults and the 39 available ones make up the 43 known
// titles. OK commits the chosen titles in list order, which is the order the user arranged.
TEST(PropertyPage, ChoosingAndOrdering)
{
    CFilter filter;
    TestSheet t(filter, 0, {FilterPage::Properties});
    t.sheet.SetActivePage(1);
    CPageMailboxProp& page = t.sheet.m_pageProperties;
    EXPECT_EQ(ListTexts(page.m_pChosen), CPageMailboxProp::DefaultTitles());
    EXPECT_EQ(page.m_pAvailable->count(), 39);

    // City then State selected: one move inserts each at the old row count.
    for (const char* title : {"City", "State"})
        page.m_pAvailable->findItems(QString::fromUtf8(title), Qt::MatchExactly).first()->setSelected(true);
    page.OnAdd();
    // City goes in at row 4, then State at row 4 too, which pushes City down to row 5.
    EXPECT_EQ(ListTexts(page.m_pChosen).mid(4), (QStringList{QStringLiteral("State"), QStringLiteral("City")}));
    page.m_pChosen->item(1)->setSelected(true); // E-mail
    page.OnRemove();
    // A removed title is appended to the available list and does not return to its former place.
    EXPECT_EQ(ListTexts(page.m_pAvailable).last(), QStringLiteral("E-mail"));
    EXPECT_TRUE(PressOk(t.sheet));
    EXPECT_EQ(t.sheet.m_arrPropertyTitles,
              (QStringList{QStringLiteral("First Name"), QStringLiteral("Display Name"), QStringLiteral("Mailbox Store"),
                           QStringLiteral("State"), QStringLiteral("City")}));
    // The map covers all 43 known titles, not just the five chosen ones, so its size does not tell
    // how many were picked.
    EXPECT_EQ(t.sheet.m_mapPropertyAttributes.size(), 43);
    EXPECT_EQ(t.sheet.m_mapPropertyAttributes.value(QStringLiteral("Custom Attribute15")), QStringLiteral("extensionAttribute15"));

    // Every title removed: refused.
    page.m_pChosen->selectAll();
    page.OnRemove();
    ShownMessages shown;
    EXPECT_FALSE(PressOk(t.sheet));
    EXPECT_EQ(shown.m_texts, QStringList{QStringLiteral("Please select attribute which you want to view")});
}

// A stored title that the page does not know stays among the chosen ones and is committed again,
// but it gets no entry in the attribute map. Only Title and Company leave the available list,
// hence 43 - 2 = 41.
TEST(PropertyPage, OpensOnTheStoredTitlesUnknownOnesIncluded)
{
    CFilter filter;
    filter.m_arrPropertyTitles = {QStringLiteral("Title"), QStringLiteral("Company"), QStringLiteral("Shoe Size")};
    TestSheet t(filter, 0, {FilterPage::Properties});
    t.sheet.SetActivePage(1);
    EXPECT_EQ(ListTexts(t.sheet.m_pageProperties.m_pChosen), filter.m_arrPropertyTitles);
    EXPECT_EQ(t.sheet.m_pageProperties.m_pAvailable->count(), 41);
    EXPECT_TRUE(PressOk(t.sheet));
    EXPECT_EQ(t.sheet.m_arrPropertyTitles, filter.m_arrPropertyTitles);
    EXPECT_FALSE(t.sheet.m_mapPropertyAttributes.contains(QStringLiteral("Shoe Size")));
}

// OnAdd checks the attribute, then the operator, then the value, and stops at the first that is
// missing; the three messages below come in that order.
TEST(MessagePage, AddingConditions)
{
    CFilter filter;
    filter.m_arrConditions = {ParseMessageCondition(QStringLiteral("SCAN_LOG_TOTAL_BYTES > 100")),
                              ParseMessageCondition(QStringLiteral("SCAN_LOG_SUBJECT = 'a'")),
                              ParseMessageCondition(QStringLiteral("SCAN_LOG_SUBJECT LIKE '%b%'"))};
    TestSheet t(filter, 0, {FilterPage::Message});
    t.sheet.SetActivePage(1);
    CPageFilterSpecificMessage& page = t.sheet.m_pageMessage;
    EXPECT_EQ(page.m_pList->topLevelItemCount(), 3);
    EXPECT_EQ(page.m_pAttribute->itemText(0), QStringLiteral("Message size(bytes)"));

    ShownMessages shown;
    page.OnAdd();
    page.m_pAttribute->setCurrentIndex(page.m_pAttribute->findText(QStringLiteral("Subject")));
    // The operator list is filled when it is dropped down, to suit the chosen attribute. Tests
    // have to call this by hand before findText, which would otherwise find nothing and give -1.
    page.OnOperatorDropDown();
    EXPECT_EQ(page.m_pOperator->count(), 3);
    page.m_pOperator->setCurrentIndex(page.m_pOperator->findText(QStringLiteral("LIKE")));
    page.OnAttributeDropDown(); // opening the attribute list asks for the operator again
    page.m_pAttribute->setCurrentIndex(page.m_pAttribute->findText(QStringLiteral("Message size(bytes)")));
    page.OnAdd();
    // Filling the list leaves an operator selected, so the next OnAdd gets past that check and
    // asks for the value.
    page.OnOperatorDropDown();
    page.OnAdd(); // a size needs a value
    EXPECT_EQ(shown.m_texts, (QStringList{QStringLiteral("Please select an attribute name"),
                                          QStringLiteral("Please select an operater"), QStringLiteral("Please enter a value")}));

    // A subject may be empty, and quotes in it survive the text form.
    page.m_pAttribute->setCurrentIndex(page.m_pAttribute->findText(QStringLiteral("Subject")));
    page.OnOperatorDropDown();
    page.m_pOperator->setCurrentIndex(page.m_pOperator->findText(QStringLiteral("=")));
    page.OnAdd();
    page.m_pOperator->setCurrentIndex(page.m_pOperator->findText(QStringLiteral("NOT LIKE")));
    page.m_pValue->setText(QStringLiteral("O'Brien%"));
    page.OnAdd();
    page.m_pList->setCurrentItem(nullptr);
    page.OnRemove(); // no selection mark: nothing
    EXPECT_TRUE(PressOk(t.sheet));
    ASSERT_EQ(t.sheet.m_arrConditions.size(), 5);
    // The conditions loaded from the filter come through unchanged and stay in front; new ones are
    // appended.
    EXPECT_EQ(t.sheet.m_arrConditions.mid(0, 3), filter.m_arrConditions);
    EXPECT_EQ(MessageConditionText(t.sheet.m_arrConditions[3]), QStringLiteral("SCAN_LOG_SUBJECT = ''"));
    // Writing the condition as text and parsing it again must give back the single quote in
    // O'Brien, or the condition would change when it is stored as text.
    EXPECT_EQ(ParseMessageCondition(MessageConditionText(t.sheet.m_arrConditions[4])).m_strValue, QStringLiteral("O'Brien%"));

    page.m_pList->setCurrentItem(page.m_pList->topLevelItem(0));
    page.OnRemove();
    // A second OK replaces the committed list: 5 conditions less the removed one give 4, where
    // appending would give 9.
    EXPECT_TRUE(PressOk(t.sheet));
    EXPECT_EQ(t.sheet.m_arrConditions.size(), 4);
}

// The value is checked when the condition is added, so a bad size does not get as far as OK. The
// text is trimmed and must then be a whole number: " 2048 " is kept as 2048 and -1 is accepted,
// but an exponent, a fraction or a unit is refused.
TEST(MessagePage, ASizeThatIsNoWholeNumberIsRefusedWhereItIsTyped)
{
    CFilter filter;
    TestSheet t(filter, 0, {FilterPage::Message});
    t.sheet.SetActivePage(1);
    CPageFilterSpecificMessage& page = t.sheet.m_pageMessage;
    page.m_pAttribute->setCurrentIndex(page.m_pAttribute->findText(QStringLiteral("Message size(bytes)")));
    page.OnOperatorDropDown();
    page.m_pOperator->setCurrentIndex(page.m_pOperator->findText(QStringLiteral(">")));
    const QString refusal = QStringLiteral("Please enter the message size as a whole number of bytes");
    struct Case { const char* typed; const char* kept; };
    // A null second entry marks a refusal. The twenty nines exceed the largest 64-bit integer, so
    // overflow is refused too instead of being cut to a wrong size.
    const Case cases[] = {
        {"abc", nullptr}, {"1.5", nullptr}, {"10 KB", nullptr}, {"1e3", nullptr}, {"99999999999999999999", nullptr},
        {" 2048 ", "2048"}, {"-1", "-1"},
    };
    for (const Case& c : cases) {
        // Collecting anew in each pass keeps an earlier refusal from being counted against the
        // next value.
        ShownMessages shown;
        const int before = page.m_pList->topLevelItemCount();
        page.m_pValue->setText(QString::fromLatin1(c.typed));
        page.OnAdd();
        if (c.kept == nullptr) {
            EXPECT_EQ(shown.m_texts, QStringList{refusal}) << c.typed;
            EXPECT_EQ(page.m_pList->topLevelItemCount(), before) << c.typed;
        } else {
            EXPECT_TRUE(shown.m_texts.isEmpty()) << c.typed;
            ASSERT_EQ(page.m_pList->topLevelItemCount(), before + 1) << c.typed;
            EXPECT_EQ(page.m_pList->topLevelItem(before)->text(2), QString::fromLatin1(c.kept)) << c.typed;
        }
    }
    EXPECT_TRUE(PressOk(t.sheet));
    ASSERT_EQ(t.sheet.m_arrConditions.size(), 2);
    // A size is written without quotes, unlike the subject text in the test above.
    EXPECT_EQ(MessageConditionText(t.sheet.m_arrConditions[0]), QStringLiteral("SCAN_LOG_TOTAL_BYTES > 2048"));
}
