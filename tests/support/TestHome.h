#pragma once
// A private, empty program folder for one test; the folder goes when the object goes, and the
// folder that was the program folder before it (an enclosing test's, or none) is back.

#include <QString>
#include <QTemporaryDir>

class TestHome
{
public:
    TestHome();
    ~TestHome();
    QString Path() const; // with trailing separator
    // Writes a file below the folder (UTF-8 bytes as given); returns its full path.
    QString WriteFile(const QString& relative, const QByteArray& bytes) const;
    QByteArray ReadFile(const QString& relative) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previous; // TESSARIN_HOME as it was, empty when it was not set
};
