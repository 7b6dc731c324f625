#pragma once
// The database the traffic benchmarks run on, filled quickly outside any measurement: the
// schema, then one server (EXCH01) with 200 mailbox users ("User 1001" ... with the addresses
// user1@corp.example ...) and 800 outside partners in 20 domains, message-tracking rows over
// the 28 days of May 2009 and web-mail requests of the users, all of the scan (id 1) of the
// night after.
//
// Each tracking row has a mailbox user on one side (the sender of a sent record, the
// recipient of a received one) and, on the other, another user or, for a third of the rows, a
// partner; user1 sends a tenth of all rows (the top sender). A user writes to himself now and
// then, as users do.
//
// The tracking rows are stored as a scan of real logs stores them: the logs of each of two
// log servers one after the other, each oldest line first (taken in the order they are drawn
// in, they would go round the days every 56 rows). A later Fill adds its rows the same way
// after the earlier ones, as a later scan of more logs would.

#include <QString>
#include <sqlite3.h>

#include <functional>
#include <vector>

namespace BenchTraffic {

constexpr int kUsers = 200;
constexpr int kPartners = 800;
constexpr int kDomains = 20;
constexpr int kDays = 28;
// The address of the top sender.
inline const char* const kTopSender = "user1@corp.example";

// A new empty database of the schema under the program folder (which the caller points to a
// temporary folder).
void CreateDatabase(const QString& name);
// The connection string of the program's record set to it.
QString Connection(const QString& name);
// The database file opened in SQLite directly, with the engine's collations and functions
// and the engine's page cache and durability, as the program's own connection has them.
sqlite3* OpenRaw(const QString& name);
// Adds the users and addresses (once, with the first rows) and the tracking rows and web-mail
// requests numbered from..to-1; the same numbers always give the same rows.
void Fill(const QString& name, int from, int to);

// Registers the server EXCH01 with the embedded database `name` in the program folder, as the
// set-up wizard leaves it (its directory the LDIF file `ldif`); false when the folder cannot
// be written.
bool RegisterServer(const QString& folder, const QString& name, const QString& ldif);

// Runs a statement in SQLite and reads every value of every row as text; the rows read.
int Drain(sqlite3* db, const char* sql, const std::function<void(sqlite3_stmt*)>& bind = {});

// The shortest of the times.
double Best(const std::vector<double>& seconds);

} // namespace BenchTraffic
