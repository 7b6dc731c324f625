/*
 * Runs the statements that the traffic reports share and turns their results into names, lists and
 * grid cells. UserIdentities answers from its caches and asks the database only for texts it has
 * not met before. Detail rows take two steps: Read converts each row to cells as it arrives and
 * stores them in portions, and AddTo then hands the portions to a grid. Failures of
 * RunColumnQuery, ReadRows and DetailRows::Read carry the record set's last error.
 */
#include "queries/TrafficCommon.h"

#include "data/CancelFlag.h"
#include "data/ConnectionRepair.h"
#include "data/Filter.h"
#include "data/MorvikODBCRecordSet.h"
#include "data/Utilities.h"
#include "platform/sqlserver/SqlDateTime.h"
#include "platform/win/ErrorText.h"
#include "queries/TrafficQueryHost.h"

#include <QSet>

#include <algorithm>
#include <limits>

bool CheckQueryConnection(CMorvikODBCRecordSet& db, ITrafficQueryHost& host)
{
    return RepairReportConnection(db, [&host] { return host.EnsureConnection(); },
                                  [&host] { return host.ReloadConnectionSettings(); });
}

bool IsMailAddress(const QString& text)
{
    // At least one character has to stand before the sign: "a@b" passes, "@b" does not.
    return text.indexOf(QLatin1Char('@')) > 0;
}

// Values outside the int range stop at its ends instead of wrapping: 3000000000 gives 2147483647,
// where a plain cast would give a negative number.
int LeadingInt32(const QString& text)
{
    const qint64 v = LeadingInteger(text);
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// Expects a record set: the callers test m_db for null before they come here.
QString UserIdentities::Lookup(bool byAddress, const QString& text)
{
    // One cache for each direction, since the same text could be asked for as an address and as a
    // name.
    QHash<QString, QString>& cache = byAddress ? m_byAddress : m_byName;
    auto it = cache.constFind(text);
    if (it != cache.constEnd())
        return it.value();
    QString found;
    if (m_db->IsOpen()) {
        // The first row of the user's records (the oldest when a name is listed twice).
        const QString sql = byAddress
            ? QStringLiteral("SELECT EXCHANGE_USER_NAME FROM TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO WHERE "
                             "EXCHANGE_ID = ? AND EXCHANGE_USER_MAIL_ADDRESS = ? ORDER BY EXCHANGE_USER_ID")
            : QStringLiteral("SELECT EXCHANGE_USER_MAIL_ADDRESS FROM TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO WHERE "
                             "EXCHANGE_ID = ? AND EXCHANGE_USER_NAME = ? ORDER BY EXCHANGE_USER_ID");
        QStringList values;
        if (m_db->QueryColumn(sql, values, {m_nExchangeId, text}) && !values.isEmpty())
            found = values.first();
    }
    // An empty answer is kept too, so a text without a record costs one statement, not one per
    // call.
    cache.insert(text, found);
    return found;
}

// True means only that the name could be looked up. If nothing is found, address keeps its old
// value, so the caller has to set it beforehand.
bool UserIdentities::LookupUserMailAddress(const QString& name, QString& address)
{
    if (name.isEmpty() || m_db == nullptr || name == QLatin1String("-"))
        return false;
    if (IsMailAddress(name)) {
        address = name;
        return true;
    }
    const QString found = Lookup(false, name);
    if (!found.isEmpty())
        address = found;
    return true;
}

bool UserIdentities::LookupOtherUserIdentity(const QString& identity, QString& other)
{
    if (identity.isEmpty() || m_db == nullptr)
        return false;
    // The form of the identity picks the direction: an address asks for the user's name, anything
    // else for the address. As above, other is unchanged when nothing is found.
    const QString found = Lookup(IsMailAddress(identity), identity);
    if (!found.isEmpty())
        other = found;
    return true;
}

QList<qint64> UserIdentities::AddressIds(const QStringList& texts)
{
    QList<qint64> out;
    for (const QString& text : texts) {
        if (text.isEmpty() || m_db == nullptr)
            continue;
        auto it = m_addressIds.constFind(text);
        if (it == m_addressIds.constEnd()) {
            QList<qint64> ids;
            QStringList values;
            if (m_db->IsOpen() &&
                m_db->QueryColumn(QStringLiteral("SELECT SENDER_ID FROM TOLVANE_TBL_SENDER_ADDRESS WHERE EXCHANGE_ID = ? "
                                                 "AND SENDER_ADDRESS = ?"),
                                  values, {m_nExchangeId, text}))
                for (const QString& v : values)
                    ids << LeadingInteger(v);
            // A text without ids is stored with an empty list and is not asked for again. The
            // iterator then points at the new entry, so the line below serves both cases.
            it = m_addressIds.insert(text, ids);
        }
        // Appends every id of the text. Nothing is merged: a text given twice contributes its ids
        // twice.
        out << it.value();
    }
    return out;
}

QStringList InteractionUsers(const QStringList& values, UserIdentities* identities)
{
    // Texts that compare equal without regard to case have the same folded form.
    QStringList users;
    // Holds the folded forms of the users already put out, not of the values read.
    QSet<QString> listed;
    for (const QString& value : values) {
        // Spares a lookup for a value that is itself listed. If "a@b" was replaced by the name
        // "Ab", a later "AB" is dropped here.
        if (listed.contains(value.toCaseFolded()))
            continue;
        QString user = value;
        if (identities != nullptr && value.contains(QLatin1Char('@'))) {
            QString other;
            identities->LookupOtherUserIdentity(value, other);
            if (!other.isEmpty())
                user = other;
        }
        const QString folded = user.toCaseFolded();
        // Tested again because the value may have been replaced: two addresses of one user lead to
        // the same name, which is listed once.
        if (!listed.contains(folded)) {
            listed.insert(folded);
            users << user;
        }
    }
    return users;
}

bool RunColumnQuery(CErrorInfo& error, CMorvikODBCRecordSet* db, const QString& sql, QStringList& values,
                    const SqlParams& params)
{
    if (sql.isEmpty() || db == nullptr) {
        error.SetMessage(QStringLiteral("Null value."));
        return false;
    }
    if (!db->IsOpen() || !db->QueryColumn(sql, values, params)) {
        error.SetMessage(db->GetLastError());
        return false;
    }
    return true;
}

bool ReadRows(CErrorInfo& error, CMorvikODBCRecordSet& db, const QString& sql, const SqlParams& params,
              QList<QStringList>& columns, int columnCount)
{
    columns = QList<QStringList>(columnCount);
    QList<QStringList*> lists;
    // The query fills the lists through these pointers, so columns must not grow or shrink until
    // it has returned.
    for (QStringList& c : columns)
        lists.append(&c);
    if (!db.QueryColumns(sql, lists, params)) {
        error.SetMessage(db.GetLastError());
        return false;
    }
    // A cancel inside a row leaves the later columns one value short.
    qsizetype rows = columns.isEmpty() ? 0 : columns.first().size();
    for (const QStringList& c : columns)
        rows = std::min(rows, c.size());
    // Columns of 5, 5 and 4 values are all cut to 4, so a caller may use one row index for every
    // column.
    for (QStringList& c : columns)
        c.resize(rows);
    return true;
}

QString AddressIdsNamed(int exchangeId, const QStringList& texts, SqlParams& params)
{
    QStringList markers;
    SqlParams named;
    for (const QString& t : texts) {
        // Skipped without a marker, which keeps markers and values equal in number: "a", "" and
        // "b" give "?, ?" and two values.
        if (t.isEmpty())
            continue;
        named << SqlParam(t);
        markers << QStringLiteral("?");
    }
    params << SqlParam(exchangeId);
    // SQL does not accept an empty IN list, so this condition matches nothing. It still has the
    // one marker for the server id just appended.
    if (markers.isEmpty())
        return QStringLiteral("(SELECT SENDER_ID FROM TOLVANE_TBL_SENDER_ADDRESS WHERE EXCHANGE_ID = ? AND 1 = 0)");
    params << named;
    return QStringLiteral("(SELECT SENDER_ID FROM TOLVANE_TBL_SENDER_ADDRESS WHERE EXCHANGE_ID = ? AND "
                          "SENDER_ADDRESS IN (%1))")
        .arg(markers.join(QStringLiteral(", ")));
}

QVariant DateCell(QStringView text)
{
    QDateTime value;
    // In the form yyyy-mm-dd hh:mm:ss.fff, 23 characters long, the first 10 are the date and the
    // last 12 the time. A text that does not parse becomes an empty cell.
    ParseDbDateTime(text.left(10), text.right(12), value);
    if (!value.isValid())
        return QString();
    return value;
}

QVariant NumberCell(const QString& text)
{
    return LeadingInt32(text);
}

QVariant DateCell(const SqlValueView& value)
{
    if (value.kind == SqlValueView::Kind::Utf8 && IsCanonicalDateTime(value.utf8.data(), value.utf8.size())) {
        // The stored form is ASCII: widened on the stack, it reads as its text does.
        char16_t wide[23];
        // The array has room for exactly 23 characters, so this copy depends on the test above
        // letting no other length through.
        std::copy(value.utf8.begin(), value.utf8.end(), wide);
        return DateCell(QStringView(wide, 23));
    }
    return DateCell(value.ToString());
}

QVariant NumberCell(const SqlValueView& value)
{
    // Limited to the int range just as LeadingInt32 does for text, so a number gives the same cell
    // in either form.
    if (value.kind == SqlValueView::Kind::Integer)
        return int(std::clamp<qint64>(value.integer, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    return NumberCell(value.ToString());
}

namespace {

// Rows handed to a grid at a time: a cancel stops the handing over between portions.
constexpr int kRowsPerPortion = 2048;

} // namespace

// The sizes come from m_columns because the parameter has been moved from by then; m_columns
// therefore has to stay declared before the two caches.
DetailRows::DetailRows(QList<Column> columns)
    : m_columns(std::move(columns)), m_lastBytes(std::size_t(m_columns.size())),
      m_lastText(std::size_t(m_columns.size()))
{
}

QString DetailRows::Text(int column, const SqlValueView& value)
{
    const CellKind kind = m_columns[column].kind;
    auto made = [kind](QString text) {
        if (kind == CellKind::SmallLetters)
            return LowerAscii(text);
        if (kind == CellKind::PlusAsBlank)
            text.replace(QLatin1Char('+'), QLatin1Char(' '));
        return text;
    };
    if (value.kind != SqlValueView::Kind::Utf8)
        return made(value.ToString());
    // Each column remembers its last bytes and the finished text. A run of equal values is
    // converted once and shares one string: GET, GET, POST takes two conversions.
    QByteArray& last = m_lastBytes[std::size_t(column)];
    QString& text = m_lastText[std::size_t(column)];
    if (QByteArrayView(last) != value.utf8) {
        last.resize(value.utf8.size());
        std::copy(value.utf8.begin(), value.utf8.end(), last.begin());
        text = made(QString::fromUtf8(value.utf8));
    }
    return text;
}

QVariant DetailRows::Cell(int column, const SqlValueView& value)
{
    switch (m_columns[column].kind) {
    case CellKind::Date:
        return DateCell(value);
    case CellKind::Number:
        return NumberCell(value);
    default:
        return Text(column, value);
    }
}

bool DetailRows::Read(CErrorInfo& error, CMorvikODBCRecordSet& db, const QString& sql, const SqlParams& params,
                      int fieldCount)
{
    const int columns = int(m_columns.size());
    auto onRow = [&](const SqlValueView* values, int count) {
        // A cancel inside a row leaves it short: it is not shown.
        if (count < fieldCount)
            return;
        // Starts a portion for the first row and whenever the last one is full: 5000 rows make
        // portions of 2048, 2048 and 904.
        if (m_portions.isEmpty() || m_portions.last().RowCount() == kRowsPerPortion) {
            m_portions.append(ReportGridRows{columns, {}});
            m_portions.last().cells.reserve(qsizetype(kRowsPerPortion) * columns);
        }
        QVariantList& cells = m_portions.last().cells;
        // Cells lie row after row in one list, so each row must add exactly one per column. Every
        // field has to be below fieldCount, the number of values checked above.
        for (int c = 0; c < columns; ++c)
            cells.append(Cell(c, values[m_columns[c].field]));
    };
    if (!db.QueryRowViews(sql, fieldCount, onRow, params)) {
        // Rows stored before the failure stay in m_portions, so a caller should not go on to AddTo
        // after false.
        error.SetMessage(db.GetLastError());
        return false;
    }
    return true;
}

void DetailRows::AddTo(IReportGrid& grid)
{
    for (ReportGridRows& portion : m_portions) {
        // Portions handed over before a cancel stay in the grid.
        if (g_bCancelRequested.load())
            break;
        grid.AddRows(std::move(portion));
    }
    // Drops the moved-from portions and those a cancel held back, so a second call adds nothing.
    m_portions.clear();
}
