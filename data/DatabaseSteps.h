#pragma once
// The steps that the program's connection objects (the report side's CMorvikODBCRecordSet, the
// scan's CMorvikDatabase and Volmira's CMorvikDatabase) take alike. None throws.

#include "platform/sqlserver/Database.h"

#include <QString>
#include <QStringList>
#include <functional>

// Opens the connection without a dialog and sets the query time-out; false with the driver's
// text (cut to maxError characters) as error on failure.
bool OpenConnection(CDatabase& database, const QString& connectString, int loginTimeout, int queryTimeout,
                    QString& error, int maxError);
// Closes the record set and the connection. Running out of memory shows failureText and gives
// false; any other failure leaves its text as error and the connection closed.
bool CloseConnection(CRecordset& records, CDatabase& database, QString& error, const QString& failureText);
// The same for destructors: nothing is reported.
void CloseQuietly(CRecordset* records, CDatabase& database) noexcept;
// Runs a statement that returns no rows; false with the driver's text in failure.
bool ExecuteStatement(CDatabase& database, const QString& sql, const SqlParams& params, QString& failure);
// The same, ending in the kind of its failure (a row stored already, or another) with the
// driver's text.
SqlResult RunStatement(CDatabase& database, const QString& sql, const SqlParams& params);
// The names of all databases of a server, through a connection of their own. Throws
// CDBException.
QStringList ReadDatabaseNames(const QString& server, bool windowsLogin, const QString& login,
                              const QString& password);

class CRecordsetEx;

// How a reader reads: its cursor and options, and where the cancel test (when there is one)
// stops it.
struct ReaderRules
{
    UINT openType = CRecordset::forwardOnly;
    DWORD options = CRecordset::none;
    bool (*cancelled)() = nullptr;  // the cancel test; none: the reading is never cancelled
    bool cancelBeforeOpen = true;   // a set flag ends the reader before it opens
    bool resultOnCancelBeforeOpen = false;
    bool cancelAfterRead = false;   // the row just read is dropped when the flag is set
    bool cancelAfterMove = false;
    bool cancelAfterColumn = false; // a cancel inside a row ends the reading there
};

// The reader loop: open the statement, read each row's first columns by position as text and
// hand them to onRow (fewer after a cancel inside a row), move on, close. A failed move ends
// the reading with the rows read so far and its text as error, without failing; a failure to
// open or read leaves its text as error and gives false.
bool ReadRows(CRecordsetEx& records, const ReaderRules& rules, const QString& sql, const SqlParams& params, int columns,
              const std::function<void(const QStringList&)>& onRow, QString& error);

// The same loop handing each row's first columns as the engine holds them (see SqlValueView;
// valid only during the call), for a reader that makes typed values itself instead of parsing
// texts; count is fewer than columns after a cancel inside a row.
bool ReadRowViews(CRecordsetEx& records, const ReaderRules& rules, const QString& sql, const SqlParams& params,
                  int columns, const std::function<void(const SqlValueView* values, int count)>& onRow,
                  QString& error);

// The text of an error as the callers keep it: at most max characters.
QString CutErrorText(const QString& text, int max = 255);
