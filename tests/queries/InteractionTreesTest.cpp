// The trees of the interaction between users (tags 3 and 19), which read a period's records
// once, against the way they were first built: two grouped statements for every user over the
// user's addresses, merged in the program. Both give the same tree, line for line, on every
// server of the fixture, over every date and over May 2012.

#include "TrafficFixture.h"

#include "data/ReportText.h"
#include "data/Utilities.h"
#include "platform/sqlserver/SqlDateTime.h"
#include "platform/win/ErrorText.h"
#include "queries/TrafficCommon.h"
#include "queries/TrafficTree.h"

#include <utility>

namespace {

struct Partner
{
    QString text;
    qint64 value;
};

// One user's partners on one side, from one statement over the user's addresses.
QList<Partner> OldPartners(CMorvikODBCRecordSet& db, int exchangeId, const FilterPeriod& period, bool sent, bool sizes,
                           const QStringList& identities)
{
    const QString own = sent ? QStringLiteral("SCAN_LOG_SENDER_ADD_ID") : QStringLiteral("SCAN_LOG_RECIP_ADD_ID");
    const QString other = sent ? QStringLiteral("SCAN_LOG_RECIP_ADD_ID") : QStringLiteral("SCAN_LOG_SENDER_ADD_ID");
    const QString value = sizes ? QStringLiteral("SUM( SCAN_LOG_TOTAL_BYTES)") : QStringLiteral("Count(%1)").arg(other);
    SqlParams params{exchangeId};
    const QString ids = AddressIdsNamed(exchangeId, identities, params);
    period.Bind(params);
    const QString sql = QStringLiteral("SELECT [dbo].[GetSenderAddByID](%1) , %2 FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO "
                                       "WHERE EXCHANGE_ID = ? AND %3 IN %4 AND SCAN_LOG_EVENT_ID = %5%6 group by %1 "
                                       "order by %2 DESC, 1")
                            .arg(other, value, own, ids)
                            .arg(sent ? 1027 : 1028)
                            .arg(period.Clause(QStringLiteral("SCAN_LOG_ORIGINATION_TIME")));
    QStringList texts, values;
    EXPECT_TRUE(db.QueryTwoColumns(sql, texts, values, params)) << db.GetLastError().toStdString();
    QList<Partner> out;
    for (qsizetype i = 0; i < texts.size(); ++i)
        out.append({texts[i], LeadingInteger(values.value(i))});
    return out;
}

// The senders of the period, then its recipients, each address once, in name order.
QStringList OldUserValues(CMorvikODBCRecordSet& db, int exchangeId, const FilterPeriod& period)
{
    QStringList out;
    for (const bool sent : {true, false}) {
        SqlParams params{exchangeId};
        period.Bind(params);
        const QString own = sent ? QStringLiteral("SCAN_LOG_SENDER_ADD_ID") : QStringLiteral("SCAN_LOG_RECIP_ADD_ID");
        QStringList values;
        db.QueryColumn(QStringLiteral("SELECT [dbo].[GetSenderAddByID](%1) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE "
                                      "(SCAN_LOG_EVENT_ID = %2) AND EXCHANGE_ID = ?%3 group by %1 order by 1")
                           .arg(own)
                           .arg(sent ? 1027 : 1028)
                           .arg(period.Clause(QStringLiteral("SCAN_LOG_ORIGINATION_TIME"))),
                       values, params);
        out << values;
    }
    return out;
}

QString SizeText(qint64 bytes)
{
    QString out;
    return FormatByteSize(out, QString::number(bytes));
}

// The tree as one statement per user and side built it, as DumpTree writes it.
QStringList OldInteractionTree(CMorvikODBCRecordSet& db, int exchangeId, const CFilter& filter, int tag)
{
    CErrorInfo error;
    FilterPeriod period;
    EXPECT_TRUE(ReadFilterPeriod(error, filter, period));
    UserIdentities identities(&db, exchangeId);
    const bool sizes = tag == 19;
    const QStringList users = InteractionUsers(OldUserValues(db, exchangeId, period), sizes ? nullptr : &identities);
    // The identity a size partner is compared under.
    auto compared = [&identities](const QString& partner) {
        QString other;
        identities.LookupOtherUserIdentity(partner, other);
        return other.isEmpty() ? partner : other;
    };
    struct Entry
    {
        QString user;
        qint64 total = 0;
        QList<Partner> partners;
    };
    QList<Entry> entries;
    for (const QString& user : users) {
        QString address;
        identities.LookupUserMailAddress(user, address);
        Entry e{user, 0, OldPartners(db, exchangeId, period, true, sizes, {user, address})};
        // Each received partner joins the first sent one that it matches, or comes after them.
        for (const Partner& r : OldPartners(db, exchangeId, period, false, sizes, {user, address})) {
            qsizetype match = -1;
            for (qsizetype s = 0; s < e.partners.size() && match < 0; ++s) {
                const QString& p = e.partners[s].text;
                const bool same = sizes ? (p == r.text || p == compared(r.text) || r.text == compared(p))
                                        : (p == r.text || p == LowerAscii(r.text) || r.text == LowerAscii(p));
                if (same)
                    match = s;
            }
            if (match >= 0)
                e.partners[match].value += r.value;
            else
                e.partners.append({sizes ? r.text : LowerAscii(r.text), r.value});
        }
        for (const Partner& p : e.partners)
            e.total += p.value;
        entries.append(e);
    }
    if (sizes) {
        for (qsizetype j = 0; j + 1 < entries.size(); ++j)
            for (qsizetype k = j + 1; k < entries.size(); ++k)
                if (entries[j].total < entries[k].total)
                    std::swap(entries[j], entries[k]);
    }
    QStringList lines{QStringLiteral("*Users")};
    for (const Entry& e : entries) {
        lines << QStringLiteral("  %1  (%2)").arg(e.user, sizes ? SizeText(e.total) : QString::number(e.total));
        for (const Partner& p : e.partners)
            lines << QStringLiteral("    %1  (%2)").arg(p.text, sizes ? SizeText(p.value) : QString::number(p.value));
    }
    return lines;
}

class InteractionTrees : public TrafficQueries
{
};

TEST_P(InteractionTrees, GiveTheTreesOfOneStatementPerUserAndSide)
{
    for (const char* server : {kCurrentServer, kOtherServer, kEdgeServer}) {
        m_host.server = QString::fromLatin1(server);
        const int exchangeId = m_db.LookupExchangeId(m_host.server);
        for (const bool may : {false, true}) {
            for (const int tag : {3, 19}) {
                SCOPED_TRACE(testing::Message() << server << " tag " << tag << (may ? " May" : " all dates"));
                const CFilter filter = may ? MayFilter() : AllDates();
                CTreeCtrl tree;
                CErrorInfo error;
                EXPECT_TRUE(FillTrafficTree(error, &m_db, &tree, tag, filter, m_host));
                EXPECT_TRUE(error.GetMessageText().isEmpty()) << error.GetMessageText().toStdString();
                const QStringList expected = OldInteractionTree(m_db, exchangeId, filter, tag);
                EXPECT_GT(expected.size(), 2);
                EXPECT_EQ(DumpTree(tree), expected);
            }
        }
    }
}

// The cases of the third server, as the count tree shows them: mail to oneself is one partner
// of both directions; the sent side keeps its order, equal counts by name; a partner named on
// one side and addressed on the other stays two partners (the size tree joins them); a user
// named on one side and addressed on the other is one user; a user without traffic, or only
// with traffic outside the period, does not appear.
TEST_P(InteractionTrees, ShowTheCasesOfTheThirdServer)
{
    m_host.server = QString::fromLatin1(kEdgeServer);
    CTreeCtrl tree;
    CErrorInfo error;
    ASSERT_TRUE(FillTrafficTree(error, &m_db, &tree, 3, MayFilter(), m_host));
    EXPECT_EQ(DumpTree(tree), (QStringList{"*Users", "  Ann Lee  (7)", "    Amy@Out.Example  (1)",
                                           "    ann@edge.example  (2)", "    Cy Dunn  (1)", "    max@out.example  (1)",
                                           "    zed@out.example  (1)", "    cy@edge.example  (1)", "  Cy Dunn  (1)",
                                           "    ann@edge.example  (1)", "  Dee O'Day  (1)", "    rob@edge.example  (1)",
                                           "  Rob Roe  (1)", "    amy@out.example  (1)"}));
}

INSTANTIATE_TEST_SUITE_P(Engines, InteractionTrees, TSN_ALL_ENGINES, EngineName);

} // namespace
