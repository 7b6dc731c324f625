// The catalogue of the built-in reports: what the tree, the views and the chart saving take
// from it.

#include "data/BuiltinReportCatalogue.h"

#include <gtest/gtest.h>

#include <set>

namespace {
// Returns a sorted set, so the comparisons below don't depend on the catalogue's order. An id
// listed twice would collapse into one here, which is why uniqueness has a check of its own. The
// parameter is a plain function pointer, so the lambdas passed in can't capture anything.
std::set<int> IdsWhere(bool (*test)(const BuiltinReport&))
{
    std::set<int> ids;
    for (const BuiltinReport& r : BuiltinReportCatalogue())
        if (test(r))
            ids.insert(r.id);
    return ids;
}
} // namespace

TEST(BuiltinReportCatalogue, FortyReportsInEightCategoriesAndTwoByIdOnly)
{
    // Indexed by position - 1, so positions run from 1 to 8: category 3 expects perCategory.at(2),
    // which is 10. The numbers add up to the 40 checked below.
    const QList<int> perCategory = {4, 3, 10, 8, 4, 5, 2, 4};
    // Stops the test here on a mismatch, because a ninth category would index past the end of
    // perCategory.
    ASSERT_EQ(BuiltinReportCategories().size(), 8);
    int total = 0;
    for (const ReportCategory& c : BuiltinReportCategories()) {
        EXPECT_EQ(ReportsOfCategory(c.position).size(), perCategory.at(c.position - 1)) << c.text;
        // Pictures follow the position with a fixed offset: category 1 has image 7, category 8 has
        // image 14.
        EXPECT_EQ(c.image, c.position + 6);
        total += static_cast<int>(ReportsOfCategory(c.position).size());
    }
    EXPECT_EQ(total, 40);
    // The 40 reports of the tree plus ids 3 and 37, which have no tree text and so belong to no
    // category list.
    EXPECT_EQ(BuiltinReportCatalogue().size(), 42);
    EXPECT_EQ(IdsWhere([](const BuiltinReport& r) { return r.treeText == nullptr; }), (std::set<int>{3, 37}));
    // Each id once.
    std::set<int> ids;
    for (const BuiltinReport& r : BuiltinReportCatalogue())
        EXPECT_TRUE(ids.insert(r.id).second) << r.id;
    // The tree order within a category is the catalogue's, not the ids'.
    QStringList directory;
    for (const BuiltinReport* r : ReportsOfCategory(1))
        directory << QString::fromLatin1(r->treeText);
    EXPECT_EQ(directory, (QStringList{"Directory Objects", "Users with Mailbox", "Distribution Groups", "Users' Details"}));
}

TEST(BuiltinReportCatalogue, ViewsFlagsAndPictures)
{
    // The three view lists split the catalogue without overlap: 25 grids, 14 graphs and 3 pies
    // make 42. A new report has to be added to one of them.
    EXPECT_EQ(IdsWhere([](const BuiltinReport& r) { return r.view == ReportView::Grid; }),
              (std::set<int>{1, 2, 3, 4, 5, 7, 9, 10, 14, 15, 16, 17, 19, 22, 23, 26, 30, 31, 32, 44, 45, 74, 76, 77, 81}));
    EXPECT_EQ(IdsWhere([](const BuiltinReport& r) { return r.view == ReportView::Graph; }),
              (std::set<int>{6, 8, 11, 12, 13, 27, 28, 29, 34, 35, 36, 41, 42, 43}));
    EXPECT_EQ(IdsWhere([](const BuiltinReport& r) { return r.view == ReportView::Pie; }), (std::set<int>{24, 33, 37}));
    EXPECT_EQ(IdsWhere([](const BuiltinReport& r) { return r.sessionFirst; }),
              (std::set<int>{9, 10, 11, 12, 13, 14, 15, 16, 17, 30, 31}));
    EXPECT_EQ(IdsWhere([](const BuiltinReport& r) { return r.filterOff; }), (std::set<int>{1, 2, 4, 30, 34}));
    // Every chart report saves pictures, no grid report does.
    EXPECT_EQ(IdsWhere([](const BuiltinReport& r) { return !r.pictures.isEmpty(); }),
              IdsWhere([](const BuiltinReport& r) { return r.view != ReportView::Grid; }));
    EXPECT_EQ(ReportPictureNumbers(33), (QList<int>{17, 18, 19, 20}));
    EXPECT_EQ(ReportPictureNumbers(37), (QList<int>{23}));

    // Numbers that no report has, among them gaps between used ids. An unknown id gets a null
    // pointer, tab -1 and false flags, so callers have to test for these before using the answer.
    for (int id : {0, 18, 25, 46, 80, -1}) {
        EXPECT_EQ(FindBuiltinReport(id), nullptr) << id;
        EXPECT_EQ(ReportViewTab(id), -1) << id;
        EXPECT_FALSE(IsSessionFirstReport(id));
        EXPECT_FALSE(IsFilterOffReport(id));
    }
    // Grid, graph and pie are tabs 0, 1 and 2. Ids 3 and 37 are missing from the tree, yet they
    // are found by id like the others.
    EXPECT_EQ(ReportViewTab(3), 0);
    EXPECT_EQ(ReportViewTab(34), 1);
    EXPECT_EQ(ReportViewTab(37), 2);
}
