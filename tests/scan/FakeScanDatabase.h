/*
 * Stands in for the scan database so that tests can run scan code without a server and inspect
 * what it would have stored. Statements are told apart by comparing their text with the ScanSql
 * constants; those that pass are recorded, and three of them also change the in-memory scan rows,
 * which later queries read back. Tests steer it through public fields: preset answers, failure
 * switches and hooks called before a statement and at destruction.
 */
#pragma once
// A scan database for tests: records every statement with its bound values, answers the
// user-address look-ups from a small table and keeps the scan-info rows in memory.

#include "scan/ScanDatabase.h"
#include "scan/ScanStatements.h"
#include "support/QtPrinters.h"

#include <QHash>
#include <functional>

class CFakeScanDatabase : public IScanDatabase
{
public:
    struct Call
    {
        QString sql;
        QVariantList params;
    };
    struct ScanInfoRow
    {
        int id;
        QString date; // as the database returns it
        int type;
        QString domain;
        QString server;
    };

    SqlResult Open(const QString& connectString) override
    {
        // The connect string is kept even when opening fails, so a test can check it in both
        // cases.
        m_strConnect = connectString;
        if (!openError.isEmpty()) {
            lastError = openError;
            return SqlResult::Failed(lastError);
        }
        open = true;
        return SqlResult::Done();
    }
    bool IsOpen() const override { return open; }
    SqlResult ExecuteSQL(const QString& sql, const QVariantList& params) override
    {
        // Runs ahead of the failure check, so the hook also sees statements that are about to
        // fail.
        if (beforeExecute)
            beforeExecute(sql, params);
        // A statement made to fail is not recorded and changes no scan row.
        if (failWhen && failWhen(sql, params)) {
            lastError = QStringLiteral("[fake] statement failed");
            return SqlResult::Failed(lastError);
        }
        calls.append({sql, params});
        if (sql == ScanSql::kInsertScanInfo) {
            // Ids count up from 1. The bound values are date, type, domain and server, in that
            // order.
            scanInfo.append({++lastId, DbDate(params.value(0)), params.value(1).toInt(), params.value(2).toString(),
                             params.value(3).toString()});
        } else if (sql == ScanSql::kUpdateScanDate) {
            for (ScanInfoRow& r : scanInfo)
                if (r.id == params.value(1).toInt()) {
                    r.date = DbDate(params.value(0));
                    // A scan with a new date stays at -1 until the completing statement sets its
                    // final type.
                    r.type = -1;
                }
        } else if (sql == ScanSql::kCompleteScan) {
            for (ScanInfoRow& r : scanInfo)
                if (r.id == params.value(1).toInt())
                    r.type = params.value(0).toInt();
        }
        return SqlResult::Done();
    }
    SqlResult QueryValue(const QString& sql, const QVariantList& params, QString& value) override
    {
        if (!open)
            return SqlResult::Failed(lastError);
        if (sql == ScanSql::kInsertScanInfo) {
            // Passing the insert on to ExecuteSQL gets it recorded and subject to the hooks like
            // any other statement; the new row's id is then the value.
            if (SqlResult inserted = ExecuteSQL(sql, params); !inserted.Succeeded())
                return inserted;
            value = QString::number(lastId);
            return SqlResult::Done();
        }
        if (sql == ScanSql::kLastScan) {
            // Without a preset text the caller's value stays untouched and the query still
            // succeeds.
            if (!lastScanText.isEmpty())
                value = lastScanText;
            return SqlResult::Done();
        }
        return SqlResult::Failed(lastError);
    }
    SqlResult QueryRows(const QString& sql, const QVariantList& params, QList<QStringList>& rows) override
    {
        if (sql == ScanSql::kFullScansOfServer) {
            // Rows at -1 are returned along with type 1, so a scan whose date was just updated is
            // still found before it completes.
            for (const ScanInfoRow& r : scanInfo)
                if ((r.type == 1 || r.type == -1) && r.domain == params.value(0).toString() && r.server == params.value(1).toString())
                    rows.append({QString::number(r.id), r.date});
            return SqlResult::Done();
        }
        if (sql == ScanSql::kMaxScanId) {
            // Gives 0, not an empty result, when nothing has been inserted.
            rows.append({QString::number(lastId)});
            return SqlResult::Done();
        }
        return SqlResult::Failed(lastError);
    }
    SqlResult GetExchangeId(const QString&, int& id) override
    {
        id = exchangeId;
        return SqlResult::Done();
    }
    SqlResult GetColumnValue(const QString& table, const QString& whereColumn, const QString& selectColumn,
                             const QString& whereValue, int, QString& value) override
    {
        ++lookups;
        lookupValues.append(whereValue);
        // Any column other than the mail column is taken as a look-up by user name. Keys are
        // compared one by one because a QHash look-up would respect case. Keys must differ by more
        // than case: the last match visited wins, and the hash has no fixed order. A miss succeeds
        // and leaves the value as it was.
        const auto& map = whereColumn == ScanSql::kUserMailColumn ? namesByMail : mailsByName;
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            if (it.key().compare(whereValue, Qt::CaseInsensitive) == 0)
                value = it.value();
        return SqlResult::Done();
    }
    QString GetLastError() const override { return lastError; }
    void BeginBatch() override { ++batchesBegun; }
    SqlResult EndBatch() override
    {
        // Counted before the commit can fail, so begun and ended batches still match in failure
        // tests.
        ++batchesEnded;
        if (!commitFails)
            return SqlResult::Done();
        lastError = QStringLiteral("[fake] commit failed");
        return SqlResult::Failed(lastError);
    }

    // The values of every call of one procedure.
    QList<QVariantList> Rows(const QString& sql) const
    {
        QList<QVariantList> rows;
        for (const Call& c : calls)
            if (c.sql == sql)
                rows.append(c.params);
        return rows;
    }
    // A bound date-time as the database returns it.
    static QString DbDate(const QVariant& bound)
    {
        // Milliseconds are always written, as in "2011-03-05 10:00:00.000".
        return bound.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    }

    bool open = false;
    QString openError;
    QString m_strConnect;
    QString lastError;
    QString lastScanText;
    int exchangeId = 7;
    int lastId = 0;
    int lookups = 0;
    int batchesBegun = 0;
    int batchesEnded = 0;
    bool commitFails = false; // every batch's commit fails
    QString finishError;      // the end of the scan fails with it
    SqlResult FinishScan() override
    {
        // Counts failed attempts too.
        ++finishes;
        return finishError.isEmpty() ? SqlResult::Done() : SqlResult::Failed(finishError);
    }
    int finishes = 0;
    QStringList lookupValues;
    QHash<QString, QString> namesByMail; // mail -> user name
    QHash<QString, QString> mailsByName; // user name -> mail
    QList<Call> calls;
    QList<ScanInfoRow> scanInfo;
    std::function<bool(const QString&, const QVariantList&)> failWhen;
    std::function<void(const QString&, const QVariantList&)> beforeExecute;
    // Called as the database goes: a scan job owns the database it opened and ends it itself.
    std::function<void(const CFakeScanDatabase&)> whenGone;
    ~CFakeScanDatabase() override
    {
        // The members are still alive in the destructor's body, so the hook can read the recorded
        // calls, but it must copy what it wants to keep.
        if (whenGone)
            whenGone(*this);
    }
};
