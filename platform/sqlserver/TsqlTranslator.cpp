#include "platform/sqlserver/TsqlTranslator.h"

#include "platform/sqlserver/SqlEngine.h"

#include <QHash>

namespace {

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

bool IsWordStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('#');
}

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#') || c == QLatin1Char('$');
}

[[noreturn]] void Unsupported(const QString& what)
{
    throw SqlError(QStringLiteral("The embedded database engine does not support %1.").arg(what),
                   QStringLiteral("42000"), 102);
}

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
    return false;
}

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
            out.append({Tok::Str, value});
            continue;
        }
        if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            QString value;
            if (!ReadQuoted(sql, i, c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"'), value))
                SyntaxError(value);
            out.append({Tok::QIdent, value});
            continue;
        }
        if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && sql[i + 1].isDigit())) {
            const qsizetype start = i;
            while (i < n && (sql[i].isDigit() || sql[i] == QLatin1Char('.')))
                ++i;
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
        out.append({Tok::Punct, QString(c)});
        ++i;
    }
    return out;
}

QString QuoteIdent(const QString& name)
{
    QString q = name;
    q.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString QuoteString(const QString& value)
{
    QString q = value;
    q.replace(QLatin1String("'"), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// The scalar functions of the schema, answered by lookups in its own tables.
struct SchemaFunction
{
    const char* name;
    int args;
    const char* body; // %1, %2: the arguments
};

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

const SchemaFunction* FindSchemaFunction(const QString& name)
{
    const QString upper = name.toUpper();
    for (const SchemaFunction& f : kSchemaFunctions) {
        if (upper == QLatin1String(f.name))
            return &f;
    }
    return nullptr;
}

class Translator
{
public:
    Translator(const QString& sql, ITableShapes& tables) : m_t(Tokenize(sql)), m_tables(tables)
    {
        m_match.fill(-1, m_t.size());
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

    TranslatedBatch Run()
    {
        TranslatedBatch batch;
        const int n = int(m_t.size());
        // A procedure or function definition takes the whole batch.
        int first = 0;
        while (first < n && IsPunct(first, ";"))
            ++first;
        if (first < n && (IsWord(first, "CREATE") || IsWord(first, "ALTER")) &&
            (IsWord(first + 1, "PROC") || IsWord(first + 1, "PROCEDURE") || IsWord(first + 1, "FUNCTION"))) {
            TranslatedStatement st;
            st.kind = TranslatedStatement::Kind::DefineRoutine;
            int i = first + 2;
            st.name = ParseObjectName(i);
            batch.statements.append(st);
            return batch;
        }
        int start = first;
        for (int i = first; i <= n; ++i) {
            // A statement that starts with a common table expression goes on to its query.
            const bool end = i == n || IsPunct(i, ";") ||
                             (i > start && !IsWord(start, "WITH") && (IsWord(i, "CREATE") || IsWord(i, "DROP") || IsWord(i, "ALTER") ||
                                            IsWord(i, "INSERT") || IsWord(i, "UPDATE") || IsWord(i, "DELETE") ||
                                            IsWord(i, "EXEC") || IsWord(i, "EXECUTE")) &&
                              !IsWord(i - 1, "ON") && !IsWord(i - 1, "FOR") && !IsWord(i - 1, "AFTER"));
            if (end) {
                if (i > start)
                    Statement(start, i, batch);
                start = IsPunct(i, ";") ? i + 1 : i;
                continue;
            }
            if (IsPunct(i, "("))
                i = m_match[i];
        }
        return batch;
    }

private:
    bool IsWord(int i, const char* w) const
    {
        return i >= 0 && i < m_t.size() && m_t[i].type == Tok::Word &&
               m_t[i].s.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    bool IsPunct(int i, const char* p) const
    {
        return i >= 0 && i < m_t.size() && m_t[i].type == Tok::Punct && m_t[i].s == QLatin1String(p);
    }
    bool IsName(int i) const
    {
        return i >= 0 && i < m_t.size() && (m_t[i].type == Tok::Word || m_t[i].type == Tok::QIdent);
    }
    QString Text(int i) const { return i < m_t.size() ? m_t[i].s : QString(); }
    QString Near(int i) const { return i < m_t.size() ? m_t[i].s : QStringLiteral("end of statement"); }

    // Splits [b, e) at its top-level commas.
    QVector<QPair<int, int>> SplitCommas(int b, int e) const
    {
        QVector<QPair<int, int>> parts;
        int start = b;
        for (int i = b; i < e; ++i) {
            if (IsPunct(i, "(")) {
                i = m_match[i];
                continue;
            }
            if (IsPunct(i, ",")) {
                parts.append({start, i});
                start = i + 1;
            }
        }
        if (e > b)
            parts.append({start, e});
        return parts;
    }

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
                parts.append(QString());
                if (quoted)
                    quoted->append(false);
                i += 1;
            } else {
                break;
            }
        }
        return parts;
    }

    // The parts that name the object, without database and "dbo" qualifiers.
    static int ObjectStart(const QStringList& parts)
    {
        int start = 0;
        for (int k = 0; k + 1 < parts.size(); ++k) {
            if (parts[k].isEmpty() || parts[k].compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0)
                start = k + 1;
        }
        return start;
    }

    QString ParseObjectName(int& i) const
    {
        if (!IsName(i))
            SyntaxError(Near(i));
        const QStringList parts = Chain(i);
        return parts.back();
    }

    static bool IsSysdatabases(const QStringList& parts)
    {
        if (parts.back().compare(QLatin1String("sysdatabases"), Qt::CaseInsensitive) == 0)
            return true;
        return parts.size() >= 2 && parts.back().compare(QLatin1String("databases"), Qt::CaseInsensitive) == 0 &&
               parts[parts.size() - 2].compare(QLatin1String("sys"), Qt::CaseInsensitive) == 0;
    }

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

    QString NextParam()
    {
        return QStringLiteral("?%1").arg(++m_paramCount);
    }

    // Translates the expression or query [b, e).
    QString Emit(int b, int e)
    {
        QString out;
        auto add = [&out](const QString& s) {
            if (!out.isEmpty())
                out += QLatin1Char(' ');
            out += s;
        };
        int i = b;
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
                    limit = m_t[i].type == Tok::Param ? NextParam() : m_t[i].s;
                    ++i;
                } else {
                    SyntaxError(Near(i));
                }
                if (IsWord(i, "PERCENT"))
                    Unsupported(QStringLiteral("TOP ... PERCENT"));
                if (IsWord(i, "WITH") && IsWord(i + 1, "TIES"))
                    Unsupported(QStringLiteral("TOP ... WITH TIES"));
            }
        }
        while (i < e) {
            const Tok& t = m_t[i];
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
                if (t.s.compare(QLatin1String("@@IDENTITY"), Qt::CaseInsensitive) == 0) {
                    add(QStringLiteral("last_insert_rowid()"));
                    ++i;
                    break;
                }
                Unsupported(QStringLiteral("variables (%1)").arg(t.s));
            case Tok::Punct:
                if (t.s == QLatin1String("(")) {
                    const int close = m_match[i];
                    add(QLatin1Char('(') + Emit(i + 1, close) + QLatin1Char(')'));
                    i = close + 1;
                } else if (t.s == QLatin1String("+") &&
                           ((i > b && m_t[i - 1].type == Tok::Str) || (i + 1 < e && m_t[i + 1].type == Tok::Str))) {
                    add(QStringLiteral("||"));
                    ++i;
                } else if (t.s == QLatin1String("{") || t.s == QLatin1String("}")) {
                    SyntaxError(t.s);
                } else {
                    add(t.s);
                    ++i;
                }
                break;
            case Tok::Word:
            case Tok::QIdent: {
                if (t.type == Tok::Word && IsWord(i, "WITH") && IsPunct(i + 1, "(") && IsWord(i + 2, "NOLOCK") &&
                    IsPunct(i + 3, ")")) {
                    i += 4;
                    break;
                }
                QVector<bool> quoted;
                const int at = i;
                const QStringList parts = Chain(i, &quoted);
                if (IsPunct(i, "(") && (parts.size() > 1 || t.type == Tok::Word)) {
                    const int close = m_match[i];
                    add(Function(parts.back(), i + 1, close, at));
                    i = close + 1;
                    break;
                }
                if (IsSysdatabases(parts)) {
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
        int p = -1;
        int s = -1;
        bool max = false;
    };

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

    static bool IsCharType(const QString& n)
    {
        return n == QLatin1String("VARCHAR") || n == QLatin1String("NVARCHAR") || n == QLatin1String("CHAR") ||
               n == QLatin1String("NCHAR") || n == QLatin1String("TEXT") || n == QLatin1String("NTEXT") ||
               n == QLatin1String("SYSNAME") || n == QLatin1String("UNIQUEIDENTIFIER");
    }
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
    static bool IsRealType(const QString& n) { return n == QLatin1String("FLOAT") || n == QLatin1String("REAL"); }
    static bool IsDecimalType(const QString& n)
    {
        return n == QLatin1String("DECIMAL") || n == QLatin1String("NUMERIC") || n == QLatin1String("MONEY") ||
               n == QLatin1String("SMALLMONEY");
    }

    QString CastTo(const QString& expr, const TypeName& type, const QString& style)
    {
        if (IsCharType(type.name)) {
            // CAST and CONVERT without a length give 30 characters.
            const int length = type.max ? 0 : (type.p > 0 ? type.p : 30);
            return QStringLiteral("(tsn_convert(%1, %2, %3) COLLATE TSN_NOCASE)").arg(expr, style).arg(length);
        }
        if (IsDateType(type.name))
            return QStringLiteral("(tsn_datetime(%1) COLLATE TSN_DATETIME)").arg(expr);
        if (IsIntType(type.name))
            return QStringLiteral("CAST(%1 AS INTEGER)").arg(expr);
        if (IsRealType(type.name))
            return QStringLiteral("CAST(%1 AS REAL)").arg(expr);
        if (IsDecimalType(type.name)) {
            int scale = type.s >= 0 ? type.s : 0;
            if (type.name.endsWith(QLatin1String("MONEY")))
                scale = 4;
            return QStringLiteral("tsn_decimal(%1, %2)").arg(expr).arg(scale);
        }
        Unsupported(QStringLiteral("conversion to %1").arg(type.name));
    }

    QString DatePart(const QString& part, const QString& expr)
    {
        return QStringLiteral("CAST(tsn_datepart(%1, %2) AS INTEGER)").arg(QuoteString(part.toLower()), expr);
    }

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
        const QString upper = name.toUpper();
        const auto args = SplitCommas(b, e);
        auto arg = [&](int k) {
            if (k >= args.size())
                SyntaxError(name);
            return Emit(args[k].first, args[k].second);
        };
        if (upper == QLatin1String("CAST")) {
            const int as = FindWord(b, e, "AS");
            if (as < 0)
                SyntaxError(name);
            const QString expr = Emit(b, as);
            return CastTo(expr, ParseType(as + 1, e), QStringLiteral("NULL"));
        }
        if (upper == QLatin1String("CONVERT")) {
            if (args.size() < 2)
                SyntaxError(name);
            const TypeName type = ParseType(args[0].first, args[0].second);
            const QString style = args.size() > 2 ? arg(2) : QStringLiteral("NULL");
            return CastTo(arg(1), type, style);
        }
        if (upper == QLatin1String("DATEPART")) {
            if (args.size() != 2)
                SyntaxError(name);
            return DatePart(Text(args[0].first), arg(1));
        }
        if (upper == QLatin1String("YEAR") || upper == QLatin1String("MONTH") || upper == QLatin1String("DAY"))
            return DatePart(upper, arg(0));
        if (upper == QLatin1String("ISNULL"))
            return QStringLiteral("ifnull(%1, %2)").arg(arg(0), arg(1));
        if (upper == QLatin1String("LEN"))
            return QStringLiteral("length(rtrim(%1))").arg(arg(0));
        if (upper == QLatin1String("SUBSTRING"))
            return QStringLiteral("substr(%1)").arg(EmitArgs(b, e));
        if (upper == QLatin1String("LEFT"))
            return QStringLiteral("substr(%1, 1, %2)").arg(arg(0), arg(1));
        if (upper == QLatin1String("RIGHT"))
            return QStringLiteral("(CASE WHEN (%2) > 0 THEN substr(%1, -(%2)) ELSE '' END)").arg(arg(0), arg(1));
        if (upper == QLatin1String("GETDATE"))
            return QStringLiteral("(tsn_getdate() COLLATE TSN_DATETIME)");
        if (upper == QLatin1String("SCOPE_IDENTITY"))
            return QStringLiteral("last_insert_rowid()");
        if (const SchemaFunction* f = FindSchemaFunction(name)) {
            if (args.size() != f->args)
                throw SqlError(QStringLiteral("An insufficient number of arguments were supplied for the procedure or "
                                              "function %1.").arg(name),
                               QStringLiteral("42000"), 313);
            QString body = QString::fromLatin1(f->body);
            body.replace(QLatin1String("%1"), arg(0));
            if (f->args > 1)
                body.replace(QLatin1String("%2"), arg(1));
            return body;
        }
        // Any other function keeps its name.
        int i = nameAt;
        QVector<bool> quoted;
        const QStringList parts = Chain(i, &quoted);
        return EmitName(parts, quoted, ObjectStart(parts)) + QLatin1Char('(') + EmitArgs(b, e) + QLatin1Char(')');
    }

    // ---- decimal scales of a query's result columns ------------------------------------

    struct Source
    {
        QString name;  // table or view, upper case
        QString alias; // upper case, empty when none
    };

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
        bool expectName = true;
        for (int i = from + 1; i < e; ++i) {
            if (IsPunct(i, "(")) {
                i = m_match[i];
                expectName = false;
                continue;
            }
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
                i = k - 1;
                expectName = false;
            }
        }
        return sources;
    }

    int ColumnScale(const QStringList& parts, const QVector<Source>& sources) const
    {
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

    int ItemScale(int b, int e, const QVector<Source>& sources) const
    {
        while (b < e && IsPunct(b, "(") && m_match[b] == e - 1) {
            ++b;
            --e;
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
        if ((name == QLatin1String("MAX") || name == QLatin1String("MIN") || name == QLatin1String("SUM")) &&
            args.size() == 1)
            return ItemScale(args[0].first, args[0].second, sources);
        return -1;
    }

    // The select list of the query [b, e): each item's scale and output name.
    void SelectScales(int b, int e, QVector<int>& scales, QStringList& names) const
    {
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
                name = m_t[ie - 1].s;
                ie -= 1;
            } else if (IsName(ie - 1)) {
                name = m_t[ie - 1].s;
            }
            scales.append(ItemScale(ib, ie, sources));
            names.append(name);
        }
    }

    void Statement(int b, int e, TranslatedBatch& batch)
    {
        TranslatedStatement st;
        st.kind = TranslatedStatement::Kind::Sqlite;
        m_usesSysdatabases = false;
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
            st.sql = (QStringLiteral("DELETE FROM ") + Emit(i, e)).toUtf8();
        } else if (IsWord(b, "CREATE")) {
            Create(b, e, st, batch);
        } else if (IsWord(b, "DROP")) {
            Drop(b, e, st);
        } else if (IsWord(b, "EXEC") || IsWord(b, "EXECUTE")) {
            int i = b + 1;
            if (i < e && m_t[i].type == Tok::Var && IsPunct(i + 1, "="))
                i += 2;
            Call(i, e, st);
        } else if (IsPunct(b, "{")) {
            // {call name(args)}
            if (!IsPunct(e - 1, "}") || !IsWord(b + 1, "CALL"))
                SyntaxError(QStringLiteral("{"));
            int i = b + 2;
            const int nameEnd = [&] {
                int k = i;
                Chain(k);
                return k;
            }();
            if (IsPunct(nameEnd, "(")) {
                int k = i;
                st.name = ParseObjectName(k);
                CallArgs(nameEnd + 1, m_match[nameEnd], st);
                st.kind = TranslatedStatement::Kind::Procedure;
            } else {
                Call(i, e - 1, st);
            }
        } else if (IsWord(b, "SET") || IsWord(b, "PRINT")) {
            st.kind = TranslatedStatement::Kind::NoOp;
        } else if (IsWord(b, "BEGIN") && (IsWord(b + 1, "TRAN") || IsWord(b + 1, "TRANSACTION") || b + 1 == e)) {
            st.sql = "BEGIN";
        } else if (IsWord(b, "COMMIT")) {
            st.sql = "COMMIT";
        } else if (IsWord(b, "ROLLBACK")) {
            st.sql = "ROLLBACK";
        } else if (IsWord(b, "IF") || IsWord(b, "DECLARE") || IsWord(b, "WHILE") || IsWord(b, "BEGIN") ||
                   IsWord(b, "USE") || IsWord(b, "ALTER")) {
            Unsupported(QStringLiteral("the statement %1").arg(Text(b).toUpper()));
        } else {
            st.sql = Emit(b, e).toUtf8();
        }
        st.usesSysdatabases = st.usesSysdatabases || m_usesSysdatabases;
        batch.statements.append(st);
        // Statements that a CREATE TABLE brings along (its unique indexes) follow the table.
        batch.statements += m_pending;
        m_pending.clear();
    }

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
            if (i + 1 != end)
                SyntaxError(Near(i));
            const Tok& t = m_t[i];
            if (t.type == Tok::Param) {
                arg.paramIndex = m_paramCount++;
            } else if (t.type == Tok::Str) {
                arg.literal = SqlParam(t.s);
            } else if (t.type == Tok::Num) {
                if (t.s.contains(QLatin1Char('.')) || t.s.contains(QLatin1Char('e'), Qt::CaseInsensitive))
                    arg.literal = SqlParam(negative ? -t.s.toDouble() : t.s.toDouble());
                else
                    arg.literal = SqlParam(qint64(negative ? -t.s.toLongLong() : t.s.toLongLong()));
            } else if (IsWord(i, "NULL") || IsWord(i, "DEFAULT")) {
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
        if (IsPunct(i, "(") && !IsWord(i + 1, "SELECT")) {
            for (const auto& c : SplitCommas(i + 1, m_match[i])) {
                int k = c.first;
                columns.append(Chain(k).back());
            }
            i = m_match[i] + 1;
        }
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
                returning.append(QuoteIdent(p.back()));
            }
            i = end;
        }
        TableShape shape;
        const bool known = m_tables.Describe(table, shape);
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
                    QString column = k < columns.size() ? columns[k] : shape.columns.value(k);
                    if (shape.dateTimeColumns.contains(column.toUpper()))
                        v = QStringLiteral("tsn_datetime(%1)").arg(v);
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
            const QString column = Chain(k).back();
            if (!IsPunct(k, "="))
                SyntaxError(Near(k));
            QString v = Emit(k + 1, a.second);
            if (shape.dateTimeColumns.contains(column.toUpper()))
                v = QStringLiteral("tsn_datetime(%1)").arg(v);
            sets.append(QuoteIdent(column) + QStringLiteral(" = ") + v);
        }
        QString out = QStringLiteral("UPDATE ") + EmitName(parts, quoted, ObjectStart(parts)) + QStringLiteral(" SET ") +
                      sets.join(QStringLiteral(", "));
        if (end < e)
            out += QLatin1Char(' ') + Emit(end, e);
        return out;
    }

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
                int k = b + 2;
                st.viewName = ParseObjectName(k);
            }
            QVector<int> scales;
            QStringList names;
            SelectScales(i + 1, e, scales, names);
            for (int k = 0; k < scales.size(); ++k) {
                if (scales[k] >= 0 && !names.value(k).isEmpty())
                    st.viewScales.append({names[k], scales[k]});
            }
            return;
        }
        if (IsWord(i, "DATABASE")) {
            ++i;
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
        const QString table = ParseObjectName(i);
        if (!IsPunct(i, "("))
            SyntaxError(Near(i));
        const int close = m_match[i];
        QStringList defs;
        QString identity;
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
                pkName = constraintName.isEmpty() ? QStringLiteral("PK_") + table : constraintName;
                pkColumns = IndexColumns(k, false);
                continue;
            }
            if (IsWord(k, "UNIQUE")) {
                ++k;
                if (IsWord(k, "CLUSTERED") || IsWord(k, "NONCLUSTERED"))
                    ++k;
                const QString name = constraintName.isEmpty() ? QStringLiteral("UQ_%1_%2").arg(table).arg(extra.size())
                                                              : constraintName;
                extra.append(QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)")
                                 .arg(QuoteIdent(name), QuoteIdent(table), IndexColumns(k, false).join(QStringLiteral(", "))));
                continue;
            }
            if (IsWord(k, "FOREIGN") || IsWord(k, "CHECK")) {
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
                const bool stored = IsWord(k, "PERSISTED");
                def += QStringLiteral(" TEXT COLLATE TSN_NOCASE GENERATED ALWAYS AS (%1)%2")
                           .arg(expr, stored ? QStringLiteral(" STORED") : QString());
                defs.append(def);
                continue;
            }
            int typeEnd = k + 1;
            if (IsPunct(typeEnd, "("))
                typeEnd = m_match[typeEnd] + 1;
            const TypeName type = ParseType(k, typeEnd);
            k = typeEnd;
            bool isIdentity = false, notNull = false, primary = false, uniqueCol = false;
            QString defaultSql;
            while (k < end) {
                if (IsWord(k, "IDENTITY")) {
                    isIdentity = true;
                    ++k;
                    if (IsPunct(k, "("))
                        k = m_match[k] + 1;
                } else if (IsWord(k, "NOT") && IsWord(k + 1, "NULL")) {
                    notNull = true;
                    k += 2;
                } else if (IsWord(k, "NULL")) {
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
                    k += 2;
                } else if (IsWord(k, "COLLATE")) {
                    k += 2;
                } else if (IsWord(k, "DEFAULT")) {
                    ++k;
                    if (IsPunct(k, "(")) {
                        defaultSql = QLatin1Char('(') + Emit(k + 1, m_match[k]) + QLatin1Char(')');
                        k = m_match[k] + 1;
                    } else {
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
            const bool identityOnly = pkColumns.size() == 1 && pkColumns[0] == QuoteIdent(identity);
            if (!identity.isEmpty()) {
                // SQLite's generated key is the row key; the declared key becomes a unique index
                // of the same name, so that a duplicate still reads as a primary-key violation.
                if (!identityOnly)
                    extra.prepend(QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)")
                                      .arg(QuoteIdent(pkName), QuoteIdent(table), pkColumns.join(QStringLiteral(", "))));
            } else {
                defs.append(QStringLiteral("CONSTRAINT %1 PRIMARY KEY (%2)")
                                .arg(QuoteIdent(pkName), pkColumns.join(QStringLiteral(", "))));
            }
        }
        st.sql = (QStringLiteral("CREATE TABLE ") + QuoteIdent(table) + QStringLiteral(" (") +
                  defs.join(QStringLiteral(", ")) + QLatin1Char(')'))
                     .toUtf8();
        st.changesSchema = true;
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
        QString name = ParseObjectName(i);
        if (what == QLatin1String("INDEX") && IsWord(i, "ON"))
            i += 2;
        if (i != e && !IsPunct(i, ","))
            SyntaxError(Near(i));
        st.sql = QStringLiteral("DROP %1 %2%3").arg(what, ifExists, QuoteIdent(name)).toUtf8();
        st.changesSchema = true;
        if (what == QLatin1String("VIEW")) {
            st.viewName = name;
            st.dropsView = true;
        }
    }

    QVector<TranslatedStatement> m_pending;
    QVector<Tok> m_t;
    QVector<int> m_match;
    ITableShapes& m_tables;
    int m_paramCount = 0;
    bool m_usesSysdatabases = false;
};

} // namespace

TranslatedBatch TranslateTsql(const QString& sql, ITableShapes& tables)
{
    return Translator(sql, tables).Run();
}
