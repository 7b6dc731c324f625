/*
 * Reads a Sieve script into a flat list of named rules with their action types. Lexer cuts the
 * text into tokens on demand, and Parser holds one token of lookahead while it walks the top-level
 * commands and descends into their blocks. Comments never reach the grammar: Parser notes the
 * latest one with its line, and a rule that follows closely takes it as its name. Malformed text
 * raises no error; it is skipped or read as far as it goes.
 */
#include "platform/mapi/SieveScript.h"

#include "platform/mapi/MailMappings.h"

#include <QStringList>

namespace {

// A default token is the end of the script, which is what Next returns once the text is used up,
// however often it is called.
struct Token
{
    enum class Kind { Identifier, Tag, String, Number, Punct, Comment, End };
    Kind kind = Kind::End;
    QString text;
    int line = 0; // where the token ends, for comments right above a rule
};

// Holds a reference to the script and not a copy, so the string must outlive the lexer.
class Lexer
{
public:
    explicit Lexer(const QString& text) : m_text(text) {}

    Token Next()
    {
        SkipBlanks();
        Token t;
        if (m_pos >= m_text.size())
            return t;
        const QChar c = m_text.at(m_pos);
        if (c == QLatin1Char('#')) {
            // The line break is left unread, so the comment's line is the one it stands on and not
            // the one after.
            const qsizetype end = m_text.indexOf(QLatin1Char('\n'), m_pos);
            t.kind = Token::Kind::Comment;
            t.text = m_text.mid(m_pos + 1, (end < 0 ? m_text.size() : end) - m_pos - 1).trimmed();
            m_pos = end < 0 ? m_text.size() : end;
        } else if (c == QLatin1Char('/') && Peek(1) == QLatin1Char('*')) {
            const qsizetype end = m_text.indexOf(QLatin1String("*/"), m_pos + 2);
            t.kind = Token::Kind::Comment;
            t.text = m_text.mid(m_pos + 2, (end < 0 ? m_text.size() : end) - m_pos - 2).trimmed();
            m_pos = end < 0 ? m_text.size() : end + 2;
        } else if (c == QLatin1Char('"')) {
            t.kind = Token::Kind::String;
            t.text = ReadQuoted();
        } else if (m_text.mid(m_pos, 5).compare(QLatin1String("text:"), Qt::CaseInsensitive) == 0) {
            // Tested before the identifiers, since "text" would otherwise be read as a word and
            // the colon as a tag.
            t.kind = Token::Kind::String;
            t.text = ReadMultiLine();
        } else if (c == QLatin1Char(':')) {
            t.kind = Token::Kind::Tag;
            t.text = QLatin1Char(':') + ReadWord(m_pos + 1);
        } else if (c.isDigit()) {
            t.kind = Token::Kind::Number;
            t.text = ReadWord(m_pos);
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            t.kind = Token::Kind::Identifier;
            t.text = ReadWord(m_pos);
        } else {
            t.kind = Token::Kind::Punct;
            t.text = c;
            ++m_pos;
        }
        // Taken after the token has been read, so a string over several lines carries the line
        // where it ends.
        t.line = Line();
        return t;
    }

    // The line of the current position, counted on from where it was counted last.
    int Line()
    {
        // Counting resumes at m_counted, so the script is scanned for line breaks once in all and
        // not once per token. Lines count from 0, which does no harm because only their
        // differences are used.
        for (; m_counted < m_pos && m_counted < m_text.size(); ++m_counted) {
            if (m_text.at(m_counted) == QLatin1Char('\n'))
                ++m_line;
        }
        return m_line;
    }

private:
    QChar Peek(qsizetype ahead) const { return m_pos + ahead < m_text.size() ? m_text.at(m_pos + ahead) : QChar(); }

    void SkipBlanks()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }

    // Reads letters, digits and underscores, so a number keeps its unit: "100K" is one token.
    QString ReadWord(qsizetype from)
    {
        qsizetype end = from;
        while (end < m_text.size() && (m_text.at(end).isLetterOrNumber() || m_text.at(end) == QLatin1Char('_')))
            ++end;
        const QString word = m_text.mid(from, end - from);
        // Moves on by at least one character, even when the word is empty.
        m_pos = qMax(end, m_pos + 1);
        return word;
    }

    QString ReadQuoted()
    {
        QString out;
        ++m_pos;
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos++);
            if (c == QLatin1Char('"'))
                break;
            // A backslash is dropped and the character after it taken as it is, so a\"b inside the
            // quotes becomes a"b and the string goes on. A missing closing quote makes the string
            // run to the end of the script.
            if (c == QLatin1Char('\\') && m_pos < m_text.size())
                out.append(m_text.at(m_pos++));
            else
                out.append(c);
        }
        return out;
    }

    // "text:" up to a line holding a single dot; lines starting with a dot lose one.
    QString ReadMultiLine()
    {
        // Whatever follows "text:" on its own line is skipped; the content begins on the next
        // line.
        const qsizetype lineEnd = m_text.indexOf(QLatin1Char('\n'), m_pos);
        m_pos = lineEnd < 0 ? m_text.size() : lineEnd + 1;
        QStringList lines;
        while (m_pos < m_text.size()) {
            const qsizetype end = m_text.indexOf(QLatin1Char('\n'), m_pos);
            QString line = m_text.mid(m_pos, (end < 0 ? m_text.size() : end) - m_pos);
            m_pos = end < 0 ? m_text.size() : end + 1;
            // The CR has to go first, or the closing dot of a script with CR LF line ends would
            // not be recognised.
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            if (line == QLatin1String("."))
                break;
            // Only a doubled dot is shortened: "..x" becomes ".x", while ".x" stays. This comes
            // after the test for the closing dot, because a content line ".." turns into "." and
            // would otherwise end the text.
            if (line.startsWith(QLatin1String("..")))
                line.remove(0, 1);
            lines.append(line);
        }
        return lines.join(QLatin1Char('\n'));
    }

    const QString& m_text;
    qsizetype m_pos = 0;
    qsizetype m_counted = 0;
    int m_line = 0;
};

// m_token is the next token not yet consumed and is never a comment. Each parsing method starts on
// its first token and leaves m_token on the first one it did not use.
class Parser
{
public:
    explicit Parser(const QString& script) : m_lexer(script) { Advance(); }

    QList<SieveRule> Rules()
    {
        QList<SieveRule> rules;
        while (m_token.kind != Token::Kind::End) {
            if (m_token.kind != Token::Kind::Identifier) { // stray punctuation
                Advance();
                continue;
            }
            const QString name = m_token.text.toLower();
            SieveRule rule;
            if (m_lastCommentLine >= 0 && m_token.line - m_lastCommentLine <= 1)
                rule.name = m_lastComment;
            // Has to happen before the command is parsed: the last Advance of ParseCommand already
            // reads past the comment above the next rule, and clearing afterwards would lose that
            // rule's name.
            m_lastCommentLine = -1;
            if (name == QLatin1String("if")) {
                ParseCommand(rule.actions);
                // The branches add to the same list, so the whole chain stays one rule.
                while (m_token.kind == Token::Kind::Identifier &&
                       (m_token.text.compare(QLatin1String("elsif"), Qt::CaseInsensitive) == 0 ||
                        m_token.text.compare(QLatin1String("else"), Qt::CaseInsensitive) == 0))
                    ParseCommand(rule.actions);
            } else {
                ParseCommand(rule.actions);
                if (name == QLatin1String("require") || name == QLatin1String("stop") || name == QLatin1String("keep") ||
                    name == QLatin1String("set"))
                    continue;
            }
            // The number is the rule's place in the list, with named rules counted: an unnamed
            // rule after one named rule is "Rule 2".
            if (rule.name.isEmpty())
                rule.name = QStringLiteral("Rule %1").arg(rules.size() + 1);
            rules.append(rule);
        }
        return rules;
    }

private:
    void Advance()
    {
        m_token = m_lexer.Next();
        while (m_token.kind == Token::Kind::Comment) {
            m_lastComment = m_token.text;
            m_lastCommentLine = m_token.line;
            m_token = m_lexer.Next();
        }
    }

    // One command with its arguments and its block; the action types of the command and of
    // the commands in its block are appended.
    void ParseCommand(QList<int>& actions)
    {
        const QString command = m_token.text;
        Advance();
        QStringList tags;
        QStringList strings;
        int depth = 0; // inside parentheses or brackets of tests and string lists
        while (m_token.kind != Token::Kind::End) {
            if (m_token.kind == Token::Kind::Punct) {
                const QString p = m_token.text;
                if (depth == 0 && p == QLatin1String(";")) {
                    Advance();
                    break;
                }
                if (depth == 0 && p == QLatin1String("{")) {
                    Advance();
                    ParseBlock(actions);
                    break;
                }
                // The brace is not consumed here, since ParseBlock needs it to see its own end; at
                // the top level, Rules skips it.
                if (depth == 0 && p == QLatin1String("}"))
                    break; // the enclosing block ends: a command without its ";"
                if (p == QLatin1String("(") || p == QLatin1String("["))
                    ++depth;
                else if ((p == QLatin1String(")") || p == QLatin1String("]")) && depth > 0)
                    --depth;
            } else if (m_token.kind == Token::Kind::Tag && depth == 0) {
                tags.append(m_token.text);
            } else if (m_token.kind == Token::Kind::String) {
                strings.append(m_token.text);
            }
            Advance();
        }
        const int type = RuleActionFromSieve(command, tags, strings);
        if (type != MailRuleAction::None)
            actions.append(type);
    }

    // Starts behind the "{" and consumes the matching "}". Nested blocks are read by the
    // ParseCommand calls in between, so the first "}" seen here is this block's own. A script that
    // ends early ends the block too.
    void ParseBlock(QList<int>& actions)
    {
        while (m_token.kind != Token::Kind::End) {
            if (m_token.kind == Token::Kind::Punct && m_token.text == QLatin1String("}")) {
                Advance();
                return;
            }
            if (m_token.kind == Token::Kind::Identifier)
                ParseCommand(actions);
            else
                Advance();
        }
    }

    Lexer m_lexer;
    Token m_token;
    QString m_lastComment;
    int m_lastCommentLine = -1;
};

} // namespace

QList<SieveRule> ParseSieveRules(const QString& script)
{
    return Parser(script).Rules();
}
