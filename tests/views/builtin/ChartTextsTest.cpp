// How the texts around a chart fit their room: long names broken into lines where a reader
// expects the breaks, and the labels under a category axis planned so that each reads whole.

#include "views/charts/CategoryLabels.h"

#include <QFont>
#include <QFontMetricsF>
#include <gtest/gtest.h>

namespace {

QString Q(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

// Long names break where a reader expects them to: between words, an address after its
// at-sign, a domain user after the domain; a break the text brings stays, and a word that has
// nowhere to break stays whole.
TEST(ChartTexts, LongNamesBreakWhereAReaderExpects)
{
    QFont font;
    font.setPointSize(10);
    const QFontMetricsF metrics(font);
    const struct
    {
        const char* text;
        const char* widthOf; // the room: as wide as this text
        QStringList lines;
    } cases[] = {
        {"Mailbox Store 2 (EXCH1)", "Mailbox Store 2", {Q("Mailbox Store 2"), Q("(EXCH1)")}},
        {"ann.archer@tolvane.test", "ann.archer@", {Q("ann.archer@"), Q("tolvane.test")}},
        {"TOLVANE\\clara.whitfield", "clara.whitfield", {Q("TOLVANE\\"), Q("clara.whitfield")}},
        {"robert.fitzgerald-smythe@x.test", "robert.fitzgerald-", {Q("robert.fitzgerald-"), Q("smythe@x.test")}},
        {"Items<br>older than a year", "Items older than a year", {Q("Items"), Q("older than a year")}},
        {"Conversation History", "Conv", {Q("Conversation"), Q("History")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BreakIntoLines(Q(c.text), font, metrics.horizontalAdvance(Q(c.widthOf))), c.lines) << c.text;
}

// The labels under a category axis keep their whole names as long as any way fits: a smaller
// font, then a steeper angle, then a flatter one; only where nothing fits are they cut.
TEST(ChartTexts, CategoryLabelsTryEveryWayBeforeTheyAreCut)
{
    QFont font;
    font.setPointSize(11);
    const QStringList stores{Q("Mailbox Store (EXCH1)"), Q("Public Folder Store (EXCH1)"), Q("Journal")};
    const QStringList dates{Q("12/17/2010"), Q("5/1/2010")};
    const QFontMetricsF metrics(font);
    const double longest = metrics.horizontalAdvance(stores[1]);
    const double line = metrics.lineSpacing();
    const struct
    {
        const char* name;
        QStringList labels;
        int angle;
        double slot, band;
        int angleOut;
        bool smaller, cut;
    } cases[] = {
        {"wide slots: level, as asked", stores, 0, 300, 40, 0, false, false},
        {"a little narrow: level, smaller", stores, 0, longest * 0.85 + 4, line, 0, true, false},
        {"narrow: on end", stores, 0, line + 4, longest + 10, 90, false, false},
        {"on end, a low band under wide slots: level", dates, 90, 150, 30, 0, false, false},
        {"no room at all: cut", stores, 0, 12, 12, 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CategoryLabelPlan plan = PlanCategoryLabels(c.labels, font, c.angle, c.slot, c.band);
        EXPECT_EQ(plan.angle, c.angleOut);
        EXPECT_EQ(plan.pointSize < 11, c.smaller) << plan.pointSize;
        EXPECT_GE(plan.pointSize, 7);
        EXPECT_EQ(plan.cut, c.cut);
        ASSERT_EQ(plan.texts.size(), c.labels.size());
        if (!c.cut) {
            EXPECT_LE(plan.band, c.band);
            for (qsizetype i = 0; i < c.labels.size(); ++i)
                EXPECT_EQ(QString(plan.texts[i]).replace(u'\n', u' '), c.labels[i]);
        }
    }
}
