#include "platform/iislog/LogText.h"

#include <cstring>

namespace {

bool IsAscii(const char* data, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i)
        if (static_cast<unsigned char>(data[i]) >= 0x80)
            return false;
    return true;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const unsigned char* s, qsizetype n)
{
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len = 0;
        std::uint32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n)
            return false;
        for (int k = 1; k < len; ++k) {
            const unsigned char cc = s[i + k];
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += len;
    }
    return true;
}

} // namespace

QString DecodeLogLine(const char* data, qsizetype size)
{
    if (IsAscii(data, size))
        return QString::fromLatin1(data, size);
    if (IsValidUtf8(reinterpret_cast<const unsigned char*>(data), size))
        return QString::fromUtf8(data, size);
    return DecodeWindows1252(data, size);
}

bool CLogLineReader::Open(const QString& path)
{
    m_file.setFileName(path);
    m_buffer.clear();
    m_pos = 0;
    m_bEof = false;
    m_bError = false;
    return m_file.open(QIODevice::ReadOnly);
}

bool CLogLineReader::Fill()
{
    if (m_bEof)
        return false;
    // Keep the unread rest and append the next block.
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    constexpr qsizetype kBlock = 1 << 16;
    const qsizetype old = m_buffer.size();
    m_buffer.resize(old + kBlock);
    const qint64 got = m_file.read(m_buffer.data() + old, kBlock);
    if (got < 0) {
        m_bError = true;
        m_bEof = true;
        m_buffer.resize(old);
        return false;
    }
    m_buffer.resize(old + got);
    if (got == 0) {
        m_bEof = true;
        return false;
    }
    return true;
}

bool CLogLineReader::ReadLine(QByteArray& line)
{
    for (;;) {
        const char* base = m_buffer.constData();
        const qsizetype size = m_buffer.size();
        for (qsizetype i = m_pos; i < size; ++i) {
            const char c = base[i];
            if (c != '\n' && c != '\r')
                continue;
            if (c == '\r' && i + 1 == size && !m_bEof) {
                // A CR at the end of the block may be the first half of CR LF.
                break;
            }
            line = QByteArray(base + m_pos, i - m_pos);
            qsizetype next = i + 1;
            if (c == '\r' && next < size && base[next] == '\n')
                ++next;
            m_pos = next;
            return true;
        }
        if (m_bEof) {
            if (m_pos < m_buffer.size()) {
                line = QByteArray(m_buffer.constData() + m_pos, m_buffer.size() - m_pos);
                m_pos = m_buffer.size();
                return true;
            }
            return false;
        }
        if (!Fill() && m_bError)
            return false;
    }
}

namespace {

int ReadNumber(const QString& s, qsizetype& i)
{
    int v = -1;
    while (i < s.size() && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9') && v < 100000) {
        v = (v < 0 ? 0 : v * 10) + (s[i].unicode() - '0');
        ++i;
    }
    return v;
}

} // namespace

QDate ParseLogDate(const QString& s)
{
    qsizetype i = 0;
    const int a = ReadNumber(s, i);
    if (a < 0 || i >= s.size())
        return QDate();
    const QChar sep = s[i++];
    const int b = ReadNumber(s, i);
    if (b < 0 || i >= s.size() || s[i] != sep)
        return QDate();
    ++i;
    const int c = ReadNumber(s, i);
    if (c < 0 || i != s.size())
        return QDate();
    if (sep != QLatin1Char('-') && sep != QLatin1Char('/'))
        return QDate();
    // The year comes first when it has more digits than a month can.
    if (a > 31)
        return QDate(a, b, c);
    return QDate(c < 100 ? (c < 70 ? 2000 + c : 1900 + c) : c, a, b);
}

// "h:mm:ss" with optional fractions.
QTime ParseLogTime(const QString& s)
{
    qsizetype i = 0;
    const int h = ReadNumber(s, i);
    if (h < 0 || i >= s.size() || s[i] != QLatin1Char(':'))
        return QTime();
    ++i;
    const int m = ReadNumber(s, i);
    if (m < 0 || i >= s.size() || s[i] != QLatin1Char(':'))
        return QTime();
    ++i;
    const int sec = ReadNumber(s, i);
    if (sec < 0)
        return QTime();
    int ms = 0;
    if (i < s.size() && s[i] == QLatin1Char('.')) {
        ++i;
        int digits = 0;
        while (i < s.size() && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9')) {
            if (digits < 3)
                ms = ms * 10 + (s[i].unicode() - '0');
            ++digits;
            ++i;
        }
        for (; digits < 3; ++digits)
            ms *= 10;
    }
    if (i != s.size())
        return QTime();
    return QTime(h, m, sec, ms);
}

