#pragma once
// The responses of a mail server in the IMAP family (IMAP4rev1 and ManageSieve share the
// syntax): a response is one line with its literals assembled in place, "{n}" CRLF followed by
// the n bytes, and breaks into atoms, quoted strings, literals, parenthesised lists and NIL.

#include <QByteArray>
#include <QList>
#include <QString>

struct ImapValue
{
    enum class Type { Nil, Atom, String, List };

    Type type = Type::Nil;
    QByteArray text;        // an atom's or a string's bytes
    QList<ImapValue> items; // a list's members

    bool IsNil() const { return type == Type::Nil; }
    bool IsList() const { return type == Type::List; }
    // The member at i, or NIL beyond the end (so that short answers read as absent values).
    const ImapValue& At(qsizetype i) const;
    qsizetype Count() const { return items.size(); }
    QByteArray Upper() const { return text.toUpper(); }
    qint64 Number(bool* ok = nullptr) const { return text.toLongLong(ok); }
};

// The tokens of `text` from `from` on. A list that is not closed ends with the text. Lists
// nested too deeply to be anything a server means throw MailError.
QList<ImapValue> ParseImapTokens(const QByteArray& text, qsizetype from = 0);

// The value that follows `name` in a list of name/value pairs (FETCH items, STATUS items),
// compared ignoring case; NIL when the name is not there.
const ImapValue& ImapPairValue(const ImapValue& list, const QByteArray& name);

struct ImapResponse
{
    enum class Kind { Untagged, Continuation, Tagged };

    Kind kind = Kind::Untagged;
    QByteArray tag;          // of a tagged response
    QByteArray status;       // "OK", "NO", "BAD", "BYE" or "PREAUTH" of a status response
    QByteArray code;         // its response code, without the brackets ("AUTHENTICATIONFAILED")
    QByteArray text;         // its text, or the text of a continuation request
    QList<ImapValue> data;   // the tokens of a data response ("CAPABILITY", ...; "3", "FETCH", (...))

    bool IsStatus() const { return !status.isEmpty(); }
    // The name of a data response, upper case: "CAPABILITY", "LIST", or "FETCH" for "* 3 FETCH".
    QByteArray Name() const;
    // The number in front of a numbered data response ("* 3 EXISTS"), or -1.
    qint64 Number() const;
    // The text for a user: the response code in brackets and the text, as the server wrote them.
    QString Message() const;
};

// One response, its line ending removed. Throws MailError as ParseImapTokens does.
ImapResponse ParseImapResponse(const QByteArray& raw);

// The length announced by a literal at the end of a line ("{12}", "{12+}", "~{12}"), or -1.
qint64 TrailingLiteralLength(const QByteArray& line);

// An IMAP quoted string for 7-bit text without line breaks.
QByteArray ImapQuoted(const QByteArray& text);
