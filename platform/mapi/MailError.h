#pragma once
// A failure of the mailbox store, raised by every operation of this layer that talks to the
// mail server or reads what it sent. It carries the text that the calling code keeps as its
// error text (at most 499 characters), and whether the server refused for good: a refused
// login or an unknown mailbox will not open on a second try, a broken connection may.

#include <QByteArray>
#include <QString>
#include <exception>

class MailError : public std::exception
{
public:
    enum class Kind { Transient, Refused };

    explicit MailError(const QString& text, Kind kind = Kind::Transient);

    QString Text() const { return m_text; }
    bool IsRefusal() const { return m_kind == Kind::Refused; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_text;
    QByteArray m_what;
    Kind m_kind;
};
