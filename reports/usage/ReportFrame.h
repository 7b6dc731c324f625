#pragma once
// The frame every built-in report builder runs in: what the report view hands a builder
// (ReportRequest, with the program around it as an IReportHost), the one signature of the
// grid builders, and the steps the builders share, each once: the opening of a directory
// builder and of an SQL builder, the domain check, the Exchange id, the grid reset, the title
// row, wrapped cells, heading marks and count rows.
//
// A builder returns true when the report may be shown (also when the user cancelled it) and
// false when it failed, with the text in the CErrorInfo (or none when it gave up silently:
// the wizard declined, the connection stayed broken, a precondition failed). A builder whose
// empty report is false too (traffic per domain for a quiet week, say) says so with
// NothingFound, so that an empty report is never taken for a failed read, nor the other way
// round. It sets the CErrorInfo code to 1 once its title row stands.

#include "data/ServerSettings.h"
#include "platform/directory/RemoteRegistry.h"
#include "platform/win/ErrorText.h"

#include <QString>
#include <QStringList>
#include <optional>

class CFilter;
class CGridCtrl;
class IMailboxSession;
class CMorvikODBCRecordSet;

// The view tag of the General Reports tab, under which the builders set the report header.
constexpr int kGeneralReportsTag = 56;

// What a builder asks of the program around it. The report view implements it over the main
// frame; tests give their own.
class IReportHost
{
public:
    virtual ~IReportHost() = default;
    // The header that printing and export read later (report id, view tag).
    virtual void SetReportHeader(int reportId, int viewTag) = 0;
    // Opens the frame's report connection from its stored settings; false when it cannot.
    virtual bool EnsureConnection() = 0;
    // Keeps the SQL Server values of the settings as the frame's connection settings.
    virtual void StoreConnectionSettings(const ServerSettings& settings) = 0;
    // Reads the current server's settings file into the record; false when it cannot be read.
    virtual bool ReadServerSettings(ServerSettings& settings) = 0;
    // When the settings were never read: asks "Database not found. Please configure
    // database.", runs the set-up wizard on Yes, then reads and stores the settings and
    // connects. False when the user declined or did not finish the wizard.
    virtual bool CheckServerSettings() = 0;
    // The current Exchange server.
    virtual QString CurrentServer() const = 0;
    // Dispatches the waiting window messages, so that the wait dialog's Cancel is seen.
    virtual void PumpMessages() = 0;
    // The current server's mailbox session when it is open (the report view opens it before a
    // mailbox report); null otherwise.
    virtual IMailboxSession* MailboxSession() { return nullptr; }
};

// One run of a builder: the report, where it goes and what it reads. The builder owns none of
// it and keeps nothing after it returns.
struct ReportRequest
{
    int reportId = 0;
    CGridCtrl* grid = nullptr;
    CMorvikODBCRecordSet* recordSet = nullptr;
    CFilter* filter = nullptr;
    ServerSettings* settings = nullptr;
    IReportHost* host = nullptr;
};

// The signature of every grid report builder.
using GridReportBuilder = bool (*)(CErrorInfo& error, const ReportRequest& request);

// The item data of a heading cell tagged "Set", read by the exporters.
enum HeadingMark : int {
    HEADING_TITLE = 1,
    HEADING_SECTION = 2,
    HEADING_GROUP = 3,
    HEADING_COLUMN = 4,
};
// The text colour of a group heading.
constexpr COLORREF kGroupHeadingColour = RGB(17, 102, 235);

// The strings of the settings a builder works with, copied once at its start.
struct SettingsCopy
{
    QString domainName;
    QString domainUser;
    QString domainPassword;
    QString exchangeServer;
    QString exchangeUser;
    QString exchangePassword;
    QString directoryServer;

    // The directory server with the domain account.
    DirectoryAccount DomainAccount() const { return {directoryServer, domainUser, domainPassword}; }
};
SettingsCopy CopyServerSettings(const ServerSettings& settings);

// Which setting a directory builder cannot do without.
enum class RequiredSetting { DirectoryServer, ExchangeServer };

// The opening of a directory builder: code 0, messages, the settings copy, the guard on the
// required setting (false, no text), the report header, the directory check with the domain
// account ("Server is not accessible."), the settings check with the set-up wizard. A value
// means the builder ends with it; none means it goes on.
std::optional<bool> BeginDirectoryReport(CErrorInfo& error, const ReportRequest& request, RequiredSetting required,
                                         SettingsCopy& copy);
// The domain check: an empty domain name is taken from the directory; "Unable to retrieve
// domain name." when it cannot be.
bool CheckDomainName(CErrorInfo& error, SettingsCopy& copy);
// The settings check of the host, only when the settings were never read; false (no text)
// when the user declined or did not finish the wizard.
bool OfferSetupWizard(const ReportRequest& request);
// Binds the directory server's root with the account; false with "Server is not accessible.".
bool CheckDirectoryReachable(CErrorInfo& error, const QString& directoryServer, const QString& user,
                             const QString& password);

// The connection repair of an SQL builder: "Select 1", else the frame's connection, else the
// settings read again, stored and connected once more. False only when that last connection
// failed; settings that cannot be read let the builder go on and fail at its first query.
bool EnsureReportConnection(const ReportRequest& request);
// The opening of an SQL builder: messages, header, cancel test, the connection repair and
// the open test. A value means the builder ends with it.
std::optional<bool> BeginSqlReport(CErrorInfo& error, const ReportRequest& request);
// The EXCHANGE_ID of the current server into exchangeId, -1 when the database does not know
// it; false, with the database's text, when the look-up failed (a server whose id cannot be
// read is no server without data).
bool ReadExchangeId(CErrorInfo& error, const ReportRequest& request, int& exchangeId);
// The end of a builder that read its data and found nothing to report: false, marked as an
// empty report.
bool NothingFound(CErrorInfo& error);
// The EXCHANGE_ID of the current server for a builder that ends without one. A value means
// the builder ends with it: nothing found when the database does not know the server, false
// with the database's text when the look-up failed.
std::optional<bool> RequireExchangeId(CErrorInfo& error, const ReportRequest& request, int& exchangeId);

// True when the user asked to stop; builders test it between steps and rows.
bool ReportCancelled();

// ---- the grid --------------------------------------------------------------------------------

// The grid emptied to two rows of the given columns; row 0 and column 0 of size 0.
void ResetReportGrid(CGridCtrl* grid, int columns);
// Adds rows at the end; the index of the first one added.
int AddRows(CGridCtrl* grid, int count = 1);
// The column widths, then the title row (row 2) merged over the columns, centred and marked;
// the code becomes 1; two empty rows follow, so the body starts at row 5.
void WriteReportTitle(CErrorInfo& error, CGridCtrl* grid, const QString& title, const QList<int>& widths);
// The title row alone, at the next row: merged over columns 0 to lastColumn, centred, marked.
void WriteTitleRow(CGridCtrl* grid, int row, const QString& title, int lastColumn);
// One cell in Tahoma; a text of at least charsPerLine characters is broken every
// charsPerLine characters and its row made tall enough (heightCharsPerLine characters a line
// of lineHeight pixels for the height; 0: charsPerLine).
void WriteWrappedCell(CGridCtrl* grid, int row, int column, const QString& text, int charsPerLine, int lineHeight,
                      int fontHeight, int fontWeight, bool shaded, int heightCharsPerLine = 0);
// A cell in Tahoma without wrapping.
void WriteCell(CGridCtrl* grid, int row, int column, const QString& text, int fontHeight, int fontWeight,
               bool shaded = false);
// Tags the cell "Set" with the heading mark; group headings get their colour.
void MarkCell(CGridCtrl* grid, int row, int column, HeadingMark mark);
// A label (15/600) and its count ("%d", 13/400) in the next column.
void WriteCountRow(CGridCtrl* grid, int row, int labelColumn, const QString& label, int count);
// Repaints the whole grid.
void RedrawReportGrid(CGridCtrl* grid);
