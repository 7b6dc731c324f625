#pragma once
// A private program folder with an embedded database that holds the schema of
// TolvaneTessarin.sql, for tests of the database layer.

#include "support/TestHome.h"

#include <QString>
#include <QStringList>
#include <ostream>

// Readable values in test failures (one definition for every test header that offers it).
#ifndef TSN_TEST_QSTRING_PRINTTO
#define TSN_TEST_QSTRING_PRINTTO
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
#endif

class EmbeddedTestDatabase
{
public:
    explicit EmbeddedTestDatabase(const QString& name = QStringLiteral("Tessarin"), bool withSchema = true);
    QString ConnectionString() const;
    QString Name() const { return m_name; }
    TestHome& Home() { return m_home; }

private:
    TestHome m_home;
    QString m_name;
};

// Records the messages the code under test shows while it lives, answering questions with
// answer; the unattended answers come back afterwards.
class MessageRecorder
{
public:
    MessageRecorder();
    ~MessageRecorder();
    QStringList messages;
    int answer = 6; // IDYES
};

// The schema script of the source tree.
QString SchemaScriptPath();
QByteArray ReadSchemaScript();
