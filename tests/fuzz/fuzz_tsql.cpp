// The embedded engine's T-SQL translator over one statement text. Every table it names has a
// shape: an identity, a date-time, a text and a number column, like the schema's tables.
#include "platform/sqlserver/SqlEngine.h"
#include "platform/sqlserver/TsqlTranslator.h"

#include <cstddef>
#include <cstdint>

namespace {

class FuzzShapes : public ITableShapes
{
public:
    bool Describe(const QString& table, TableShape& shape) override
    {
        if (table.isEmpty() || table.startsWith(QLatin1Char('#')))
            return false;
        shape.columns = {QStringLiteral("ID"), QStringLiteral("EXCHANGE_ID"), QStringLiteral("SCAN_LOG_ENTRY_DATE"),
                         QStringLiteral("SCAN_LOG_SUBJECT"), QStringLiteral("SCAN_LOG_TOTAL_BYTES")};
        shape.identity = QStringLiteral("ID");
        shape.dateTimeColumns = {QStringLiteral("SCAN_LOG_ENTRY_DATE")};
        shape.textColumns = {QStringLiteral("SCAN_LOG_SUBJECT")};
        shape.numberColumns = {QStringLiteral("ID"), QStringLiteral("EXCHANGE_ID"), QStringLiteral("SCAN_LOG_TOTAL_BYTES")};
        return true;
    }
    int ViewColumnScale(const QString&, const QString& column) override { return column.size() % 3 - 1; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzShapes shapes;
    try {
        (void)TranslateTsql(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)), shapes);
    } catch (const SqlError&) {
    }
    return 0;
}
