#pragma once
// The storage limits set on the organisation's information stores, read live from the
// directory: "Mailbox Store Restrictions" (report 45, the private stores that have their
// database file on the current Exchange server) and "Public Store Restrictions" (report 44).
// No database is used.

#include "reports/usage/ReportFrame.h"

#include <QStringList>
#include <functional>

bool BuildMailboxStoreRestrictionsReport(CErrorInfo& error, const ReportRequest& request); // report 45
bool BuildPublicStoreRestrictionsReport(CErrorInfo& error, const ReportRequest& request);  // report 44

// 1 the private (mailbox) stores, 0 the public stores.
enum class StoreKind { Public = 0, Private = 1 };

// Where and as whom the stores are looked up.
struct StoreDirectory
{
    QString directoryServer;
    QString exchangeServer; // the settings' Exchange server: the storage groups below it
    QString currentServer;  // the program's current server: its generation and its shares
    QString user;           // the domain account; empty: the running user
    QString password;
    std::function<void()> pumpMessages; // between stores of the mailbox lookup
};

// The directory paths of the stores of a kind: below every storage group of the Exchange
// server in every administrative group, or, in an administrative group without storage
// groups on a server of a later generation, below its databases container. False when the
// configuration cannot be read or an organisation or group search fails (the stores found
// are still listed).
bool FindInformationStores(CErrorInfo& error, const StoreDirectory& where, StoreKind kind, QStringList& stores);

// One entry per store listed: its name as the directory writes it (escapes included) and
// three limits in KB ("-" when not set).
struct StoreLimitRows
{
    QStringList names;
    QStringList limit1;
    QStringList limit2;
    QStringList limit3;
};
// Mailbox stores whose database file exists on the current server's administrative share:
// warning, send and send-and-receive limits. False (text set) when the stores could not be
// looked up.
bool LookupMailboxStoreLimits(CErrorInfo& error, const StoreDirectory& where, StoreLimitRows& rows);
// Public stores: warning, post and item-size limits; false as above.
bool LookupPublicStoreLimits(CErrorInfo& error, const StoreDirectory& where, StoreLimitRows& rows);

// The temporary connection to the current server's shares while the mailbox lookup checks
// database files: open gives false when the server cannot be reached; closing always true.
bool ConnectExchangeServerShare(const QString& server, bool open);
