#pragma once
// What the mailbox reports and the store scan ask of the current server's mailbox session:
// one walk over a mailbox (or the public folders) by kind, with the records the walks fill.
// The session itself is the mailbox layer's (mapi/CExchangeWork); the caller receives it from
// whoever created it and does not own it.

#include <QString>
#include <QStringList>

class CGridCtrl; // the built-in report grid (gridctrl/) into which the row-writing walks write
struct ChartSeriesSet;

// The walks of RunMailboxReport. Any value that is not listed behaves like MailboxSize.
enum MailboxReportKind {
    MailboxSize = 0,              // adds to a MailboxSizeTotals
    FolderPermissions = 1,        // rows in the grid
    MailboxRules = 2,             // rows in the grid; sets the rules-found flag
    WellKnownFolderSizes = 3,     // adds to a FolderSizeSet
    ItemDates = 4,                // appends to the dates and sizes lists
    ItemSizes = 5,                // appends to the sizes list
    ContentByFolder = 6,          // rows in the grid
    ContentByMessage = 7,         // rows in the grid
    MailboxAttachments = 8,       // replaces the content of a ChartSeriesSet
    MessageActions = 9,           // adds to a MessageActionCounts
    PublicFolderPermissions = 10, // rows in the grid
    PublicFolderContents = 11,    // rows in the grid
};

// Kind 0: the mailbox's total message size and how many folders gave a size.
struct MailboxSizeTotals
{
    unsigned long long totalSize = 0;
    unsigned long long folderCount = 0;
};

// Kind 3: well-known folder names (lower case), their total sizes and item counts as decimal
// texts; entry i of each list belongs together. One set serves all mailboxes of a report.
struct FolderSizeSet
{
    QStringList FolderNames;
    QStringList FolderSizes;
    QStringList FolderItemCounts;
};

// Kind 9: unread items, items last replied to, items last forwarded.
struct MessageActionCounts
{
    int NotRead = 0;
    int Replied = 0;
    int Forwarded = 0;
};

// Where a walk leaves its results; what a kind does not need may stay null.
struct MailboxReportOutput
{
    int* rulesFound = nullptr;            // kind 2
    MailboxSizeTotals* totals = nullptr;  // kind 0
    FolderSizeSet* folderSizes = nullptr; // kind 3
    CGridCtrl* grid = nullptr;            // kinds 1, 2, 6, 7, 10, 11
    ChartSeriesSet* series = nullptr;     // kind 8: date, attachment names, total size, sender, To
    MessageActionCounts* actions = nullptr; // kind 9
    QStringList* dates = nullptr;         // kind 4
    QStringList* sizes = nullptr;         // kinds 4 and 5
};

// The date range of the walks that list messages by date (kinds 7, 8 and 11): all dates, or
// the filter's start and end date texts ("m-d-yyyy"), both days included.
struct MailboxDateRange
{
    bool allDates = true;
    QString startDate;
    QString endDate;
};

class IMailboxSession
{
public:
    virtual ~IMailboxSession() = default;

    // Opens the mailbox of the user with that legacy Exchange DN (kinds 10 and 11: the public
    // folders; the DN is not used) and runs the kind's walk from its top folder. 1 when the
    // store and its top folder were obtained and the walk ran (also when it was cancelled or
    // failed midway: what it wrote stays), 0 when they could not be obtained.
    virtual int RunMailboxReport(const QString& mailboxName, const QString& mailboxDn, int kind,
                                 const MailboxReportOutput& output, const MailboxDateRange& range = {}) = 0;
    // How the last RunMailboxReport ended: the walk went through (or was cancelled); the
    // mailbox does not open for this account (the server or the directory refuses it for
    // good); or the server or the connection failed, before or during the walk, so that what
    // the walk gave is incomplete. The error text says why.
    enum class Outcome { Complete, Refused, Failed };
    virtual Outcome LastOutcome() const = 0;
    // The text of the session's last failure.
    virtual QString GetErrorText() const = 0;
    virtual QString GetServerName() const = 0;
};
