#pragma once
// The stored procedures of the schema, as the embedded engine runs them natively. Their
// arguments, effects and result columns are those of the T-SQL bodies in TolvaneTessarin.sql.

#include "platform/sqlserver/SqlEngine.h"

#include "platform/sqlserver/ScanRowWriter.h"

#include <memory>

class EmbeddedDatabase;

namespace EmbeddedProcedures {

// True for the procedures and functions the embedded engine answers natively.
bool IsNativeRoutine(const QString& name);
// True for the procedures that store scan rows (their calls are batched).
bool IsInsertProcedure(const QString& name);

// The effect of InsertMSGLogInfo and of InsertIISLog (texts, the server scanned last), for the
// procedure calls and for the engine's scan writer alike. The procedures write their row at
// once and fail on a row that is stored already, as SQL Server's do; the scan writer's rows are
// gathered and written many at a time within the insert batch, a stored row passed over.
enum class RowWrite
{
    AtOnce,
    Gathered
};
void InsertMessageLog(EmbeddedDatabase& db, const MessageLogValues& v, RowWrite write);
void InsertWebAccess(EmbeddedDatabase& db, const WebAccessValues& values, RowWrite write);
// The directory's name of the user with this mail address (byMail), or the mail address of
// the user of this name: the last row's, value unchanged when none. The directory's table is
// not one the scan writes: it is read between the queued writes, in the open insert batch.
void UserAddress(EmbeddedDatabase& db, qint64 exchangeId, bool byMail, const QString& address, QString& value);
// A scan into a table whose indexes take each row as it comes (the table held rows already)
// writes the rows it gathers in the order of the table's most scattered index, so that more of
// them go to a page together: for message tracking its key, which leads with the random
// message ids servers make; for web-mail the user's index.
enum class ScanTable
{
    MessageLog,
    WebAccess
};
void GatherInIndexOrder(EmbeddedDatabase& db, ScanTable table);

// Runs a procedure; a cursor for one that returns rows, null otherwise. Throws SqlError with
// SQL Server's texts ("Could not find stored procedure ...", "Violation of PRIMARY KEY ...").
std::unique_ptr<ISqlCursor> Run(const std::shared_ptr<EmbeddedDatabase>& db, const QString& name,
                                const SqlParams& args);

} // namespace EmbeddedProcedures
