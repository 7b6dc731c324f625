#pragma once
// A private, empty program folder for one test; the folder goes when the object goes.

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
};
