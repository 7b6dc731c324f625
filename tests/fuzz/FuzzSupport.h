#pragma once
// What the fuzz targets share: a private folder for the inputs that the readers take as files,
// and a mail connection that hands out an input's bytes in pieces, as a server's packets come.

#include "platform/mapi/MailError.h"
#include "platform/mapi/MailTransport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <unistd.h>

// A folder of this process, removed by no one: the same few file names are written over. In
// memory where the system offers a folder there, since every input is written.
inline QString FuzzFolder()
{
    static const QString folder = [] {
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        const QString path = base + QStringLiteral("/tsn-fuzz-%1").arg(getpid());
        QDir().mkpath(path);
        return path;
    }();
    return folder;
}

// Writes the bytes as the file `name` of the folder; its path.
inline QString WriteFuzzFile(const QString& name, const char* data, size_t size)
{
    const QString path = FuzzFolder() + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        abort();
    if (size > 0 && file.write(data, qint64(size)) != qint64(size))
        abort();
    return path;
}

// The server's side of a conversation: the bytes come in pieces whose sizes the input's own
// bytes decide, and the connection closes when they run out.
class FuzzTransport : public MailTransport
{
public:
    FuzzTransport(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    void Write(const QByteArray&) override {}
    QByteArray ReadSome() override
    {
        if (m_pos >= m_size)
            throw MailError(QStringLiteral("closed"));
        const size_t piece = 1 + (m_data[m_pos] % 64) * 7;
        const size_t n = piece < m_size - m_pos ? piece : m_size - m_pos;
        const QByteArray bytes(reinterpret_cast<const char*>(m_data + m_pos), qsizetype(n));
        m_pos += n;
        return bytes;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};
