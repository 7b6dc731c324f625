// The message-tracking log scanner over one log file of any layout: the first byte chooses
// the server generation the scan was set up for, the rest is the file.
#include "FuzzSupport.h"

#include "scan/ScanDatabase.h"
#include "scan/ScanServices.h"
#include "scan/TrackingLogScanner.h"

namespace {

// Takes every row; knows the addresses of two users, so that both the found and the missing
// look-ups run.
class FuzzScanDatabase : public IScanDatabase
{
public:
    SqlResult Open(const QString&) override { return SqlResult::Done(); }
    bool IsOpen() const override { return true; }
    SqlResult ExecuteSQL(const QString&, const QVariantList&) override { return SqlResult::Done(); }
    SqlResult QueryValue(const QString&, const QVariantList&, QString&) override { return SqlResult::Done(); }
    SqlResult QueryRows(const QString&, const QVariantList&, QList<QStringList>&) override { return SqlResult::Done(); }
    SqlResult GetExchangeId(const QString&, int& id) override
    {
        id = 1;
        return SqlResult::Done();
    }
    SqlResult GetColumnValue(const QString&, const QString& whereColumn, const QString&, const QString& whereValue, int,
                             QString& value) override
    {
        if (whereValue.compare(QLatin1String("anna@corp.example"), Qt::CaseInsensitive) == 0)
            value = QStringLiteral("Anna");
        else if (whereValue.compare(QLatin1String("Bert"), Qt::CaseInsensitive) == 0)
            value = QStringLiteral("bert@corp.example");
        return whereColumn.isEmpty() ? SqlResult::Failed(QString()) : SqlResult::Done();
    }
    QString GetLastError() const override { return {}; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const bool services = [] {
        GetScanServices().currentServer = [] { return QStringLiteral("SRV1"); };
        return true;
    }();
    (void)services;
    WriteFuzzFile(QStringLiteral("20090501.log"), reinterpret_cast<const char*>(data) + 1, size - 1);
    CMessageTrackingLogScanner scanner;
    scanner.m_strLogFolder = FuzzFolder();
    scanner.m_strServerName = QStringLiteral("SRV1");
    scanner.m_bGen1Format = data[0] & 1;
    scanner.m_bGen2Format = (data[0] >> 1) & 1;
    FuzzScanDatabase db;
    scanner.ReadLogFile(QStringLiteral("20090501.log"), &db, 1, 1);
    return 0;
}
