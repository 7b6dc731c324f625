#pragma once
// Values bound to the parameter markers ("?") of a statement, in marker order. Every value that
// comes from a user, a log, the directory or a file reaches the database this way and never as
// part of the statement text.

#include <QDateTime>
#include <QList>
#include <QString>

class SqlParam
{
public:
    enum class Kind
    {
        Null,
        Text,     // Unicode text (nvarchar)
        AnsiText, // 8-bit text (varchar) where the statement's column or argument is one
        Int,
        BigInt,
        Double,
        DateTime, // a date-time value (the bounds of a period)
    };

    SqlParam() = default;
    SqlParam(const QString& text) : m_kind(Kind::Text), m_text(text) {}
    SqlParam(const char* text) : m_kind(Kind::Text), m_text(QString::fromUtf8(text)) {}
    SqlParam(int value) : m_kind(Kind::Int), m_int(value) {}
    SqlParam(qint64 value) : m_kind(Kind::BigInt), m_int(value) {}
    SqlParam(double value) : m_kind(Kind::Double), m_double(value) {}
    SqlParam(const QDateTime& value) : m_kind(Kind::DateTime), m_dateTime(value) {}

    static SqlParam Ansi(const QString& text)
    {
        SqlParam p(text);
        p.m_kind = Kind::AnsiText;
        return p;
    }
    static SqlParam Null() { return SqlParam(); }

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::Null; }
    bool isText() const { return m_kind == Kind::Text || m_kind == Kind::AnsiText; }
    bool isInteger() const { return m_kind == Kind::Int || m_kind == Kind::BigInt; }
    const QString& text() const { return m_text; }
    qint64 integer() const { return m_int; }
    double real() const { return m_double; }
    const QDateTime& dateTime() const { return m_dateTime; }

    // The value as the text the database would see: numbers in decimal, a date-time as
    // "YYYY-MM-DD hh:mm:ss.fff", NULL as an empty text.
    QString toText() const;

private:
    Kind m_kind = Kind::Null;
    QString m_text;
    qint64 m_int = 0;
    double m_double = 0.0;
    QDateTime m_dateTime;
};

using SqlParams = QList<SqlParam>;
