#pragma once
// What the summary trees and detail grids of the traffic analyses share: the period of the
// filter as bound bounds, the connection check of a request, the identity lookups of a user,
// the one-column reader, the cell values of a grid row and the few statement pieces that
// turn a clicked text into the address ids it stands for.
//
// Every value from the filter, a tree node or the database reaches a statement as a bound
// parameter; the statement texts are the program's own.

#include "data/ReportText.h"
#include "data/TrafficConditions.h"
#include "platform/sqlserver/SqlEngine.h"
#include "platform/sqlserver/SqlParam.h"
#include "platform/ui/ReportGrid.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

class CErrorInfo;
class CFilter;
class CMorvikODBCRecordSet;
class IReportGrid;
class ITrafficQueryHost;

// Event ids of the message-tracking records: a message sent, a message received.
constexpr int kEventSent = 1027;
constexpr int kEventReceived = 1028;


// The connection check before a detail request or the OWA tree: "Select 1", else the frame's
// connection, else its settings read again and the connection once more. False only when
// the settings were read and the connection still failed; an unreadable settings file lets
// the request go on and fail on its own.
bool CheckQueryConnection(CMorvikODBCRecordSet& db, ITrafficQueryHost& host);

// A text counts as a mail address when its first "@" is not its first character.
bool IsMailAddress(const QString& text);
// The decimal number at the start of a text (blanks, a sign, digits; 0 when none), held to
// the 32-bit range.
int LeadingInt32(const QString& text);

// A user's two identities in the records, the display name and the mail address, through
// the user-address table of one server. Each lookup is asked of the database once per object.
class UserIdentities
{
public:
    UserIdentities(CMorvikODBCRecordSet* db, int exchangeId) : m_db(db), m_nExchangeId(exchangeId) {}

    // The mail address of a user name (a text that is an address already is its own); false
    // for an empty name, "-" or no record set; address untouched when nothing is found.
    bool LookupUserMailAddress(const QString& name, QString& address);
    // The other identity of a name or an address; false for an empty text or no record set;
    // other untouched when nothing is found.
    bool LookupOtherUserIdentity(const QString& identity, QString& other);
    // The ids of the server's addresses that the texts name (as the address table compares
    // texts); an empty text names none.
    QList<qint64> AddressIds(const QStringList& texts);

private:
    QString Lookup(bool byAddress, const QString& text);

    CMorvikODBCRecordSet* m_db;
    int m_nExchangeId;
    QHash<QString, QString> m_byName;
    QHash<QString, QString> m_byAddress;
    QHash<QString, QList<qint64>> m_addressIds;
};

// The users of the interaction trees, from the texts of the senders and then the recipients:
// each once, letter case aside, in the order met. With identities, an address of a known user
// is listed under the user's name.
QStringList InteractionUsers(const QStringList& values, UserIdentities* identities);

// Runs one statement and appends its first column (without empty values and "*****").
// False with "Null value." for an empty statement or no record set, and false with the
// record set's last error when the connection is closed or the statement fails; the values
// read before a failure stay.
bool RunColumnQuery(CErrorInfo& error, CMorvikODBCRecordSet* db, const QString& sql, QStringList& values,
                    const SqlParams& params = {});

// Reads the columns of a statement into the lists, every value whole; the lists are cut to
// the rows read completely when a cancel stops the reading. False with the record set's
// last error when the statement fails.
bool ReadRows(CErrorInfo& error, CMorvikODBCRecordSet& db, const QString& sql, const SqlParams& params,
              QList<QStringList>& columns, int columnCount);

// The address ids of a server that some texts name: "(SELECT SENDER_ID FROM
// TOLVANE_TBL_SENDER_ADDRESS WHERE EXCHANGE_ID = ? AND SENDER_ADDRESS IN (?, ...))", the id
// and the non-empty texts appended to params. An empty text names no address; with no text
// left the set is empty.
QString AddressIdsNamed(int exchangeId, const QStringList& texts, SqlParams& params);

// Cells of a grid row: a database date-time text as a date value (the empty text for
// 1900-01-01 or a text that is no date), and a number as a 32-bit integer.
QVariant DateCell(QStringView text);
QVariant NumberCell(const QString& text);
// The same from a value as the engine holds it: the stored form of a date-time is read where
// it lies, a whole number taken as it is; any other value as its text.
QVariant DateCell(const SqlValueView& value);
QVariant NumberCell(const SqlValueView& value);

// What a detail grid's cell makes of a database value.
enum class CellKind
{
    Text,
    SmallLetters, // the text in small letters (A-Z only)
    PlusAsBlank,  // the text with every "+" a blank (a requested resource)
    Date,         // DateCell
    Number,       // NumberCell
};

// The rows of a detail grid as its statements are read: each row's values are taken in the
// grid's column order and made into cells at once, kept until every statement has been read
// (a statement that fails adds none), then handed to the grid in portions, without a list per
// row. A text that repeats the one above it in its column (the clicked address, subject or
// user down a whole grid) shares that string.
class DetailRows
{
public:
    struct Column
    {
        int field; // the statement column
        CellKind kind;
    };
    explicit DetailRows(QList<Column> columns);

    // Reads the first fieldCount columns of a statement's rows; a cancel ends the reading
    // without failing. False with the record set's last error when the statement fails.
    bool Read(CErrorInfo& error, CMorvikODBCRecordSet& db, const QString& sql, const SqlParams& params,
              int fieldCount);
    // Hands every row read to the grid, portion by portion, until a cancel comes.
    void AddTo(IReportGrid& grid);

private:
    QVariant Cell(int column, const SqlValueView& value);
    QString Text(int column, const SqlValueView& value);

    QList<Column> m_columns;
    QList<ReportGridRows> m_portions;
    // Per column, the last text: its bytes as read and the cell's string.
    std::vector<QByteArray> m_lastBytes;
    std::vector<QString> m_lastText;
};
