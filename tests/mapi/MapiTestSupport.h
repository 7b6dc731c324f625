#pragma once
// Mailbox sessions on the test mail server (tests/platform/mapi/MailTestServer.h), and small
// stand-ins for the grid and the details list that record what the session writes.

#include "platform/mapi/MailTestServer.h"

#include "mapi/ExchangeWork.h"

#include <QList>
#include <QStringList>
#include <memory>

namespace mapitest {

// The fixture's directory names: common name and legacy DN of the test mailboxes.
inline const QString kAliceDn = mailtest::LegacyDn(QStringLiteral("aarcher"));
inline const QString kCarolDn = mailtest::LegacyDn(QStringLiteral("cclark"));
inline const QString kRefusedDn = mailtest::LegacyDn(QStringLiteral("cmlongname"));

// The system's temporary folder moved into a test's own folder while the object lives, so that
// tests running side by side do not share the private temporary folder.
class OwnTempFolder
{
public:
    explicit OwnTempFolder(const QString& folder) : m_old(qgetenv("TMPDIR")) { qputenv("TMPDIR", folder.toLocal8Bit()); }
    ~OwnTempFolder()
    {
        if (m_old.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_old);
    }

private:
    QByteArray m_old;
};

struct WaitLog
{
    QList<int> waits;
};

// A session environment on the test server; waits are recorded, not slept.
inline MailboxEnvironment TestEnvironment(const std::shared_ptr<WaitLog>& log = std::make_shared<WaitLog>(),
                                          bool scheduled = false, QStringList* scheduleLog = nullptr)
{
    MailboxEnvironment env;
    env.settings.m_strExchangeServerName = QStringLiteral("EXCH1");
    env.settings.m_strExchangeUserName = mailtest::AdminUser();
    env.settings.m_strExchangeUserPassword = mailtest::AdminPassword();
    env.address = mailtest::Address();
    env.resolveMailbox = mailtest::ResolveFixtureMailbox;
    env.scheduledRun = scheduled;
    if (scheduleLog)
        env.writeScheduleLog = [scheduleLog](const QString& line) { *scheduleLog << line; };
    env.wait = [log](int ms) { log->waits << ms; };
    env.openFile = [](const QString&) { return true; };
    return env;
}

inline std::unique_ptr<CExchangeWork> LoggedOnSession(const std::shared_ptr<WaitLog>& log = std::make_shared<WaitLog>())
{
    auto session = std::make_unique<CExchangeWork>(TestEnvironment(log));
    session->SetServerName(QStringLiteral("EXCH1"));
    EXPECT_EQ(session->CreateSession(), 1) << session->GetErrorText().toStdString();
    return session;
}

// The rows a session adds to the message grid.
class RecordingGrid : public IReportGrid
{
public:
    struct Row
    {
        QVariantList values;
        bool attachments;
    };
    QList<Row> rows;
    QStringList titles;
    std::function<void()> onRow;

    void SetColumns(const QStringList& t, QList<int>& widths) override
    {
        titles = t;
        widths.clear();
        rows.clear();
    }
    BOOL AddRow(const QVariantList& values, BOOL hasAttachments) override
    {
        rows.append({values, hasAttachments != FALSE});
        if (onRow)
            onRow();
        return TRUE;
    }
    void RemoveAllRows() override { rows.clear(); }
    int GetRowCount() const override { return static_cast<int>(rows.size()); }
    int GetColumnCount() const override { return static_cast<int>(titles.size()); }
    QString GetColumnTitle(int c) const override { return titles.value(c); }
    int GetColumnWidth(int) const override { return 100; }
    QVariant GetItemValue(int r, int c) const override { return rows.value(r).values.value(c); }
    QStringList GetSelectedRowTexts() const override { return {}; }
    QWidget* GridWindow() override { return nullptr; }

    QStringList Subjects() const
    {
        QStringList out;
        for (const Row& r : rows)
            out << r.values.value(1).toString();
        return out;
    }
};

class RecordingDetails : public IMessageDetails
{
public:
    QStringList rows; // "label|value|data"
    void AddDetail(const QString& label, const QString& value, const QString& data) override
    {
        rows << label + QLatin1Char('|') + value + QLatin1Char('|') + data;
    }
};

} // namespace mapitest
