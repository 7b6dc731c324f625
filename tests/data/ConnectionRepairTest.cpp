// The repair of the report connection before a request: what is tried in which order, and
// when the request may go on.

#include "../platform/sqlserver/EmbeddedTestDatabase.h"

#include "data/ConnectionRepair.h"
#include "data/MorvikODBCRecordSet.h"

#include <gtest/gtest.h>

TEST(ConnectionRepair, TriesTheConnectionThenTheFrameThenTheSettingsOnce)
{
    EmbeddedTestDatabase database;
    // connect answers are taken in turn; "open" connects the record set for real.
    const struct
    {
        const char* what;
        bool openAtStart;
        QStringList connectAnswers;
        bool reloadAnswer;
        bool result;
        QStringList calls;
    } cases[] = {
        {"a live connection needs nothing", true, {}, false, true, {}},
        {"the frame reconnects", false, {"open"}, false, true, {"connect"}},
        {"unreadable settings let the request go on", false, {"fail"}, false, true, {"connect", "reload"}},
        {"the reloaded settings connect", false, {"fail", "open"}, true, true, {"connect", "reload", "connect"}},
        {"the reloaded settings fail too", false, {"fail", "fail"}, true, false, {"connect", "reload", "connect"}},
    };
    for (const auto& c : cases) {
        CMorvikODBCRecordSet db;
        if (c.openAtStart) {
            ASSERT_TRUE(db.Open(database.ConnectionString(), 15, 30)) << c.what;
        }
        QStringList calls;
        qsizetype next = 0;
        const auto connect = [&] {
            calls << QStringLiteral("connect");
            const QString answer = c.connectAnswers.value(next++);
            return answer == QLatin1String("open") && db.Open(database.ConnectionString(), 15, 30);
        };
        const auto reload = [&] {
            calls << QStringLiteral("reload");
            return c.reloadAnswer;
        };
        EXPECT_EQ(RepairReportConnection(db, connect, reload), c.result) << c.what;
        EXPECT_EQ(calls, c.calls) << c.what;
    }
}
