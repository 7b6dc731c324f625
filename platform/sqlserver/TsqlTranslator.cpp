/*
 * Rewrites a batch of T-SQL into statements for the embedded SQLite engine. The text is cut into
 * tokens, the parentheses are paired, and a scan that needs no semicolons finds where one
 * statement ends and the next begins. Each statement is handled by its first word, and its
 * expressions are emitted recursively as SQLite text with calls to tsn_ functions. The kinds of
 * its columns and its FROM sources are collected first, because the rewriting of date comparisons,
 * of "+" and of decimal scales looks them up. Parameter markers are numbered from one counter for
 * the whole batch. What has no counterpart is refused with an SqlError.
 */
#include "platform/sqlserver/TsqlTranslator.h"

#include "platform/sqlserver/SqlDateTime.h"
#include "platform/sqlserver/SqlEngine.h"

#include <QHash>

namespace {

// One token of the text; for Str and QIdent s holds the value without its quotes or brackets, for
// the other types the characters as written.
struct Tok
{
    enum Type
    {
        Word,   // keyword or plain identifier
        QIdent, // [bracketed] or "quoted" identifier
        Str,    // string literal (value unescaped)
        Num,
        Param,  // ?
        Var,    // @name, @@name
        Punct,
    };
    Type type;
    QString s;
};

// "#" may begin a word, so that a temporary table's name such as #t is one token; "@" may not,
// since variables have a token type of their own.
bool IsWordStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('#');
}

// Digits and "$" may follow the first character of a word but not begin one: "1a" is read as the
// number 1 and the word a.
bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#') || c == QLatin1Char('$');
}

// Ends the translation for a construct without a counterpart. The noreturn mark lets functions
// that return a value, such as CastTo, finish with this call.
[[noreturn]] void Unsupported(const QString& what)
{
    throw SqlError(QStringLiteral("The embedded database engine does not support %1.").arg(what),
                   QStringLiteral("42000"), 102);
}

// Uses the wording and the codes of SQL Server's error 102. The text in near is the token at
// fault, or the words that Near() gives past the last token.
[[noreturn]] void SyntaxError(const QString& near)
{
    throw SqlError(QStringLiteral("Incorrect syntax near '%1'.").arg(near), QStringLiteral("42000"), 102);
}

// Reads a quoted text that starts at i (the opening quote) and ends at close, a doubled close
// standing for itself; i moves past it. False when the text is not closed.
bool ReadQuoted(const QString& sql, qsizetype& i, QChar close, QString& value)
{
    const qsizetype n = sql.size();
    ++i;
    while (i < n) {
        if (sql[i] == close) {
            // A doubled closing character is one character of the value and reading goes on:
            // 'it''s' gives it's, and [a]]b] gives a]b.
            if (i + 1 < n && sql[i + 1] == close) {
                value += close;
                i += 2;
                continue;
            }
            ++i;
            return true;
        }
        value += sql[i++];
    }
    // value then holds everything after the opening quote, which both callers put into their error
    // message.
    return false;
}

// Cuts the text into tokens in one pass. The order of the tests matters: comments are tested
// before the single characters "-" and "/", and the N prefix before words, or N'x' would become
// the word N and a literal.
QVector<Tok> Tokenize(const QString& sql)
{
    QVector<Tok> out;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // Stops on the line feed, which the white-space test then skips; at the end of the text
        // the comment ends with it.
        if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            continue;
        }
        // N'...' and '...'
        if ((c == QLatin1Char('N') || c == QLatin1Char('n')) && i + 1 < n && sql[i + 1] == QLatin1Char('\'')) {
            ++i;
            continue; // the quote that follows makes the literal
        }
        if (c == QLatin1Char('\'')) {
            QString value;
            if (!ReadQuoted(sql, i, QLatin1Char('\''), value))
                throw SqlError(QStringLiteral("Unclosed quotation mark after the character string '%1'.").arg(value),
                               QStringLiteral("42000"), 105);
            // The value is kept unescaped, so that comparisons and messages see the real text;
            // QuoteString doubles its quotes again on the way out.
            out.append({Tok::Str, value});
            continue;
        }
        // A text in double quotes is an identifier and not a string, as under QUOTED_IDENTIFIER
        // ON, the one setting of that option that SetOption accepts.
        if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            QString value;
            if (!ReadQuoted(sql, i, c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"'), value))
                SyntaxError(value);
            out.append({Tok::QIdent, value});
            continue;
        }
        // A leading dot makes a number only when a digit follows, so the dot in T.COL stays
        // punctuation for Chain().
        if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && sql[i + 1].isDigit())) {
            const qsizetype start = i;
            while (i < n && (sql[i].isDigit() || sql[i] == QLatin1Char('.')))
                ++i;
            // The e belongs to the number only if digits follow it, with or without a sign: 1e-5
            // is one token, while "1e" gives the number 1 and the word e.
            if (i < n && (sql[i] == QLatin1Char('e') || sql[i] == QLatin1Char('E'))) {
                qsizetype j = i + 1;
                if (j < n && (sql[j] == QLatin1Char('+') || sql[j] == QLatin1Char('-')))
                    ++j;
                if (j < n && sql[j].isDigit()) {
                    i = j;
                    while (i < n && sql[i].isDigit())
                        ++i;
                }
            }
            out.append({Tok::Num, sql.mid(start, i - start)});
            continue;
        }
        // The second "@" is taken with the name, so that @@IDENTITY arrives as one token.
        if (c == QLatin1Char('@')) {
            const qsizetype start = i;
            ++i;
            if (i < n && sql[i] == QLatin1Char('@'))
                ++i;
            while (i < n && IsWordChar(sql[i]))
                ++i;
            out.append({Tok::Var, sql.mid(start, i - start)});
            continue;
        }
        if (IsWordStart(c)) {
            const qsizetype start = i;
            while (i < n && IsWordChar(sql[i]))
                ++i;
            out.append({Tok::Word, sql.mid(start, i - start)});
            continue;
        }
        if (c == QLatin1Char('?')) {
            out.append({Tok::Param, QStringLiteral("?")});
            ++i;
            continue;
        }
        // Pairs are tried before single characters: "<=" read as "<" and "=" would look like two
        // comparisons to IsComparison, which matches whole tokens.
        static const char* const twoChar[] = {"<=", ">=", "<>", "!=", "!<", "!>", "||"};
        bool matched = false;
        if (i + 1 < n) {
            for (const char* op : twoChar) {
                if (sql[i] == QLatin1Char(op[0]) && sql[i + 1] == QLatin1Char(op[1])) {
                    out.append({Tok::Punct, QString::fromLatin1(op)});
                    i += 2;
                    matched = true;
                    break;
                }
            }
        }
        if (matched)
            continue;
        // Any other character becomes a token of its own without a check; a brace, for one, is
        // judged later by Statement() or EmitSelect().
        out.append({Tok::Punct, QString(c)});
        ++i;
    }
    return out;
}

// Inner quotes are doubled, so a name that holds one stays a single identifier.
QString QuoteIdent(const QString& name)
{
    QString q = name;
    q.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// The reverse of the unescaping in Tokenize: it's becomes 'it''s' again.
QString QuoteString(const QString& value)
{
    QString q = value;
    q.replace(QLatin1String("'"), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// The scalar functions of the schema, answered by lookups in its own tables.
struct SchemaFunction
{
    // Upper case, since FindSchemaFunction compares it with the upper-cased name of the call.
    const char* name;
    // The exact number of arguments a call must pass; Function() throws error 313 for fewer or
    // more.
    int args;
    const char* body; // %1, %2: the arguments
};

// Each body is an expression in parentheses, so it can stand wherever the call stood, and each
// argument gets parentheses of its own. The three lookups of texts name their collation outright,
// so that comparing the result uses it. An id without a row gives NULL from a lookup and 0 from
// the count.
const SchemaFunction kSchemaFunctions[] = {
    {"GETSENDERADDBYID", 1,
     "((SELECT SENDER_ADDRESS FROM TOLVANE_TBL_SENDER_ADDRESS WHERE SENDER_ID = (%1)) COLLATE TSN_NOCASE)"},
    {"GETHOSTIPBYID", 1, "((SELECT HOST_NAME FROM TOLVANE_TBL_HOST WHERE HOST_ID = (%1)) COLLATE TSN_NOCASE)"},
    {"GETPATHNAMEBYID", 1, "((SELECT PATH_NAME FROM TOLVANE_TBL_PATH WHERE PATH_ID = (%1)) COLLATE TSN_NOCASE)"},
    // Greater than 0 when the address belongs to a user or group of the server.
    {"ISEXCHANGEUSER", 2,
     "(SELECT COUNT(*) FROM TOLVANE_TBL_SENDER_ADDRESS WHERE SENDER_ID = (%1) AND EXCHANGE_ID = (%2) AND "
     "IS_EXCHANGE_USER_ID > 0)"},
    // NULL or 0 when it does not (a partner outside the organisation), the user's id otherwise.
    {"ISINTERNETUSER", 2,
     "(SELECT IS_EXCHANGE_USER_ID FROM TOLVANE_TBL_SENDER_ADDRESS WHERE SENDER_ID = (%1) AND EXCHANGE_ID = (%2))"},
};

// Null means that the name is not one of the schema's functions; Function() then keeps the call
// under its own name.
const SchemaFunction* FindSchemaFunction(const QString& name)
{
    const QString upper = name.toUpper();
    for (const SchemaFunction& f : kSchemaFunctions) {
        if (upper == QLatin1String(f.name))
            return &f;
    }
    return nullptr;
}

// Works on token indexes: a range [b, e) is a piece of the batch, and m_match lets a scan jump
// over a group. One object serves one batch, since the parameter counter runs on from statement to
// statement.
class Translator
{
public:
    // Pairs the parentheses before anything else runs. The scans below jump through m_match
    // without testing for -1, which holds because an unmatched parenthesis is refused here.
    Translator(const QString& sql, ITableShapes& tables) : m_t(Tokenize(sql)), m_tables(tables)
    {
        m_match.fill(-1, m_t.size());
        // The groups still open, innermost last, so a closing parenthesis pairs with the nearest
        // opening one.
        QVector<int> stack;
        for (int i = 0; i < m_t.size(); ++i) {
            if (IsPunct(i, "(")) {
                stack.append(i);
            } else if (IsPunct(i, ")")) {
                if (stack.isEmpty())
                    SyntaxError(QStringLiteral(")"));
                m_match[stack.back()] = i;
                m_match[i] = stack.back();
                stack.removeLast();
            }
        }
        if (!stack.isEmpty())
            SyntaxError(QStringLiteral("("));
    }

    // Finds the end of each statement and translates it at once. Groups are jumped over, so a
    // SELECT or a semicolon inside parentheses ends nothing.
    TranslatedBatch Run()
    {
        TranslatedBatch batch;
        const int n = int(m_t.size());
        // A procedure or function definition takes the whole batch.
        int first = 0;
        // Semicolons in front must not hide a definition, which is recognized by its first two
        // words.
        while (first < n && IsPunct(first, ";"))
            ++first;
        if (first < n && (IsWord(first, "CREATE") || IsWord(first, "ALTER")) &&
            (IsWord(first + 1, "PROC") || IsWord(first + 1, "PROCEDURE") || IsWord(first + 1, "FUNCTION"))) {
            TranslatedStatement st;
            st.kind = TranslatedStatement::Kind::DefineRoutine;
            int i = first + 2;
            // The name alone is kept: the body has been cut into tokens by now but is not
            // translated.
            st.name = ParseObjectName(i);
            batch.statements.append(st);
            return batch;
        }
        int start = first;
        StatementState state;
        // i runs up to n itself, so that the last statement is ended by the same code as the
        // others.
        for (int i = first; i <= n; ++i) {
            // After a semicolon the next token starts a statement, and its state is made here on
            // the next round. A statement found without a semicolon starts at i itself and gets
            // its state below.
            if (i == start)
                state = StatementState{Text(i).toUpper()};
            // StartsStatement also records what it has seen in state, so it is asked once for each
            // outer token, in order; skipping or repeating one would confuse INSERT ... SELECT and
            // UPDATE ... SET.
            const bool end = i == n || IsPunct(i, ";") || StartsStatement(i, start, state);
            if (end) {
                // An empty range, as between two semicolons, gives no statement.
                if (i > start)
                    Statement(start, i, batch);
                start = IsPunct(i, ";") ? i + 1 : i;
                if (i == start)
                    state = StatementState{Text(i).toUpper()};
                continue;
            }
            // Goes to the closing parenthesis; the loop's ++i then steps past it.
            if (IsPunct(i, "("))
                i = m_match[i];
        }
        return batch;
    }

private:
    // What the statement being read has shown so far, for telling where the next begins.
    struct StatementState
    {
        QString kind;           // its first word (for WITH: the statement its expressions lead to)
        bool setSeen = false;   // UPDATE: its SET
        bool bodySeen = false;  // INSERT: its VALUES, SELECT or EXEC
        bool cteMainSeen = false;
    };

    // Whether the word at i (at the statement's outer level) begins a new statement, as SQL
    // Server reads a batch without semicolons.
    bool StartsStatement(int i, int start, StatementState& st) const
    {
        // The first word of a statement cannot begin the next one, and a bracketed name such as
        // [Select] is no keyword.
        if (i <= start || i >= m_t.size() || m_t[i].type != Tok::Word)
            return false;
        // WITH is not listed, because it also stands inside statements, as in a table hint. A
        // query that opens with WITH therefore needs a semicolon in front when another statement
        // precedes it, which T-SQL asks for as well.
        static const char* const starters[] = {"SELECT", "INSERT", "UPDATE",  "DELETE",  "CREATE",   "DROP",
                                               "ALTER",  "EXEC",   "EXECUTE", "SET",     "PRINT",    "DECLARE",
                                               "IF",     "WHILE",  "BEGIN",   "COMMIT",  "ROLLBACK", "USE",
                                               "TRUNCATE", "RETURN", "MERGE", "GRANT",  "REVOKE",   "DENY"};
        const QString w = m_t[i].s.toUpper();
        // VALUES begins no statement, but it is the body of the INSERT: a SELECT or EXEC that
        // follows no longer belongs to it.
        if (w == QLatin1String("VALUES") && st.kind == QLatin1String("INSERT"))
            st.bodySeen = true;
        bool starter = false;
        for (const char* x : starters)
            starter = starter || w == QLatin1String(x);
        if (!starter)
            return false;
        const bool dml = w == QLatin1String("SELECT") || w == QLatin1String("INSERT") || w == QLatin1String("UPDATE") ||
                         w == QLatin1String("DELETE");
        // A trigger's events ("ON t FOR INSERT", "AFTER UPDATE", "INSTEAD OF DELETE"), a cursor's query.
        if (dml && w != QLatin1String("SELECT") &&
            (IsWord(i - 1, "ON") || IsWord(i - 1, "FOR") || IsWord(i - 1, "AFTER") || IsWord(i - 1, "OF")))
            return false;
        if (w == QLatin1String("SELECT") && IsWord(i - 1, "FOR"))
            return false;
        // The first of these words after the expressions of a WITH is its main statement. From
        // here on the state is of that kind, so that in WITH x AS (...) INSERT INTO t SELECT the
        // SELECT is still taken as the body of the INSERT.
        if (st.kind == QLatin1String("WITH") && !st.cteMainSeen && dml) {
            st.cteMainSeen = true;
            st.kind = w;
            return false;
        }
        if (w == QLatin1String("SELECT")) {
            // UNION, ALL, EXCEPT and INTERSECT lead to a further member of the same query, and AS
            // to the body of a CREATE VIEW.
            if (IsWord(i - 1, "UNION") || IsWord(i - 1, "ALL") || IsWord(i - 1, "EXCEPT") || IsWord(i - 1, "INTERSECT") ||
                IsWord(i - 1, "AS"))
                return false;
            // An INSERT has one source. INSERT INTO t SELECT 1 is one statement, while INSERT INTO
            // t VALUES (1) SELECT 2 is two, since VALUES has set bodySeen already.
            if (st.kind == QLatin1String("INSERT") && !st.bodySeen) {
                st.bodySeen = true;
                return false;
            }
        }
        // By the same rule INSERT INTO t EXEC p is not split before the EXEC.
        if ((w == QLatin1String("EXEC") || w == QLatin1String("EXECUTE")) && st.kind == QLatin1String("INSERT") &&
            !st.bodySeen) {
            st.bodySeen = true;
            return false;
        }
        // The first SET belongs to the UPDATE; a second one begins a statement such as SET NOCOUNT
        // ON.
        if (w == QLatin1String("SET") && st.kind == QLatin1String("UPDATE") && !st.setSeen) {
            st.setSeen = true;
            return false;
        }
        // DROP TABLE IF EXISTS
        if (w == QLatin1String("IF") && (IsWord(i - 1, "TABLE") || IsWord(i - 1, "VIEW") || IsWord(i - 1, "INDEX") ||
                                         IsWord(i - 1, "PROCEDURE") || IsWord(i - 1, "PROC") ||
                                         IsWord(i - 1, "FUNCTION") || IsWord(i - 1, "TRIGGER")))
            return false;
        // BEGIN TRAN ... COMMIT TRAN: the words of one statement each.
        return true;
    }

private:
    // An index outside the tokens gives false, so callers may look at i - 1 or i + 3 without a
    // check. Quoted identifiers do not match: [FROM] is not the word FROM.
    bool IsWord(int i, const char* w) const
    {
        return i >= 0 && i < m_t.size() && m_t[i].type == Tok::Word &&
               m_t[i].s.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    bool IsPunct(int i, const char* p) const
    {
        return i >= 0 && i < m_t.size() && m_t[i].type == Tok::Punct && m_t[i].s == QLatin1String(p);
    }
    // Keywords are Word tokens too, so this is true for FROM and WHERE as well; a caller that has
    // to tell them from names must test the word itself.
    bool IsName(int i) const
    {
        return i >= 0 && i < m_t.size() && (m_t[i].type == Tok::Word || m_t[i].type == Tok::QIdent);
    }
    QString Text(int i) const { return i < m_t.size() ? m_t[i].s : QString(); }
    // Like Text(), but past the last token it gives words that fit an error message.
    QString Near(int i) const { return i < m_t.size() ? m_t[i].s : QStringLiteral("end of statement"); }

    // Splits [b, e) at its top-level commas.
    QVector<QPair<int, int>> SplitCommas(int b, int e) const
    {
        QVector<QPair<int, int>> parts;
        int start = b;
        for (int i = b; i < e; ++i) {
            if (IsPunct(i, "(")) {
                // Commas inside a group belong to it: "a, F(b, c)" gives two parts.
                i = m_match[i];
                continue;
            }
            if (IsPunct(i, ",")) {
                // "a,,b", a leading or a trailing comma: nothing stands where an item must.
                if (i == start)
                    SyntaxError(QStringLiteral(","));
                parts.append({start, i});
                start = i + 1;
            }
        }
        // An empty range has no items and is no error, so GETDATE() gives an empty list; a range
        // with tokens must not end in a comma.
        if (e > b) {
            if (start == e)
                SyntaxError(QStringLiteral(","));
            parts.append({start, e});
        }
        return parts;
    }

    // Gives the first w outside groups, or -1. In CAST(CAST(x AS INT) AS REAL) the search over the
    // outer argument finds the outer AS, because the inner one lies in a group.
    int FindWord(int b, int e, const char* w) const
    {
        for (int i = b; i < e; ++i) {
            if (IsPunct(i, "(")) {
                i = m_match[i];
                continue;
            }
            if (IsWord(i, w))
                return i;
        }
        return -1;
    }

    // A dotted name chain at i ("dbo.T", "[dbo].[F]", "master..sysdatabases", "T1.COL");
    // returns its parts, empty parts for "..", and moves i past it.
    QStringList Chain(int& i, QVector<bool>* quoted = nullptr) const
    {
        if (!IsName(i))
            SyntaxError(Near(i));
        QStringList parts;
        parts.append(m_t[i].s);
        if (quoted)
            quoted->append(m_t[i].type == Tok::QIdent);
        ++i;
        while (IsPunct(i, ".")) {
            if (IsName(i + 1)) {
                parts.append(m_t[i + 1].s);
                if (quoted)
                    quoted->append(m_t[i + 1].type == Tok::QIdent);
                i += 2;
            } else if (IsPunct(i + 1, ".")) {
                // In "master..sysdatabases" the second dot stands for an omitted owner. An empty
                // part is recorded and i moves one dot on, so that the next round reads the name
                // behind it.
                parts.append(QString());
                if (quoted)
                    quoted->append(false);
                i += 1;
            } else {
                // A dot before anything else, as in T.*, is left where it is, and EmitSelect
                // writes it as punctuation.
                break;
            }
        }
        return parts;
    }

    // The parts that name the object, without database and "dbo" qualifiers.
    static int ObjectStart(const QStringList& parts)
    {
        // For master.dbo.T the result is 2, so T alone is written; for T1.COL it is 0 and the
        // alias stays. A database name goes because a "dbo" or an empty part follows it. The last
        // part is not tested, so a name is left in any case.
        int start = 0;
        for (int k = 0; k + 1 < parts.size(); ++k) {
            if (parts[k].isEmpty() || parts[k].compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0)
                start = k + 1;
        }
        return start;
    }

    // Moves i past the whole chain and gives its last part, dropping database and owner.
    QString ParseObjectName(int& i) const
    {
        if (!IsName(i))
            SyntaxError(Near(i));
        const QStringList parts = Chain(i);
        return parts.back();
    }

    // sysdatabases is matched under any qualifier, but databases only under sys, so that a table
    // of the program with that name is left alone.
    static bool IsSysdatabases(const QStringList& parts)
    {
        if (parts.back().compare(QLatin1String("sysdatabases"), Qt::CaseInsensitive) == 0)
            return true;
        return parts.size() >= 2 && parts.back().compare(QLatin1String("databases"), Qt::CaseInsensitive) == 0 &&
               parts[parts.size() - 2].compare(QLatin1String("sys"), Qt::CaseInsensitive) == 0;
    }

    // Parts written without quotes go out bare. Keywords such as FROM, WHERE and AND pass through
    // here from EmitSelect, and quoting them would turn them into names.
    QString EmitName(const QStringList& parts, const QVector<bool>& quoted, int from) const
    {
        QString out;
        for (int k = from; k < parts.size(); ++k) {
            if (k > from)
                out += QLatin1Char('.');
            out += quoted.value(k) ? QuoteIdent(parts[k]) : parts[k];
        }
        return out;
    }

    int m_intRunAt = -1; // the int arithmetic being translated, not to be wrapped again

    // SQLite's numbered form ties a marker to its value wherever the text ends up. A rewrite may
    // therefore move an argument or repeat its text, as RIGHT does with its length.
    QString NextParam()
    {
        return QStringLiteral("?%1").arg(++m_paramCount);
    }

    // Translates the expression or query [b, e).
    QString Emit(int b, int e)
    {
        // A common table expression: WITH name [(columns)] AS (query) [, ...] query.
        if (IsWord(b, "WITH") && IsName(b + 1) && !IsPunct(b + 1, "("))
            return EmitWith(b, e);
        // Other text, such as an argument or the tail of an UPDATE, has no members to split.
        if (!IsWord(b, "SELECT"))
            return EmitSelect(b, e);
        // A query of several members: each TOP limits its own member.
        QVector<QPair<int, int>> members;
        // operators[k - 1] stands between members k - 1 and k.
        QStringList operators;
        int start = b;
        for (int i = b; i < e; ++i) {
            if (IsPunct(i, "(")) {
                i = m_match[i];
                continue;
            }
            if (IsWord(i, "UNION") || IsWord(i, "EXCEPT") || IsWord(i, "INTERSECT")) {
                members.append({start, i});
                QString op = Text(i).toUpper();
                if (IsWord(i + 1, "ALL")) {
                    op += QStringLiteral(" ALL");
                    ++i;
                }
                operators.append(op);
                start = i + 1;
            }
        }
        if (members.isEmpty())
            return EmitSelect(b, e);
        members.append({start, e});
        // The ORDER BY after the last member orders the whole query.
        int orderBy = -1;
        // Groups are jumped over, so the ORDER BY of a subquery stays with the subquery.
        for (int i = members.back().first; i < e; ++i) {
            if (IsPunct(i, "(")) {
                i = m_match[i];
                continue;
            }
            if (IsWord(i, "ORDER") && IsWord(i + 1, "BY"))
                orderBy = i;
        }
        // Without this cut, a last member with a TOP would be wrapped together with the ORDER BY,
        // which would then order that member and not the whole result.
        if (orderBy >= 0)
            members.back().second = orderBy;
        QString out;
        for (int k = 0; k < members.size(); ++k) {
            const auto [mb, me] = members[k];
            // SQLite takes no parentheses around a member of a UNION, so what follows the operator
            // has to be a bare SELECT.
            if (!IsWord(mb, "SELECT"))
                SyntaxError(Near(mb));
            if (k > 0)
                out += QLatin1Char(' ') + operators[k - 1] + QLatin1Char(' ');
            const QString member = EmitSelect(mb, me);
            // SQLite allows a LIMIT only after the last member, where it cuts the whole result. A
            // member with a TOP therefore becomes a subquery: SELECT TOP 2 a FROM t UNION SELECT b
            // FROM u gives SELECT * FROM (SELECT a FROM t LIMIT 2) UNION SELECT b FROM u.
            out += IsWord(mb + 1, "TOP") || (IsWord(mb + 1, "DISTINCT") && IsWord(mb + 2, "TOP"))
                       ? QStringLiteral("SELECT * FROM (") + member + QLatin1Char(')')
                       : member;
        }
        if (orderBy >= 0)
            out += QLatin1Char(' ') + EmitSelect(orderBy, e);
        return out;
    }

    // The query of each expression and the statement behind the list go back to Emit, so a TOP or
    // a UNION in them is handled as anywhere else.
    QString EmitWith(int b, int e)
    {
        QString out = QStringLiteral("WITH");
        int i = b + 1;
        if (IsWord(i, "RECURSIVE")) {
            out += QStringLiteral(" RECURSIVE");
            ++i;
        }
        for (;;) {
            if (!IsName(i))
                SyntaxError(Near(i));
            out += QLatin1Char(' ') + QuoteIdent(m_t[i].s);
            ++i;
            if (IsPunct(i, "(")) {
                // IndexColumns serves for a plain list of names too; i still stands on the opening
                // parenthesis, so the list is stepped over afterwards.
                out += QStringLiteral(" (") + IndexColumns(i, false).join(QStringLiteral(", ")) + QLatin1Char(')');
                i = m_match[i] + 1;
            }
            if (!IsWord(i, "AS") || !IsPunct(i + 1, "("))
                SyntaxError(Near(i));
            const int close = m_match[i + 1];
            out += QStringLiteral(" AS (") + Emit(i + 2, close) + QLatin1Char(')');
            i = close + 1;
            if (!IsPunct(i, ","))
                break;
            out += QLatin1Char(',');
            ++i;
        }
        // The list of expressions must lead to a statement; a WITH that ends here is an error.
        if (i >= e)
            SyntaxError(Near(i));
        return out + QLatin1Char(' ') + Emit(i, e);
    }

    // One SELECT (its TOP as a LIMIT), or any other expression.
    QString EmitSelect(int b, int e)
    {
        QString out;
        // Joins the pieces with single spaces. T.* therefore leaves as "T . *", which SQLite reads
        // the same.
        auto add = [&out](const QString& s) {
            if (!out.isEmpty())
                out += QLatin1Char(' ');
            out += s;
        };
        int i = b;
        // TOP stands in front and LIMIT at the end, so the count waits here until the rest is
        // written. Its marker still gets the earlier number: SELECT TOP (?) a FROM t WHERE b = ?
        // gives SELECT a FROM t WHERE b = ?2 LIMIT ?1.
        QString limit;
        if (IsWord(i, "SELECT")) {
            add(QStringLiteral("SELECT"));
            ++i;
            if (IsWord(i, "DISTINCT") || IsWord(i, "ALL")) {
                add(Text(i).toUpper());
                ++i;
            }
            if (IsWord(i, "TOP")) {
                ++i;
                if (IsPunct(i, "(")) {
                    limit = Emit(i + 1, m_match[i]);
                    i = m_match[i] + 1;
                } else if (i < e && (m_t[i].type == Tok::Num || m_t[i].type == Tok::Param)) {
                    // Without parentheses TOP takes one token, a number or a marker; in TOP 5 a
                    // the a is already the first column.
                    limit = m_t[i].type == Tok::Param ? NextParam() : m_t[i].s;
                    ++i;
                } else {
                    SyntaxError(Near(i));
                }
                // SQLite's LIMIT is a plain count of rows, with no share of the result and no rule
                // for ties.
                if (IsWord(i, "PERCENT"))
                    Unsupported(QStringLiteral("TOP ... PERCENT"));
                if (IsWord(i, "WITH") && IsWord(i + 1, "TIES"))
                    Unsupported(QStringLiteral("TOP ... WITH TIES"));
            }
        }
        const QHash<int, int> wraps = DateOperandsToWrap(i, e);
        while (i < e) {
            const Tok& t = m_t[i];
            // Emitting the operand on its own range does not wrap it a second time, because an
            // operand holds no comparison outside its groups.
            if (const auto w = wraps.constFind(i); w != wraps.constEnd()) {
                // Compared with a date-time: read as one, as SQL Server converts it.
                add(QStringLiteral("tsn_datetime(") + Emit(i, w.value()) + QLatin1Char(')'));
                i = w.value();
                continue;
            }
            // A run is looked for only where one can begin. Right after an operator it would be
            // the rest of a longer expression, and at m_intRunAt the wrapper is being written
            // already, so looking again would recurse without end. LEN(a) * 2 becomes
            // tsn_int(length(rtrim(a)) * 2, 'int').
            if (i != m_intRunAt && (i == b || !IsArithmetic(i - 1))) {
                // Arithmetic of ints is int arithmetic, which overflows beyond 32 bits.
                const int runEnd = IntArithmeticEnd(i, e, true);
                if (runEnd > 0) {
                    // Saved and put back, because groups and arguments inside this run may hold
                    // runs of their own, which move the mark.
                    const int outer = m_intRunAt;
                    m_intRunAt = i;
                    add(QStringLiteral("tsn_int(") + Emit(i, runEnd) + QStringLiteral(", 'int')"));
                    m_intRunAt = outer;
                    i = runEnd;
                    continue;
                }
            }
            if (IsPunct(i, "/") || IsPunct(i, "%")) {
                // The divisor: a division by zero is an error, not NULL.
                const int end = PrimaryEnd(i + 1, e);
                if (end < 0)
                    SyntaxError(t.s);
                add(t.s);
                add(QStringLiteral("tsn_divisor(") + Emit(i + 1, end) + QLatin1Char(')'));
                i = end;
                continue;
            }
            switch (t.type) {
            case Tok::Str:
                add(QuoteString(t.s));
                ++i;
                break;
            case Tok::Num:
                add(t.s);
                ++i;
                break;
            case Tok::Param:
                add(NextParam());
                ++i;
                break;
            case Tok::Var:
                // The one variable that has a counterpart. DECLARE is refused, so no other name
                // could have a value.
                if (t.s.compare(QLatin1String("@@IDENTITY"), Qt::CaseInsensitive) == 0) {
                    add(QStringLiteral("last_insert_rowid()"));
                    ++i;
                    break;
                }
                // This call throws, so control does not run on into the next case.
                Unsupported(QStringLiteral("variables (%1)").arg(t.s));
            case Tok::Punct:
                if (t.s == QLatin1String("(")) {
                    // A group goes back to Emit and not to EmitSelect, since it may hold a query
                    // with a UNION.
                    const int close = m_match[i];
                    add(QLatin1Char('(') + Emit(i + 1, close) + QLatin1Char(')'));
                    i = close + 1;
                } else if (t.s == QLatin1String("+") && i > b && i + 1 < e && IsConcatenation(i)) {
                    // SQLite's "+" would read both texts as numbers: 'a' + 'b' would give 0.
                    add(QStringLiteral("||"));
                    ++i;
                } else if (t.s == QLatin1String("{") || t.s == QLatin1String("}")) {
                    // Braces are read only around a whole {call ...}, which Statement() takes; an
                    // ODBC escape inside an expression ends here.
                    SyntaxError(t.s);
                } else {
                    add(t.s);
                    ++i;
                }
                break;
            case Tok::Word:
            case Tok::QIdent: {
                // SQLite has no lock hints, so the four tokens WITH, "(", NOLOCK and ")" are
                // dropped.
                if (t.type == Tok::Word && IsWord(i, "WITH") && IsPunct(i + 1, "(") && IsWord(i + 2, "NOLOCK") &&
                    IsPunct(i + 3, ")")) {
                    i += 4;
                    break;
                }
                QVector<bool> quoted;
                // Chain() moves i past the name, while Function() needs its first token to write
                // the name again with its quoting.
                const int at = i;
                const QStringList parts = Chain(i, &quoted);
                if (IsPunct(i, "(") && IsWord(i + 1, "SELECT")) {
                    // FROM (SELECT ...), JOIN, IN, EXISTS: no call takes a bare query, so this
                    // is a query of its own, read whole with its TOP and its unions, not split
                    // at its commas as a call's arguments would be.
                    add(EmitName(parts, quoted, ObjectStart(parts)));
                    // i now stands on the parenthesis, which the next round hands to Emit as a
                    // group.
                    break;
                }
                // Keywords before a group, such as IN (1, 2) or AND (...), come this way too:
                // Function() knows no rewrite for them, keeps the word and translates the
                // contents. A single bracketed name is no call, while dbo.[F](a) has two parts and
                // is one.
                if (IsPunct(i, "(") && (parts.size() > 1 || t.type == Tok::Word)) {
                    const int close = m_match[i];
                    add(Function(parts.back(), i + 1, close, at));
                    i = close + 1;
                    break;
                }
                if (IsSysdatabases(parts)) {
                    // Passed on in the statement's usesSysdatabases, which tells the caller that
                    // this temporary table is read.
                    m_usesSysdatabases = true;
                    add(QStringLiteral("temp.tsn_sysdatabases"));
                    break;
                }
                add(EmitName(parts, quoted, ObjectStart(parts)));
                break;
            }
            }
        }
        if (!limit.isEmpty())
            add(QStringLiteral("LIMIT ") + limit);
        return out;
    }

    // A type name with its arguments at [b, e): "VarChar(10)", "decimal(18,2)", "DateTime".
    struct TypeName
    {
        QString name; // upper case
        // The length or precision, -1 when none is written.
        int p = -1;
        // The scale, -1 when none is written; the decimal conversions then take 0.
        int s = -1;
        // Set for a length of MAX. p stays -1 in that case, so max has to be tested before p is
        // read as missing.
        bool max = false;
    };

    // Keeps the last part of a dotted type name. Tokens behind the type and its parentheses are
    // not looked at.
    TypeName ParseType(int b, int e) const
    {
        TypeName type;
        if (b >= e || !IsName(b))
            SyntaxError(Near(b));
        int i = b;
        const QStringList parts = Chain(i);
        type.name = parts.back().toUpper();
        if (IsPunct(i, "(")) {
            const auto args = SplitCommas(i + 1, m_match[i]);
            if (!args.isEmpty()) {
                if (IsWord(args[0].first, "MAX"))
                    type.max = true;
                else
                    type.p = Text(args[0].first).toInt();
            }
            if (args.size() > 1)
                type.s = Text(args[1].first).toInt();
        }
        return type;
    }

    // A uniqueidentifier counts as text, so SqliteType gives its columns the text collation as
    // well.
    static bool IsCharType(const QString& n)
    {
        return n == QLatin1String("VARCHAR") || n == QLatin1String("NVARCHAR") || n == QLatin1String("CHAR") ||
               n == QLatin1String("NCHAR") || n == QLatin1String("TEXT") || n == QLatin1String("NTEXT") ||
               n == QLatin1String("SYSNAME") || n == QLatin1String("UNIQUEIDENTIFIER");
    }
    // Wider than what CastTo accepts: a column may have any of these types, while a conversion
    // goes to DATETIME or DATE only.
    static bool IsDateType(const QString& n)
    {
        return n == QLatin1String("DATETIME") || n == QLatin1String("SMALLDATETIME") ||
               n == QLatin1String("DATETIME2") || n == QLatin1String("DATE") || n == QLatin1String("TIME");
    }
    static bool IsIntType(const QString& n)
    {
        return n == QLatin1String("INT") || n == QLatin1String("INTEGER") || n == QLatin1String("BIGINT") ||
               n == QLatin1String("SMALLINT") || n == QLatin1String("TINYINT") || n == QLatin1String("BIT");
    }
    // The integer types narrower than SQLite's: their range is checked.
    static bool IsNarrowIntType(const QString& n)
    {
        return n == QLatin1String("INT") || n == QLatin1String("INTEGER") || n == QLatin1String("SMALLINT") ||
               n == QLatin1String("TINYINT");
    }
    static bool IsRealType(const QString& n) { return n == QLatin1String("FLOAT") || n == QLatin1String("REAL"); }
    // The money types have a fixed scale of 4 and are written without one, so callers that need
    // the scale test for MONEY at the end of the name.
    static bool IsDecimalType(const QString& n)
    {
        return n == QLatin1String("DECIMAL") || n == QLatin1String("NUMERIC") || n == QLatin1String("MONEY") ||
               n == QLatin1String("SMALLMONEY");
    }

    // CAST(expr AS type) and CONVERT(type, expr, style); scale is the decimal scale of expr
    // (-1 when it has none), which a conversion to text keeps; dateValue: expr is a date-time
    // already (a column, GETDATE()), which no session's date order reads again.
    QString CastTo(const QString& expr, const TypeName& type, const QString& style, int scale = -1,
                   bool dateValue = false)
    {
        // style is SQL text already, the word NULL when the call gave none. The collation is
        // written out because a function's result in SQLite does not take over that of a column
        // passed to it.
        if (IsCharType(type.name)) {
            // CAST and CONVERT without a length give 30 characters.
            const int length = type.max ? 0 : (type.p > 0 ? type.p : 30);
            return QStringLiteral("(tsn_convert(%1, %2, %3, %4) COLLATE TSN_NOCASE)")
                .arg(expr, style, QString::number(length), QString::number(scale));
        }
        if (type.name == QLatin1String("DATETIME")) {
            if (dateValue)
                return QStringLiteral("(tsn_datevalue(%1) COLLATE TSN_DATETIME)").arg(expr);
            return QStringLiteral("(tsn_datetime(%1, %2) COLLATE TSN_DATETIME)").arg(expr, style);
        }
        if (type.name == QLatin1String("DATE"))
            return QStringLiteral("(tsn_date(%1, %2) COLLATE TSN_DATETIME)").arg(expr, style);
        if (IsIntType(type.name)) {
            if (IsNarrowIntType(type.name))
                return QStringLiteral("tsn_int(%1, '%2')").arg(expr, type.name.toLower());
            // The two types left, BIGINT and BIT, take SQLite's plain 64-bit cast.
            return QStringLiteral("CAST(%1 AS INTEGER)").arg(expr);
        }
        if (IsRealType(type.name))
            return QStringLiteral("CAST(%1 AS REAL)").arg(expr);
        if (IsDecimalType(type.name)) {
            // DECIMAL without a scale has no decimal places, so CAST(x AS DECIMAL(9)) asks
            // tsn_decimal for 0 of them.
            int decimals = type.s >= 0 ? type.s : 0;
            if (type.name.endsWith(QLatin1String("MONEY")))
                decimals = 4;
            return QStringLiteral("tsn_decimal(%1, %2)").arg(expr, QString::number(decimals));
        }
        // time, datetime2, smalldatetime and the rest would come back in another form than
        // SQL Server's: refused rather than answered wrongly.
        Unsupported(QStringLiteral("conversion to %1").arg(type.name.toLower()));
    }

    // CAST(CONVERT(VARCHAR(n), x, S) AS DATETIME) or CONVERT(DATETIME, CONVERT(VARCHAR(n), x, S)
    // [, outer]) for S 111 (n of 10 or more) or 112 (n of 8 or more), at [b, e) the inner
    // CONVERT: midnight of x's day, the key that the traffic statements group and order by.
    // The general form writes and parses every row's date as text; tsn_dayof reads the stored
    // form directly and answers NULL for every other value, which the general form then takes
    // (coalesce stops at the first value that is not NULL), so the results stay the same.
    // Empty when [b, e) is not such a CONVERT.
    QString DayOfDateTime(int b, int e, const QString& outerStyle = QStringLiteral("NULL"))
    {
        // The CONVERT has to fill the whole range: its closing parenthesis must be the last token,
        // so CONVERT(...) + 'x' is not taken for a day.
        if (e - b < 4 || !IsWord(b, "CONVERT") || !IsPunct(b + 1, "(") || m_match[b + 1] != e - 1)
            return {};
        const auto inner = SplitCommas(b + 2, e - 1);
        // The style must be a single token, because the choice below depends on its value while
        // the statement is being translated.
        if (inner.size() != 3 || inner[2].second - inner[2].first != 1)
            return {};
        const QString style = Text(inner[2].first);
        // yyyy/mm/dd needs 10 characters and yyyymmdd 8. A shorter VARCHAR would cut the date, and
        // the result would no longer be the day of x.
        const int shortest = style == QLatin1String("111") ? 10 : style == QLatin1String("112") ? 8 : -1;
        if (shortest < 0)
            return {};
        const TypeName text = ParseType(inner[0].first, inner[0].second);
        // MAX cuts nothing and a missing length means 30 characters, so both are long enough.
        if (!IsCharType(text.name) || (!text.max && text.p > 0 && text.p < shortest))
            return {};
        // The tests for an empty return stand before this line, because Emit numbers parameters:
        // giving up afterwards would make the caller emit x again under new numbers. The text of x
        // then appears twice in the result, which numbered markers allow.
        const QString x = Emit(inner[1].first, inner[1].second);
        const QString general =
            CastTo(CastTo(x, text, style, ItemScale(inner[1].first, inner[1].second, m_sources)),
                   TypeName{QStringLiteral("DATETIME")}, outerStyle);
        return QStringLiteral("(coalesce(tsn_dayof(%1, %2, %3), %4) COLLATE TSN_DATETIME)").arg(x, style, outerStyle, general);
    }

    // An operand of DATEPART and the like: read as a date-time unless it is one.
    QString DateOperand(int b, int e)
    {
        const QString expr = Emit(b, e);
        return KindOf(b, e) == Kind::Date ? expr : QStringLiteral("tsn_datetime(%1)").arg(expr);
    }

    // The part goes over as a string in lower case: DATEPART(yy, d) passes 'yy', YEAR(d) passes
    // 'year'.
    QString DatePart(const QString& part, const QString& expr)
    {
        return QStringLiteral("CAST(tsn_datepart(%1, %2) AS INTEGER)").arg(QuoteString(part.toLower()), expr);
    }

    // Emits from left to right, so the markers among the arguments are numbered in their source
    // order.
    QString EmitArgs(int b, int e)
    {
        QStringList args;
        for (const auto& a : SplitCommas(b, e))
            args.append(Emit(a.first, a.second));
        return args.join(QStringLiteral(", "));
    }

    // A function call name(args) with the arguments at [b, e); nameAt is the first token of the name.
    QString Function(const QString& name, int b, int e, int nameAt)
    {
        // Calls that T-SQL and SQLite name, order or define differently are rewritten here; the
        // rest keep their name and have their arguments translated.
        const QString upper = name.toUpper();
        const auto args = SplitCommas(b, e);
        // Translates argument k when asked. Each request emits it anew and counts its markers
        // again, so a rewrite asks for an argument once and repeats the resulting text where it
        // needs it twice.
        auto arg = [&](int k) {
            if (k >= args.size())
                SyntaxError(name);
            return Emit(args[k].first, args[k].second);
        };
        if (upper == QLatin1String("CAST")) {
            const int as = FindWord(b, e, "AS");
            if (as < 0 || as == b)
                SyntaxError(name);
            const TypeName type = ParseType(as + 1, e);
            if (type.name == QLatin1String("DATETIME")) {
                // Tried before the value is emitted; an empty answer has numbered no parameter, so
                // the general way below starts clean.
                const QString day = DayOfDateTime(b, as);
                if (!day.isEmpty())
                    return day;
            }
            const QString expr = Emit(b, as);
            // Scale and kind are read from the source tokens, because the emitted text no longer
            // shows which column or literal it came from.
            return CastTo(expr, type, QStringLiteral("NULL"), ItemScale(b, as, m_sources), KindOf(b, as) == Kind::Date);
        }
        if (upper == QLatin1String("CONVERT")) {
            if (args.size() < 2 || args.size() > 3)
                SyntaxError(name);
            const TypeName type = ParseType(args[0].first, args[0].second);
            const QString style = args.size() > 2 ? arg(2) : QStringLiteral("NULL");
            if (type.name == QLatin1String("DATETIME")) {
                const QString day = DayOfDateTime(args[1].first, args[1].second, style);
                if (!day.isEmpty())
                    return day;
            }
            return CastTo(arg(1), type, style, ItemScale(args[1].first, args[1].second, m_sources),
                          KindOf(args[1].first, args[1].second) == Kind::Date);
        }
        if (upper == QLatin1String("DATEPART")) {
            if (args.size() != 2)
                SyntaxError(name);
            return DatePart(Text(args[0].first), DateOperand(args[1].first, args[1].second));
        }
        // YEAR(d) is DATEPART(year, d), so the function's own name serves as the part.
        if ((upper == QLatin1String("YEAR") || upper == QLatin1String("MONTH") || upper == QLatin1String("DAY")) &&
            !args.isEmpty())
            return DatePart(upper, DateOperand(args[0].first, args[0].second));
        // SQLite has an ISNULL too, but as an operator that tests for NULL, so the name cannot be
        // kept.
        if (upper == QLatin1String("ISNULL"))
            return QStringLiteral("ifnull(%1, %2)").arg(arg(0), arg(1));
        // LEN leaves trailing blanks out of its count: LEN('ab ') is 2, where length alone would
        // give 3.
        if (upper == QLatin1String("LEN"))
            return QStringLiteral("length(rtrim(%1))").arg(arg(0));
        if (upper == QLatin1String("SUBSTRING"))
            return QStringLiteral("substr(%1)").arg(EmitArgs(b, e));
        if (upper == QLatin1String("LEFT"))
            return QStringLiteral("substr(%1, 1, %2)").arg(arg(0), arg(1));
        // A negative start counts from the end: RIGHT('abcd', 2) becomes substr('abcd', -(2)),
        // which is 'cd'. The CASE is needed for a length of 0, for which substr would return the
        // whole text.
        if (upper == QLatin1String("RIGHT"))
            return QStringLiteral("(CASE WHEN (%2) > 0 THEN substr(%1, -(%2)) ELSE '' END)").arg(arg(0), arg(1));
        if (upper == QLatin1String("GETDATE"))
            return QStringLiteral("(tsn_getdate() COLLATE TSN_DATETIME)");
        // Read from the same place as @@IDENTITY: the last row id generated on this connection.
        if (upper == QLatin1String("SCOPE_IDENTITY"))
            return QStringLiteral("last_insert_rowid()");
        if (const SchemaFunction* f = FindSchemaFunction(name)) {
            if (args.size() != f->args)
                throw SqlError(QStringLiteral("An insufficient number of arguments were supplied for the procedure or "
                                              "function %1.").arg(name),
                               QStringLiteral("42000"), 313);
            // One pass over the body: an argument's own text (a literal holding "%2") is never
            // read as a place of the body.
            const QString body = QString::fromLatin1(f->body);
            QString out;
            for (qsizetype k = 0; k < body.size(); ++k) {
                if (body[k] == QLatin1Char('%') && k + 1 < body.size() && body[k + 1].isDigit()) {
                    out += arg(body[k + 1].digitValue() - 1);
                    ++k;
                } else {
                    out += body[k];
                }
            }
            return out;
        }
        // Any other function keeps its name.
        int i = nameAt;
        QVector<bool> quoted;
        // The name is read again from its tokens, to keep its quoting and leave out the owner:
        // dbo.UPPER(x) becomes UPPER(x).
        const QStringList parts = Chain(i, &quoted);
        return EmitName(parts, quoted, ObjectStart(parts)) + QLatin1Char('(') + EmitArgs(b, e) + QLatin1Char(')');
    }

    // ---- int arithmetic and division --------------------------------------------------

    bool IsArithmetic(int k) const
    {
        return IsPunct(k, "+") || IsPunct(k, "-") || IsPunct(k, "*") || IsPunct(k, "/") || IsPunct(k, "%");
    }

    // The end of the operand that starts at k and that an arithmetic operator binds: a signed
    // operand, a literal, a parameter or variable, a name or call, a group, a CASE; -1 when
    // none starts there.
    int PrimaryEnd(int k, int e) const
    {
        if (k >= e)
            return -1;
        // A sign binds to the operand behind it, so -(a) ends after the parenthesis.
        if (IsPunct(k, "-") || IsPunct(k, "+"))
            return PrimaryEnd(k + 1, e);
        if (IsPunct(k, "("))
            return m_match[k] + 1;
        if (IsWord(k, "CASE")) {
            // Inner CASEs are counted, so that their END does not close the outer one: in CASE
            // WHEN a THEN CASE WHEN b THEN 1 END END the second END is the end of the operand.
            int depth = 0;
            for (int i = k; i < e; ++i) {
                if (IsPunct(i, "(")) {
                    i = m_match[i];
                    continue;
                }
                if (IsWord(i, "CASE"))
                    ++depth;
                else if (IsWord(i, "END") && --depth == 0)
                    return i + 1;
            }
            return -1;
        }
        const Tok::Type type = m_t[k].type;
        if (type == Tok::Num || type == Tok::Str || type == Tok::Param || type == Tok::Var)
            return k + 1;
        if (!IsName(k))
            return -1;
        int i = k;
        // A group directly behind the name is the argument list of a call and belongs to the
        // operand.
        Chain(i);
        return IsPunct(i, "(") ? m_match[i] + 1 : i;
    }

    // Whether the operand [b, pe) is an int: a literal within int's range, COUNT, LEN, the
    // parts of a date, a cast to int, or a group of int arithmetic.
    bool IsIntOperand(int b, int pe) const
    {
        // 2147483647 is the largest int. SQL Server reads a larger literal as a decimal, and one
        // with a dot fails the conversion to a whole number, so neither counts: 3000000000 + 1 is
        // not wrapped.
        if (pe == b + 1 && m_t[b].type == Tok::Num) {
            bool ok = false;
            const qint64 n = m_t[b].s.toLongLong(&ok);
            return ok && n <= 2147483647;
        }
        // A group is an int when int operands make up all of it; no operator is needed, so
        // (COUNT(*)) counts too. A subquery does not, as its type is not worked out.
        if (IsPunct(b, "(") && m_match[b] == pe - 1)
            return !IsWord(b + 1, "SELECT") && IntArithmeticEnd(b + 1, pe - 1, false) == pe - 1;
        if (!IsName(b))
            return false;
        int k = b;
        const QStringList parts = Chain(k);
        // A bare column ends here as not an int, since the collected column kinds tell numbers
        // from texts and dates but not int from bigint or decimal.
        if (!IsPunct(k, "(") || m_match[k] != pe - 1)
            return false;
        const QString f = parts.back().toUpper();
        static const char* const intFunctions[] = {"COUNT", "LEN", "DATEPART", "YEAR", "MONTH", "DAY", "CHARINDEX"};
        for (const char* x : intFunctions) {
            if (f == QLatin1String(x))
                return true;
        }
        if (f == QLatin1String("CAST")) {
            const int as = FindWord(k + 1, pe - 1, "AS");
            // A cast to BIGINT is not accepted, so arithmetic with it is not held to 32 bits.
            return as > 0 && IsName(as + 1) && IsNarrowIntType(ParseType(as + 1, pe - 1).name);
        }
        if (f == QLatin1String("CONVERT")) {
            const auto args = SplitCommas(k + 1, pe - 1);
            return !args.isEmpty() && IsName(args[0].first) &&
                   IsNarrowIntType(ParseType(args[0].first, args[0].second).name);
        }
        return false;
    }

    // The end of int operands from b joined by arithmetic operators that make up the whole
    // arithmetic there (with at least one operator when asked); -1 when they do not.
    int IntArithmeticEnd(int b, int e, bool needOperator) const
    {
        int operators = 0;
        int k = b;
        for (;;) {
            const int pe = PrimaryEnd(k, e);
            // One operand that is not known to be an int fails the whole run, because mixed
            // arithmetic takes the wider type. An operand with a sign fails it too, so 1 + -2
            // stays without a wrapper.
            if (pe < 0 || IsPunct(k, "-") || IsPunct(k, "+") || !IsIntOperand(k, pe))
                return -1;
            k = pe;
            if (k < e && IsArithmetic(k)) {
                ++operators;
                ++k;
                continue;
            }
            break;
        }
        // A run to be wrapped needs an operator, since a lone COUNT(*) has nothing to overflow;
        // the content of a group does not.
        return operators > 0 || !needOperator ? k : -1;
    }

    // ---- the types of a statement's operands ---------------------------------------------

    enum class Kind
    {
        // A parameter, a compound expression or a column without one clear kind. Compared with a
        // date-time, such an operand is converted.
        Unknown,
        Text,
        Number,
        Date,
    };

    // The columns of every table the statement names, by kind (a name that two tables give
    // different kinds stays unknown).
    void CollectColumns(int b, int e)
    {
        // Asks for the shape of every distinct name in the statement, because at this point it is
        // not known which names are tables; one that is no table is passed over.
        m_columnKinds.clear();
        QSet<QString> seen;
        for (int i = b; i < e; ++i) {
            if (!IsName(i))
                continue;
            const QString name = m_t[i].s.toUpper();
            if (seen.contains(name))
                continue;
            seen.insert(name);
            TableShape shape;
            if (!m_tables.Describe(m_t[i].s, shape))
                continue;
            const auto note = [this](const QSet<QString>& columns, Kind kind) {
                for (const QString& c : columns) {
                    // A name once set to Unknown stays so, because a third table's kind differs
                    // from Unknown as well. KindOf looks names up in upper case, so the shapes
                    // have to give them that way.
                    const auto it = m_columnKinds.constFind(c);
                    m_columnKinds.insert(c, it == m_columnKinds.constEnd() || it.value() == kind ? kind : Kind::Unknown);
                }
            };
            note(shape.dateTimeColumns, Kind::Date);
            note(shape.textColumns, Kind::Text);
            note(shape.numberColumns, Kind::Number);
        }
    }

    Kind KindOfType(const TypeName& t) const
    {
        if (IsCharType(t.name))
            return Kind::Text;
        if (IsDateType(t.name))
            return Kind::Date;
        if (IsIntType(t.name) || IsRealType(t.name) || IsDecimalType(t.name))
            return Kind::Number;
        return Kind::Unknown;
    }

    // The kind of the operand [b, e): a literal, a column, a parameter, a call.
    Kind KindOf(int b, int e) const
    {
        // Takes off parentheses that enclose the whole range. The test of the partner keeps (a) +
        // (b) as it is, where the first group ends before the range does.
        while (b < e && IsPunct(b, "(") && m_match[b] == e - 1) {
            ++b;
            --e;
        }
        if (b >= e)
            return Kind::Unknown;
        if (e == b + 1 && m_t[b].type == Tok::Str)
            return Kind::Text;
        if (e == b + 1 && m_t[b].type == Tok::Num)
            return Kind::Number;
        if (!IsName(b))
            return Kind::Unknown;
        int k = b;
        const QStringList parts = Chain(k);
        // The name fills the range, so it is looked up as a column by its last part; T1.COL and
        // COL share one entry.
        if (k == e)
            return m_columnKinds.value(parts.back().toUpper(), Kind::Unknown);
        // Anything beyond a single call, such as a + 1, is not analysed.
        if (!IsPunct(k, "(") || m_match[k] != e - 1)
            return Kind::Unknown;
        const QString f = parts.back().toUpper();
        const int open = k;
        const int close = e - 1;
        static const char* const textFunctions[] = {"LEFT",  "RIGHT",  "SUBSTRING", "LTRIM",     "RTRIM",   "UPPER",
                                                    "LOWER", "REPLACE", "STR",      "CHAR",      "NCHAR",   "SPACE",
                                                    "REPLICATE", "QUOTENAME", "DATENAME", "STUFF", "REVERSE"};
        static const char* const numberFunctions[] = {"LEN",   "COUNT",  "SUM",   "DATEPART", "YEAR",  "MONTH", "DAY",
                                                      "CHARINDEX", "ABS", "ROUND", "FLOOR", "CEILING", "AVG", "DATEDIFF"};
        for (const char* x : textFunctions)
            if (f == QLatin1String(x))
                return Kind::Text;
        for (const char* x : numberFunctions)
            if (f == QLatin1String(x))
                return Kind::Number;
        if (f == QLatin1String("GETDATE"))
            return Kind::Date;
        if (f == QLatin1String("CAST")) {
            const int as = FindWord(open + 1, close, "AS");
            return as < 0 ? Kind::Unknown : KindOfType(ParseType(as + 1, close));
        }
        const auto args = SplitCommas(open + 1, close);
        if (f == QLatin1String("CONVERT") && !args.isEmpty())
            return KindOfType(ParseType(args[0].first, args[0].second));
        // These take the kind of their first argument, so MAX of a date-time column is still a
        // date-time.
        if ((f == QLatin1String("ISNULL") || f == QLatin1String("COALESCE") || f == QLatin1String("MAX") ||
             f == QLatin1String("MIN")) && !args.isEmpty())
            return KindOf(args[0].first, args[0].second);
        return Kind::Unknown;
    }

    // Where the operand that ends just before i begins (it runs back over calls and groups).
    int OperandStartBefore(int i, int b) const
    {
        // Walks back to the nearest token that ends an operand, at most to b, and jumps over
        // groups from their end. In WHERE a + F(b) = ? the operand to the left of "=" is a + F(b).
        int k = i - 1;
        while (k >= b) {
            if (IsPunct(k, ")")) {
                k = m_match[k] - 1;
                continue;
            }
            if (IsOperandEnd(k))
                break;
            --k;
        }
        return k + 1;
    }

    // Where the operand that begins at i ends.
    int OperandEndFrom(int i, int e) const
    {
        // The first token is not tested, so that an operand may begin with a word of the stop
        // list, as LEFT(x, 10) does.
        int k = i;
        while (k < e) {
            if (IsPunct(k, "(")) {
                k = m_match[k] + 1;
                continue;
            }
            if (k > i && IsOperandEnd(k))
                break;
            ++k;
        }
        return k;
    }

    bool IsComparison(int k) const
    {
        static const char* const ops[] = {"=", "<", ">", "<=", ">=", "<>", "!=", "!<", "!>"};
        if (k < 0 || k >= m_t.size() || m_t[k].type != Tok::Punct)
            return false;
        for (const char* op : ops)
            if (m_t[k].s == QLatin1String(op))
                return true;
        return false;
    }

    // A token that no operand of a comparison reaches over.
    bool IsOperandEnd(int k) const
    {
        if (IsComparison(k) || IsPunct(k, ",") || IsPunct(k, ";"))
            return true;
        // Only plain words can stop an operand; a bracketed column such as [Order] is part of it.
        if (k < 0 || k >= m_t.size() || m_t[k].type != Tok::Word)
            return false;
        static const char* const words[] = {"AND",    "OR",     "NOT",   "WHERE", "ON",    "HAVING", "WHEN",  "THEN",
                                            "ELSE",   "END",    "CASE",  "SELECT", "SET",  "BY",     "FROM",  "JOIN",
                                            "BETWEEN", "IN",    "LIKE",  "IS",    "EXISTS", "ORDER", "GROUP", "UNION",
                                            "EXCEPT", "INTERSECT", "ESCAPE", "ASC", "DESC", "AS",    "INNER", "LEFT",
                                            "RIGHT",  "FULL",   "CROSS", "OUTER", "DISTINCT", "TOP",  "INTO", "VALUES",
                                            "COLLATE"};
        for (const char* w : words)
            if (m_t[k].s.compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }

    // The operands of [b, e) (outside its groups) that a comparison sets against a date-time
    // while they are no date-time themselves: start -> end.
    QHash<int, int> DateOperandsToWrap(int b, int e) const
    {
        QHash<int, int> wraps;
        // Without a table whose columns are known, no comparison of the statement is looked at.
        if (m_columnKinds.isEmpty())
            return wraps;
        const auto pair = [&](int ls, int le, int rs, int re) {
            if (ls >= le || rs >= re)
                return;
            // One side has to be a date-time and the other not: with a date-time column d, d >= ?
            // becomes d >= tsn_datetime(?1). Two date-times, or two other values, are left as they
            // are.
            const bool leftDate = KindOf(ls, le) == Kind::Date;
            const bool rightDate = KindOf(rs, re) == Kind::Date;
            if (leftDate && !rightDate)
                wraps.insert(rs, re);
            else if (rightDate && !leftDate)
                wraps.insert(ls, le);
        };
        for (int k = b; k < e; ++k) {
            if (IsPunct(k, "(")) {
                k = m_match[k];
                continue;
            }
            if (IsComparison(k)) {
                pair(OperandStartBefore(k, b), k, k + 1, OperandEndFrom(k + 1, e));
            } else if (IsWord(k, "BETWEEN")) {
                // In d NOT BETWEEN a AND b the left operand ends before the NOT.
                const int left = IsWord(k - 1, "NOT") ? k - 1 : k;
                const int ls = OperandStartBefore(left, b);
                const int firstEnd = OperandEndFrom(k + 1, e);
                // OperandEndFrom stops at AND, which here parts the two bounds; without it there
                // is no second bound to look for.
                if (!IsWord(firstEnd, "AND"))
                    continue;
                const int secondEnd = OperandEndFrom(firstEnd + 1, e);
                // The left operand is set against each bound in turn, so either bound may be
                // converted alone. If it is the left one that needs converting, the second insert
                // merely repeats the first.
                pair(ls, left, k + 1, firstEnd);
                pair(ls, left, firstEnd + 1, secondEnd);
            } else if (IsWord(k, "IN") && IsPunct(k + 1, "(") && !IsWord(k + 2, "SELECT")) {
                const int left = IsWord(k - 1, "NOT") ? k - 1 : k;
                const int ls = OperandStartBefore(left, b);
                for (const auto& item : SplitCommas(k + 2, m_match[k + 1])) {
                    if (KindOf(ls, left) == Kind::Date && KindOf(item.first, item.second) != Kind::Date)
                        wraps.insert(item.first, item.second);
                }
            }
        }
        return wraps;
    }

    // Whether the "+" at i joins texts (SQL Server's concatenation) rather than numbers.
    bool IsConcatenation(int i) const
    {
        // The operands next to the sign: a literal, a column, a call or a group.
        int ls = i - 1;
        if (IsPunct(ls, ")"))
            ls = m_match[ls];
        // A dotted name or a call begins further left than the token before the sign, so its start
        // is looked for backwards.
        if (IsPunct(ls - 1, ".") || (ls > 0 && IsName(ls - 1) && IsPunct(ls, "(")))
            ls = OperandStartBefore(i, 0);
        int re = i + 2;
        if (IsPunct(i + 1, "("))
            re = m_match[i + 1] + 1;
        else if (IsName(i + 1)) {
            int k = i + 1;
            Chain(k);
            re = IsPunct(k, "(") ? m_match[k] + 1 : k;
        }
        const Kind left = KindOf(ls, i);
        const Kind right = KindOf(i + 1, re);
        if (m_t[i - 1].type == Tok::Str || m_t[i + 1].type == Tok::Str)
            return true;
        const auto numeric = [](Kind k) { return k == Kind::Number || k == Kind::Date; };
        // One side known as text is enough unless the other is known as a number or a date. Two
        // unknown sides, such as ? + ?, stay an addition.
        return (left == Kind::Text || right == Kind::Text) && !numeric(left) && !numeric(right);
    }

    // ---- decimal scales of a query's result columns ------------------------------------

    struct Source
    {
        QString name;  // table or view, upper case
        QString alias; // upper case, empty when none
    };

    // Words that may follow a table in FROM and so are not its alias. The caller tests plain words
    // only, so a bracketed alias may have such a name.
    static bool IsClauseWord(const QString& w)
    {
        static const char* const words[] = {"FROM", "WHERE", "GROUP", "ORDER", "HAVING", "UNION", "INTO",
                                            "INNER", "LEFT", "RIGHT", "FULL", "OUTER", "CROSS", "JOIN", "ON",
                                            "LIMIT", "EXCEPT", "INTERSECT", "AS", "WITH"};
        for (const char* x : words) {
            if (w.compare(QLatin1String(x), Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }

    // The tables and views named in the FROM clause of the query [b, e).
    QVector<Source> Sources(int b, int e) const
    {
        QVector<Source> sources;
        const int from = FindWord(b, e, "FROM");
        if (from < 0)
            return sources;
        // True where a table name may stand: at the start, after a comma and after JOIN. The names
        // of an ON condition are thus not taken for tables.
        bool expectName = true;
        for (int i = from + 1; i < e; ++i) {
            if (IsPunct(i, "(")) {
                i = m_match[i];
                // A derived table gives no source, so no scale is found through it.
                expectName = false;
                continue;
            }
            // The sources end here, at a UNION too: the scales of a result are read from its first
            // member.
            if (IsWord(i, "WHERE") || IsWord(i, "GROUP") || IsWord(i, "ORDER") || IsWord(i, "HAVING") ||
                IsWord(i, "UNION"))
                break;
            if (IsPunct(i, ",") || IsWord(i, "JOIN")) {
                expectName = true;
                continue;
            }
            if (expectName && IsName(i)) {
                int k = i;
                const QStringList parts = Chain(k);
                Source src;
                src.name = parts.back().toUpper();
                if (IsWord(k, "AS"))
                    ++k;
                if (IsName(k) && !(m_t[k].type == Tok::Word && IsClauseWord(m_t[k].s))) {
                    src.alias = m_t[k].s.toUpper();
                    ++k;
                }
                sources.append(src);
                // The loop's ++i then lands on k, the first token behind the table and its alias.
                i = k - 1;
                expectName = false;
            }
        }
        return sources;
    }

    int ColumnScale(const QStringList& parts, const QVector<Source>& sources) const
    {
        // A qualifier is matched against aliases and table names, and the first source that fits
        // gives the answer. Without a qualifier, the first source that knows a scale for the
        // column decides. -1 means that none is known.
        const QString column = parts.back();
        if (parts.size() >= 2) {
            const QString qualifier = parts[parts.size() - 2].toUpper();
            for (const Source& s : sources) {
                if (s.alias == qualifier || s.name == qualifier)
                    return m_tables.ViewColumnScale(s.name, column);
            }
            return -1;
        }
        for (const Source& s : sources) {
            const int scale = m_tables.ViewColumnScale(s.name, column);
            if (scale >= 0)
                return scale;
        }
        return -1;
    }

    // Works out the decimal places of one expression from its tokens: a literal, a column, a cast,
    // or a function that hands on the scale of its first argument. Arithmetic and everything else
    // gives -1, for no known scale.
    int ItemScale(int b, int e, const QVector<Source>& sources) const
    {
        while (b < e && IsPunct(b, "(") && m_match[b] == e - 1) {
            ++b;
            --e;
        }
        // A literal such as 1.50 is a decimal of as many places as it writes.
        if (e == b + 1 && m_t[b].type == Tok::Num && !m_t[b].s.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
            // For 1.50 the length is 4 and the dot is at 1, so the scale is 4 - 1 - 1 = 2. A
            // literal without a dot has none.
            const qsizetype dot = m_t[b].s.indexOf(QLatin1Char('.'));
            return dot < 0 ? -1 : int(m_t[b].s.size() - dot - 1);
        }
        if (b >= e || !IsName(b))
            return -1;
        int k = b;
        const QStringList parts = Chain(k);
        if (k == e)
            return ColumnScale(parts, sources);
        if (!IsPunct(k, "(") || m_match[k] != e - 1)
            return -1;
        const QString name = parts.back().toUpper();
        const int open = k;
        const int close = e - 1;
        const auto args = SplitCommas(open + 1, close);
        if (name == QLatin1String("CAST")) {
            const int as = FindWord(open + 1, close, "AS");
            if (as < 0)
                return -1;
            const TypeName t = ParseType(as + 1, close);
            return IsDecimalType(t.name) ? (t.name.endsWith(QLatin1String("MONEY")) ? 4 : std::max(t.s, 0)) : -1;
        }
        if (name == QLatin1String("CONVERT") && !args.isEmpty()) {
            const TypeName t = ParseType(args[0].first, args[0].second);
            return IsDecimalType(t.name) ? (t.name.endsWith(QLatin1String("MONEY")) ? 4 : std::max(t.s, 0)) : -1;
        }
        if ((name == QLatin1String("ISNULL") || name == QLatin1String("COALESCE")) && !args.isEmpty())
            return ItemScale(args[0].first, args[0].second, sources);
        // These keep the scale of their argument. AVG is not among them, as SQL Server widens its
        // scale to at least 6.
        if ((name == QLatin1String("MAX") || name == QLatin1String("MIN") || name == QLatin1String("SUM")) &&
            args.size() == 1)
            return ItemScale(args[0].first, args[0].second, sources);
        return -1;
    }

    // The select list of the query [b, e): each item's scale and output name.
    void SelectScales(int b, int e, QVector<int>& scales, QStringList& names) const
    {
        // Adds one entry for each select item, -1 or an empty name where there is none, so that
        // the two lists stay in step.
        int i = b;
        if (!IsWord(i, "SELECT"))
            return;
        ++i;
        if (IsWord(i, "DISTINCT") || IsWord(i, "ALL"))
            ++i;
        if (IsWord(i, "TOP")) {
            ++i;
            i = IsPunct(i, "(") ? m_match[i] + 1 : i + 1;
        }
        int end = i;
        while (end < e && !IsWord(end, "FROM") && !IsWord(end, "INTO") && !IsWord(end, "WHERE") &&
               !IsWord(end, "GROUP") && !IsWord(end, "ORDER") && !IsWord(end, "UNION")) {
            if (IsPunct(end, "("))
                end = m_match[end];
            ++end;
        }
        const QVector<Source> sources = Sources(b, e);
        for (const auto& item : SplitCommas(i, end)) {
            int ib = item.first;
            int ie = item.second;
            QString name;
            if (ie - ib >= 3 && IsWord(ie - 2, "AS") && IsName(ie - 1)) {
                name = m_t[ie - 1].s;
                ie -= 2;
            } else if (ie - ib >= 2 && IsName(ie - 1) && !IsPunct(ie - 2, ".") && m_t[ie - 2].type != Tok::Word) {
                // An alias without AS: in SUM(a) total the token before the name is a parenthesis.
                // In T1.COL it is a dot, so COL is the column itself.
                name = m_t[ie - 1].s;
                ie -= 1;
            } else if (IsName(ie - 1)) {
                // A column without an alias takes the last part of its own name.
                name = m_t[ie - 1].s;
            }
            scales.append(ItemScale(ib, ie, sources));
            names.append(name);
        }
    }

    // Translates the tokens [b, e) by their first word. The kinds of the columns and the sources
    // are set before the branches, since Emit and the functions it calls read them from the
    // members.
    void Statement(int b, int e, TranslatedBatch& batch)
    {
        TranslatedStatement st;
        st.kind = TranslatedStatement::Kind::Sqlite;
        m_usesSysdatabases = false;
        CollectColumns(b, e);
        m_sources = Sources(b, e);
        if (IsWord(b, "SELECT") || IsPunct(b, "(")) {
            st.sql = Emit(b, e).toUtf8();
            QStringList names;
            SelectScales(b, e, st.columnScales, names);
        } else if (IsWord(b, "INSERT")) {
            st.sql = Insert(b, e).toUtf8();
        } else if (IsWord(b, "UPDATE")) {
            st.sql = Update(b, e).toUtf8();
        } else if (IsWord(b, "DELETE")) {
            int i = b + 1;
            if (IsWord(i, "FROM"))
                ++i;
            // T-SQL lets FROM be left out and SQLite does not, so it is written in either case.
            st.sql = (QStringLiteral("DELETE FROM ") + Emit(i, e)).toUtf8();
        } else if (IsWord(b, "CREATE")) {
            Create(b, e, st, batch);
        } else if (IsWord(b, "DROP")) {
            Drop(b, e, st);
        } else if (IsWord(b, "EXEC") || IsWord(b, "EXECUTE")) {
            int i = b + 1;
            // In EXEC @rc = p the variable and the sign are skipped; the return code is not handed
            // on.
            if (i < e && m_t[i].type == Tok::Var && IsPunct(i + 1, "="))
                i += 2;
            Call(i, e, st);
        } else if (IsPunct(b, "{")) {
            // {call name(args)}
            if (!IsPunct(e - 1, "}") || !IsWord(b + 1, "CALL"))
                SyntaxError(QStringLiteral("{"));
            // Past the brace and CALL. The form {? = call p} has been refused above, because its
            // second token is not CALL.
            int i = b + 2;
            const int nameEnd = [&] {
                int k = i;
                Chain(k);
                return k;
            }();
            // With parentheses the arguments are what they enclose; without them, as in {call p},
            // the rest up to the closing brace is read like the list of an EXEC.
            if (IsPunct(nameEnd, "(")) {
                int k = i;
                st.name = ParseObjectName(k);
                CallArgs(nameEnd + 1, m_match[nameEnd], st);
                st.kind = TranslatedStatement::Kind::Procedure;
            } else {
                Call(i, e - 1, st);
            }
        } else if (IsWord(b, "SET")) {
            // Set before the call, because SetOption replaces the kind when it finds a session
            // option.
            st.kind = TranslatedStatement::Kind::NoOp;
            SetOption(b, e, st);
        } else if (IsWord(b, "PRINT")) {
            st.kind = TranslatedStatement::Kind::NoOp;
        } else if (IsWord(b, "BEGIN") && (IsWord(b + 1, "TRAN") || IsWord(b + 1, "TRANSACTION") || b + 1 == e)) {
            // A transaction's name after TRAN is left out, as SQLite's transactions have none.
            st.sql = "BEGIN";
        } else if (IsWord(b, "COMMIT")) {
            st.sql = "COMMIT";
        } else if (IsWord(b, "ROLLBACK")) {
            st.sql = "ROLLBACK";
        } else if (IsWord(b, "IF") || IsWord(b, "DECLARE") || IsWord(b, "WHILE") || IsWord(b, "BEGIN") ||
                   IsWord(b, "USE") || IsWord(b, "ALTER")) {
            // Control flow, variables, USE and ALTER cannot be expressed by one translated
            // statement, so they are refused rather than passed to SQLite.
            Unsupported(QStringLiteral("the statement %1").arg(Text(b).toUpper()));
        } else {
            // Statements with other first words, WITH among them, are translated as plain text.
            st.sql = Emit(b, e).toUtf8();
        }
        st.usesSysdatabases = st.usesSysdatabases || m_usesSysdatabases;
        batch.statements.append(st);
        // Statements that a CREATE TABLE brings along (its unique indexes) follow the table.
        batch.statements += m_pending;
        // Emptied so that the next statement of the batch does not bring them along again. DROP
        // TABLE a, b leaves its further drops in this list too.
        m_pending.clear();
    }

    // SET options: those whose value is what the engine does anyway are accepted, the date
    // settings of the session taken; any other value would change results the engine cannot
    // change, and is refused.
    void SetOption(int b, int e, TranslatedStatement& st) const
    {
        int i = b + 1;
        if (i < e && m_t[i].type == Tok::Var)
            Unsupported(QStringLiteral("variables (%1)").arg(m_t[i].s));
        // The option as one upper-case text with single spaces, for the comparisons below and for
        // the message.
        QString text;
        for (int k = b + 1; k < e; ++k)
            text += (k > b + 1 ? QStringLiteral(" ") : QString()) + m_t[k].s.toUpper();
        // Three tokens in all: SET, the option and one value.
        if (e == b + 3 && (IsWord(b + 1, "DATEFORMAT") || IsWord(b + 1, "LANGUAGE") || IsWord(b + 1, "DATEFIRST"))) {
            if (m_t[b + 2].type == Tok::Var)
                Unsupported(QStringLiteral("variables (%1)").arg(m_t[b + 2].s));
            SessionOption(Text(b + 1).toUpper(), m_t[b + 2].s, st);
            return;
        }
        // ON/OFF options, possibly several: "SET ANSI_NULLS, QUOTED_IDENTIFIER ON".
        const QString last = Text(e - 1).toUpper();
        // The first condition asks for at least one name between SET and the ON or OFF.
        if (e - 1 > b + 1 && (last == QLatin1String("ON") || last == QLatin1String("OFF"))) {
            // on and off say whether that setting is accepted: NOCOUNT takes both, ANSI_NULLS only
            // ON and XACT_ABORT only OFF.
            struct Flag
            {
                const char* name;
                bool on;
                bool off;
            };
            static const Flag flags[] = {
                {"NOCOUNT", true, true},           {"ANSI_NULLS", true, false},
                {"QUOTED_IDENTIFIER", true, false}, {"ANSI_PADDING", true, false},
                {"ANSI_WARNINGS", true, false},    {"ARITHABORT", true, true},
                {"CONCAT_NULL_YIELDS_NULL", true, false}, {"NUMERIC_ROUNDABORT", false, true},
                {"ANSI_NULL_DFLT_ON", true, false}, {"XACT_ABORT", false, true},
                {"IMPLICIT_TRANSACTIONS", false, true}, {"NOEXEC", false, true},
                {"FMTONLY", false, true},          {"PARSEONLY", false, true},
            };
            const bool on = last == QLatin1String("ON");
            for (const auto& part : SplitCommas(b + 1, e - 1)) {
                // The names in the table are single words, so SET STATISTICS IO ON is refused
                // here.
                if (part.second != part.first + 1)
                    Unsupported(QStringLiteral("SET %1").arg(text));
                const QString name = Text(part.first).toUpper();
                bool known = false;
                for (const Flag& f : flags) {
                    if (name == QLatin1String(f.name))
                        known = on ? f.on : f.off;
                }
                // Reached by a name that is not in the table as well as by one whose other setting
                // alone is accepted.
                if (!known)
                    Unsupported(QStringLiteral("SET %1").arg(text));
            }
            return;
        }
        // Options with a value: only the values the engine has.
        static const char* const accepted[] = {"ROWCOUNT 0", "TRANSACTION ISOLATION LEVEL READ COMMITTED"};
        for (const char* a : accepted) {
            if (text == QLatin1String(a))
                return;
        }
        // These settle how long to wait, who gives way in a deadlock and how much of a long text
        // is returned; whatever value follows is accepted.
        if (text.startsWith(QLatin1String("LOCK_TIMEOUT ")) || text.startsWith(QLatin1String("DEADLOCK_PRIORITY ")) ||
            text.startsWith(QLatin1String("TEXTSIZE ")))
            return;
        Unsupported(QStringLiteral("SET %1").arg(text));
    }

    // SET DATEFORMAT, DATEFIRST or LANGUAGE with its value, checked as SQL Server checks it.
    static void SessionOption(const QString& option, const QString& value, TranslatedStatement& st)
    {
        // The option is checked and recorded here, with nothing changed yet; applying it is left
        // to whoever runs the statement.
        st.kind = TranslatedStatement::Kind::SessionOption;
        st.name = option;
        st.value = value.trimmed();
        if (option == QLatin1String("DATEFORMAT")) {
            static const char* const orders[] = {"MDY", "DMY", "YMD", "YDM", "MYD", "DYM"};
            // Tokenize has taken off any quotes, so DMY, dmy and 'dmy' all come to DMY.
            st.value = st.value.toUpper();
            for (const char* o : orders) {
                if (st.value == QLatin1String(o))
                    return;
            }
            throw SqlError(QStringLiteral("%1 is not a valid date order.").arg(value), QStringLiteral("42000"), 2741);
        }
        if (option == QLatin1String("DATEFIRST")) {
            bool ok = false;
            // Text that is no number, and numbers such as 0 or 8, end in the same error.
            const int day = st.value.toInt(&ok);
            if (!ok || day < 1 || day > 7)
                throw SqlError(QStringLiteral("SET DATEFIRST %1 is out of range.").arg(value), QStringLiteral("42000"), 2711);
            return;
        }
        if (FindSqlLanguage(st.value) == nullptr)
            throw SqlError(QStringLiteral("'%1' is not an official language name.").arg(value), QStringLiteral("42000"), 2732);
    }

    // EXEC writes its arguments without parentheses; ParseObjectName moves i past the name, so the
    // list starts at the new i.
    void Call(int i, int e, TranslatedStatement& st)
    {
        st.kind = TranslatedStatement::Kind::Procedure;
        st.name = ParseObjectName(i);
        CallArgs(i, e, st);
    }

    void CallArgs(int b, int e, TranslatedStatement& st)
    {
        for (const auto& a : SplitCommas(b, e)) {
            int i = a.first;
            const int end = a.second;
            // "@name = value": the name is not needed, arguments are taken in order.
            if (i < end && m_t[i].type == Tok::Var && IsPunct(i + 1, "="))
                i += 2;
            TranslatedArg arg;
            bool negative = false;
            if (IsPunct(i, "-") || IsPunct(i, "+")) {
                negative = IsPunct(i, "-");
                ++i;
            }
            // An argument is one token apart from its name and sign, since EXEC takes values and
            // not expressions: EXEC p 1 + 2 stops here.
            if (i + 1 != end)
                SyntaxError(Near(i));
            const Tok& t = m_t[i];
            if (t.type == Tok::Param) {
                // This index counts from 0, while NextParam() gives ?1 to the first marker. Both
                // advance the same counter, so calls and other statements can share a batch.
                arg.paramIndex = m_paramCount++;
            } else if (t.type == Tok::Str) {
                arg.literal = SqlParam(t.s);
            } else if (t.type == Tok::Num) {
                // A number without a dot or an exponent is kept as a 64-bit integer, so a large id
                // is not rounded through a double.
                if (t.s.contains(QLatin1Char('.')) || t.s.contains(QLatin1Char('e'), Qt::CaseInsensitive))
                    arg.literal = SqlParam(negative ? -t.s.toDouble() : t.s.toDouble());
                else
                    arg.literal = SqlParam(qint64(negative ? -t.s.toLongLong() : t.s.toLongLong()));
            } else if (IsWord(i, "NULL") || IsWord(i, "DEFAULT")) {
                // NULL and DEFAULT reach the procedure alike, as a NULL value.
                arg.literal = SqlParam::Null();
            } else {
                SyntaxError(t.s);
            }
            st.args.append(arg);
        }
    }

    QString Insert(int b, int e)
    {
        int i = b + 1;
        if (IsWord(i, "INTO"))
            ++i;
        if (!IsName(i))
            SyntaxError(Near(i));
        QVector<bool> quoted;
        const QStringList parts = Chain(i, &quoted);
        const QString table = parts.back();
        const QString tableSql = EmitName(parts, quoted, ObjectStart(parts));
        QStringList columns;
        // A parenthesis that opens on a SELECT is the source of the rows and not a list of
        // columns.
        if (IsPunct(i, "(") && !IsWord(i + 1, "SELECT")) {
            for (const auto& c : SplitCommas(i + 1, m_match[i])) {
                int k = c.first;
                columns.append(Chain(k).back());
            }
            i = m_match[i] + 1;
        }
        // T-SQL writes OUTPUT before the values and SQLite writes RETURNING at the end, so the
        // columns are held here until the statement is complete.
        QStringList returning;
        if (IsWord(i, "OUTPUT")) {
            int end = i + 1;
            while (end < e && !IsWord(end, "VALUES") && !IsWord(end, "SELECT") && !IsWord(end, "DEFAULT")) {
                if (IsPunct(end, "("))
                    end = m_match[end];
                ++end;
            }
            for (const auto& c : SplitCommas(i + 1, end)) {
                int k = c.first;
                QStringList p = Chain(k);
                // RETURNING takes bare column names, so INSERTED.ID gives ID.
                returning.append(QuoteIdent(p.back()));
            }
            i = end;
        }
        TableShape shape;
        const bool known = m_tables.Describe(table, shape);
        // Without a column list T-SQL expects no value for the identity column, while SQLite would
        // count it. Writing the list out without it lets INSERT INTO t VALUES ('a') fit a table of
        // an identity and one other column.
        if (columns.isEmpty() && known && !shape.identity.isEmpty()) {
            for (const QString& c : shape.columns) {
                if (c.compare(shape.identity, Qt::CaseInsensitive) != 0)
                    columns.append(c);
            }
        }
        QStringList quotedColumns;
        for (const QString& c : columns)
            quotedColumns.append(QuoteIdent(c));
        QString out = QStringLiteral("INSERT INTO ") + tableSql;
        if (!quotedColumns.isEmpty())
            out += QStringLiteral(" (") + quotedColumns.join(QStringLiteral(", ")) + QLatin1Char(')');
        if (IsWord(i, "VALUES")) {
            ++i;
            QStringList rows;
            while (i < e) {
                if (!IsPunct(i, "("))
                    SyntaxError(Near(i));
                const int close = m_match[i];
                QStringList values;
                const auto items = SplitCommas(i + 1, close);
                for (int k = 0; k < items.size(); ++k) {
                    QString v = Emit(items[k].first, items[k].second);
                    // The column is found by position, from the list or, without one, from the
                    // table's own order. A position beyond both gives an empty name, which is no
                    // date-time column.
                    QString column = k < columns.size() ? columns[k] : shape.columns.value(k);
                    if (shape.dateTimeColumns.contains(column.toUpper()))
                        v = DateTimeValue(v, items[k].first, items[k].second);
                    values.append(v);
                }
                rows.append(QLatin1Char('(') + values.join(QStringLiteral(", ")) + QLatin1Char(')'));
                i = close + 1;
                if (IsPunct(i, ","))
                    ++i;
            }
            out += QStringLiteral(" VALUES ") + rows.join(QStringLiteral(", "));
        } else if (IsWord(i, "DEFAULT") && IsWord(i + 1, "VALUES")) {
            out += QStringLiteral(" DEFAULT VALUES");
        } else {
            out += QLatin1Char(' ') + Emit(i, e);
        }
        if (!returning.isEmpty())
            out += QStringLiteral(" RETURNING ") + returning.join(QStringLiteral(", "));
        return out;
    }

    // A value [b, e) (translated: v) that a date-time column takes.
    QString DateTimeValue(const QString& v, int b, int e) const
    {
        // A value that is a date-time already goes through tsn_datevalue, so that the session's
        // date order does not read it again; texts and parameters go through tsn_datetime.
        return QString::fromLatin1(KindOf(b, e) == Kind::Date ? "tsn_datevalue(%1)" : "tsn_datetime(%1)").arg(v);
    }

    QString Update(int b, int e)
    {
        int i = b + 1;
        if (!IsName(i))
            SyntaxError(Near(i));
        QVector<bool> quoted;
        const QStringList parts = Chain(i, &quoted);
        const QString table = parts.back();
        if (!IsWord(i, "SET"))
            SyntaxError(Near(i));
        ++i;
        int end = i;
        while (end < e && !IsWord(end, "WHERE") && !IsWord(end, "FROM")) {
            if (IsPunct(end, "("))
                end = m_match[end];
            ++end;
        }
        TableShape shape;
        m_tables.Describe(table, shape);
        QStringList sets;
        for (const auto& a : SplitCommas(i, end)) {
            int k = a.first;
            if (!IsName(k))
                SyntaxError(Near(k));
            // SQLite takes no qualifier on the left of an assignment, so SET T.COL = 1 keeps COL
            // alone.
            const QString column = Chain(k).back();
            if (!IsPunct(k, "="))
                SyntaxError(Near(k));
            QString v = Emit(k + 1, a.second);
            if (shape.dateTimeColumns.contains(column.toUpper()))
                v = DateTimeValue(v, k + 1, a.second);
            sets.append(QuoteIdent(column) + QStringLiteral(" = ") + v);
        }
        QString out = QStringLiteral("UPDATE ") + EmitName(parts, quoted, ObjectStart(parts)) + QStringLiteral(" SET ") +
                      sets.join(QStringLiteral(", "));
        // FROM and WHERE follow as one piece. They are emitted after the assignments, so the
        // markers keep their source order.
        if (end < e)
            out += QLatin1Char(' ') + Emit(end, e);
        return out;
    }

    // The collations are part of the column's declaration, so comparisons, sorting and indexes on
    // the column use them without being told. Lengths and integer ranges are not carried over:
    // VARCHAR(10) and VARCHAR(50) give the same type.
    QString SqliteType(const TypeName& type) const
    {
        if (IsCharType(type.name))
            return QStringLiteral("TEXT COLLATE TSN_NOCASE");
        if (IsDateType(type.name))
            return QStringLiteral("DATETIME COLLATE TSN_DATETIME");
        if (IsIntType(type.name))
            return QStringLiteral("INTEGER");
        if (IsRealType(type.name))
            return QStringLiteral("REAL");
        if (IsDecimalType(type.name))
            return QStringLiteral("NUMERIC");
        Unsupported(QStringLiteral("the column type %1").arg(type.name));
    }

    // Column names of a "(a ASC, b)" list at the parenthesis i.
    QStringList IndexColumns(int i, bool keepOrder) const
    {
        if (!IsPunct(i, "("))
            SyntaxError(Near(i));
        QStringList cols;
        for (const auto& c : SplitCommas(i + 1, m_match[i])) {
            int k = c.first;
            QString col = QuoteIdent(Chain(k).back());
            // The direction is kept for CREATE INDEX alone; the columns of a key, a view or a WITH
            // are plain names.
            if (keepOrder && (IsWord(k, "ASC") || IsWord(k, "DESC")))
                col += QLatin1Char(' ') + Text(k).toUpper();
            cols.append(col);
        }
        return cols;
    }

    void Create(int b, int e, TranslatedStatement& st, TranslatedBatch& batch)
    {
        int i = b + 1;
        if (IsWord(i, "TABLE")) {
            CreateTable(i + 1, e, st, batch);
            return;
        }
        bool unique = false;
        if (IsWord(i, "UNIQUE")) {
            unique = true;
            ++i;
        }
        // SQLite has no such distinction between indexes, so the word is skipped.
        if (IsWord(i, "CLUSTERED") || IsWord(i, "NONCLUSTERED"))
            ++i;
        if (IsWord(i, "INDEX")) {
            ++i;
            QVector<bool> q;
            const QString index = QuoteIdent(ParseObjectName(i));
            if (!IsWord(i, "ON"))
                SyntaxError(Near(i));
            ++i;
            const QString table = QuoteIdent(ParseObjectName(i));
            const QStringList cols = IndexColumns(i, true);
            st.sql = QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                         .arg(unique ? QStringLiteral("UNIQUE ") : QString(), index, table, cols.join(QStringLiteral(", ")))
                         .toUtf8();
            st.changesSchema = true;
            return;
        }
        if (IsWord(i, "VIEW")) {
            ++i;
            const QString view = QuoteIdent(ParseObjectName(i));
            QString columns;
            if (IsPunct(i, "(")) {
                columns = QStringLiteral(" (") + IndexColumns(i, false).join(QStringLiteral(", ")) + QLatin1Char(')');
                i = m_match[i] + 1;
            }
            if (!IsWord(i, "AS"))
                SyntaxError(Near(i));
            st.sql = (QStringLiteral("CREATE VIEW ") + view + columns + QStringLiteral(" AS ") + Emit(i + 1, e)).toUtf8();
            st.changesSchema = true;
            {
                // The token behind CREATE VIEW. The name is read again because view holds it in
                // quotes, while the scales are kept under the plain name.
                int k = b + 2;
                st.viewName = ParseObjectName(k);
            }
            QVector<int> scales;
            QStringList names;
            // A column taken from another view gets its scale through ViewColumnScale, so scales
            // carry on from view to view.
            SelectScales(i + 1, e, scales, names);
            for (int k = 0; k < scales.size(); ++k) {
                // A scale is looked up by column name later, so an item needs both to be of use.
                if (scales[k] >= 0 && !names.value(k).isEmpty())
                    st.viewScales.append({names[k], scales[k]});
            }
            return;
        }
        if (IsWord(i, "DATABASE")) {
            ++i;
            // The name has to be the last token; file or collation options behind it are refused.
            if (!IsName(i) || i + 1 != e)
                SyntaxError(Near(i));
            st.kind = TranslatedStatement::Kind::CreateDatabase;
            st.name = m_t[i].s;
            return;
        }
        Unsupported(QStringLiteral("CREATE %1").arg(Text(i).toUpper()));
    }

    void CreateTable(int i, int e, TranslatedStatement& st, TranslatedBatch& batch)
    {
        // Splits the definition at its outer commas and sorts the entries: columns, checks and
        // foreign keys go to defs, unique constraints to extra as statements of their own, and the
        // primary key waits until the identity column is known.
        const QString table = ParseObjectName(i);
        if (!IsPunct(i, "("))
            SyntaxError(Near(i));
        const int close = m_match[i];
        QStringList defs;
        QString identity;
        qint64 identitySeed = 1;
        QString pkName;
        QStringList pkColumns;
        QStringList extra;
        for (const auto& d : SplitCommas(i + 1, close)) {
            int k = d.first;
            const int end = d.second;
            QString constraintName;
            if (IsWord(k, "CONSTRAINT")) {
                ++k;
                constraintName = Text(k);
                ++k;
            }
            if (IsWord(k, "PRIMARY") && IsWord(k + 1, "KEY")) {
                k += 2;
                if (IsWord(k, "CLUSTERED") || IsWord(k, "NONCLUSTERED"))
                    ++k;
                // A key without a name gets one from its table, since it may become an index,
                // which cannot do without.
                pkName = constraintName.isEmpty() ? QStringLiteral("PK_") + table : constraintName;
                pkColumns = IndexColumns(k, false);
                continue;
            }
            if (IsWord(k, "UNIQUE")) {
                ++k;
                if (IsWord(k, "CLUSTERED") || IsWord(k, "NONCLUSTERED"))
                    ++k;
                // The number of extra statements so far tells unnamed constraints apart: the first
                // of table T is UQ_T_0, the next UQ_T_1.
                const QString name = constraintName.isEmpty() ? QStringLiteral("UQ_%1_%2").arg(table, QString::number(extra.size()))
                                                              : constraintName;
                extra.append(QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)")
                                 .arg(QuoteIdent(name), QuoteIdent(table), IndexColumns(k, false).join(QStringLiteral(", "))));
                continue;
            }
            if (IsWord(k, "FOREIGN") || IsWord(k, "CHECK")) {
                // SQLite writes both clauses as T-SQL does, so they stay in the table's definition
                // with their expressions translated.
                defs.append((constraintName.isEmpty() ? QString() : QStringLiteral("CONSTRAINT ") + QuoteIdent(constraintName) +
                                                                        QLatin1Char(' ')) +
                            Emit(k, end));
                continue;
            }
            // A column.
            if (!IsName(k))
                SyntaxError(Near(k));
            const QString column = m_t[k].s;
            ++k;
            QString def = QuoteIdent(column);
            if (IsWord(k, "AS")) {
                // A computed column.
                ++k;
                if (!IsPunct(k, "("))
                    SyntaxError(Near(k));
                const QString expr = Emit(k + 1, m_match[k]);
                k = m_match[k] + 1;
                // PERSISTED or not, SQLite computes the column when it is read (and can index
                // it either way): a stored copy would only make every row longer to write.
                def += QStringLiteral(" TEXT COLLATE TSN_NOCASE GENERATED ALWAYS AS (%1)").arg(expr);
                defs.append(def);
                continue;
            }
            int typeEnd = k + 1;
            if (IsPunct(typeEnd, "("))
                typeEnd = m_match[typeEnd] + 1;
            const TypeName type = ParseType(k, typeEnd);
            k = typeEnd;
            // SQL Server writes a decimal column's values with its scale; the engine keeps the
            // scale beside the table, as it does for a view's.
            if (IsDecimalType(type.name))
                st.viewScales.append({column, type.name.endsWith(QLatin1String("MONEY")) ? 4 : std::max(type.s, 0)});
            bool isIdentity = false, notNull = false, primary = false, uniqueCol = false;
            QString defaultSql;
            // Reads one attribute per round, in whatever order they are written; a token that
            // begins none of them is a syntax error.
            while (k < end) {
                if (IsWord(k, "IDENTITY")) {
                    isIdentity = true;
                    ++k;
                    if (IsPunct(k, "(")) {
                        // IDENTITY(seed, increment): the first value is the seed; steps other
                        // than 1 the engine cannot give.
                        const auto seedAndStep = SplitCommas(k + 1, m_match[k]);
                        if (seedAndStep.size() != 2)
                            SyntaxError(QStringLiteral("IDENTITY"));
                        const QString step = Emit(seedAndStep[1].first, seedAndStep[1].second);
                        if (step != QLatin1String("1"))
                            Unsupported(QStringLiteral("IDENTITY increments other than 1"));
                        bool ok = false;
                        // A seed of -5 is two tokens and is emitted as "- 5"; the blank goes,
                        // because toLongLong would not accept it.
                        identitySeed = Emit(seedAndStep[0].first, seedAndStep[0].second).remove(QLatin1Char(' ')).toLongLong(&ok);
                        if (!ok)
                            SyntaxError(QStringLiteral("IDENTITY"));
                        k = m_match[k] + 1;
                    }
                } else if (IsWord(k, "NOT") && IsWord(k + 1, "NULL")) {
                    notNull = true;
                    k += 2;
                } else if (IsWord(k, "NULL")) {
                    // A column of SQLite accepts NULL unless told otherwise, so nothing is
                    // written.
                    ++k;
                } else if (IsWord(k, "PRIMARY") && IsWord(k + 1, "KEY")) {
                    primary = true;
                    k += 2;
                    if (IsWord(k, "CLUSTERED") || IsWord(k, "NONCLUSTERED"))
                        ++k;
                } else if (IsWord(k, "UNIQUE")) {
                    uniqueCol = true;
                    ++k;
                    if (IsWord(k, "CLUSTERED") || IsWord(k, "NONCLUSTERED"))
                        ++k;
                } else if (IsWord(k, "CONSTRAINT")) {
                    // Skips the word and the constraint's name; the next round reads the
                    // constraint itself, as in CONSTRAINT DF_A DEFAULT 0.
                    k += 2;
                } else if (IsWord(k, "COLLATE")) {
                    // The collation named here is skipped, since SqliteType gives the column the
                    // engine's own.
                    k += 2;
                } else if (IsWord(k, "DEFAULT")) {
                    ++k;
                    if (IsPunct(k, "(")) {
                        defaultSql = QLatin1Char('(') + Emit(k + 1, m_match[k]) + QLatin1Char(')');
                        k = m_match[k] + 1;
                    } else {
                        // A default without parentheses is one token with an optional minus sign,
                        // so DEFAULT -1 takes two.
                        int start = k;
                        if (IsPunct(k, "-"))
                            ++k;
                        ++k;
                        defaultSql = Emit(start, k);
                    }
                } else {
                    SyntaxError(Near(k));
                }
            }
            // SQLite accepts AUTOINCREMENT only on a column declared as INTEGER PRIMARY KEY, so
            // these words replace whatever integer type was written.
            if (isIdentity) {
                identity = column;
                def += QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
            } else {
                def += QLatin1Char(' ') + SqliteType(type);
                if (notNull)
                    def += QStringLiteral(" NOT NULL");
                if (!defaultSql.isEmpty())
                    def += QStringLiteral(" DEFAULT ") + defaultSql;
                if (primary)
                    def += QStringLiteral(" PRIMARY KEY");
                if (uniqueCol)
                    def += QStringLiteral(" UNIQUE");
            }
            defs.append(def);
        }
        if (!pkColumns.isEmpty()) {
            // The names in pkColumns are quoted already, so identity is quoted for the comparison.
            // An identity that is the whole key is the row key and needs no index.
            const bool identityOnly = pkColumns.size() == 1 && pkColumns[0] == QuoteIdent(identity);
            // SQLite's generated key is the row key; the declared key becomes a unique index of
            // the same name, so that a duplicate still reads as a primary-key violation. So does
            // a key of several columns: an index of its own can be dropped while a table is
            // filled and built by one sort afterwards, which a table's own key cannot.
            if (!identity.isEmpty() || pkColumns.size() > 1) {
                // Put in front, so that the index of the key is made before those of the unique
                // constraints.
                if (!identityOnly)
                    extra.prepend(QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)")
                                      .arg(QuoteIdent(pkName), QuoteIdent(table), pkColumns.join(QStringLiteral(", "))));
            } else {
                defs.append(QStringLiteral("CONSTRAINT %1 PRIMARY KEY (%2)")
                                .arg(QuoteIdent(pkName), pkColumns.join(QStringLiteral(", "))));
            }
        }
        // viewName serves for tables as well: the scales of the decimal columns gathered above
        // belong to this name.
        st.viewName = table;
        st.sql = (QStringLiteral("CREATE TABLE ") + QuoteIdent(table) + QStringLiteral(" (") +
                  defs.join(QStringLiteral(", ")) + QLatin1Char(')'))
                     .toUtf8();
        st.changesSchema = true;
        // IDENTITY(100, 1) records 99, so the first row gets 100. SQLite makes sqlite_sequence
        // along with the first AUTOINCREMENT table, so this has to run after the CREATE TABLE.
        if (!identity.isEmpty() && identitySeed != 1) {
            // The next generated key is one above the table's entry in sqlite_sequence.
            extra.append(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (%1, %2)")
                             .arg(QuoteString(table), QString::number(identitySeed - 1)));
        }
        // Storage options after the definition ("ON [PRIMARY]") have no meaning here.
        for (const QString& x : extra) {
            TranslatedStatement more;
            more.kind = TranslatedStatement::Kind::Sqlite;
            more.sql = x.toUtf8();
            more.changesSchema = true;
            m_pending.append(more);
        }
        Q_UNUSED(batch);
        Q_UNUSED(e);
    }

    void Drop(int b, int e, TranslatedStatement& st)
    {
        int i = b + 1;
        if (IsWord(i, "PROC") || IsWord(i, "PROCEDURE") || IsWord(i, "FUNCTION")) {
            // SQLite has no stored routines, so there is nothing for it to drop and the statement
            // is accepted without effect.
            st.kind = TranslatedStatement::Kind::NoOp;
            return;
        }
        QString what;
        if (IsWord(i, "VIEW") || IsWord(i, "TABLE") || IsWord(i, "INDEX"))
            what = Text(i).toUpper();
        else
            Unsupported(QStringLiteral("DROP %1").arg(Text(i).toUpper()));
        ++i;
        QString ifExists;
        if (IsWord(i, "IF") && IsWord(i + 1, "EXISTS")) {
            ifExists = QStringLiteral("IF EXISTS ");
            i += 2;
        }
        // "DROP TABLE a, b" drops every object named, in order.
        for (bool firstName = true;; firstName = false) {
            const QString name = ParseObjectName(i);
            // SQL Server names the table behind ON, while SQLite finds an index by its own name;
            // the table's name is read and left out.
            if (what == QLatin1String("INDEX") && IsWord(i, "ON")) {
                i += 1;
                ParseObjectName(i);
            }
            TranslatedStatement drop;
            drop.kind = TranslatedStatement::Kind::Sqlite;
            drop.sql = QStringLiteral("DROP %1 %2%3").arg(what, ifExists, QuoteIdent(name)).toUtf8();
            drop.changesSchema = true;
            // An index has no decimal scales, so only a dropped table or view is reported by name.
            if (what != QLatin1String("INDEX")) {
                drop.viewName = name;
                drop.dropsView = true;
            }
            // Statement() adds st to the batch and then m_pending, so the first name goes into st
            // and the others follow in the order written.
            if (firstName)
                st = drop;
            else
                m_pending.append(drop);
            if (i == e)
                break;
            // Behind a name only a comma with a further name may follow, so "DROP TABLE a," is an
            // error.
            if (!IsPunct(i, ",") || i + 1 >= e)
                SyntaxError(Near(i));
            ++i;
        }
    }

    QVector<TranslatedStatement> m_pending;
    // Of the statement being translated: its tables' columns by kind, and its FROM sources.
    QHash<QString, Kind> m_columnKinds;
    QVector<Source> m_sources;
    QVector<Tok> m_t;
    // For a parenthesis the index of its partner, for other tokens -1; as long as m_t.
    QVector<int> m_match;
    // Held by reference, so the shapes have to outlive the translator.
    ITableShapes& m_tables;
    // The markers met so far in the batch. It is not set back between statements, so the second
    // statement goes on with the next number.
    int m_paramCount = 0;
    bool m_usesSysdatabases = false;
};

} // namespace

// Each call has a translator of its own, so nothing carries over between batches. An error in any
// statement leaves as an SqlError, and no part of the batch is returned.
TranslatedBatch TranslateTsql(const QString& sql, ITableShapes& tables)
{
    return Translator(sql, tables).Run();
}
