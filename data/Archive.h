#pragma once
// Stand-in for the framework's object archive as the filter files use it: a byte stream in one
// direction, with the framework's forms of strings (UTF-16 marked, or single-byte ANSI when read),
// element counts, string lists and string maps, all little-endian. A load that runs past the
// end, or meets a length or count that the bytes left cannot hold, throws CArchiveException
// before anything is allocated for it.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <stdexcept>

class CArchiveException : public std::runtime_error
{
public:
    enum Cause { endOfFile, badLength, badCount };
    CArchiveException(Cause cause, const char* what) : std::runtime_error(what), m_cause(cause) {}
    Cause m_cause;
};

class CArchive
{
public:
    // A storing archive appends to the buffer; a loading archive reads the bytes given.
    explicit CArchive(QByteArray* storeInto);
    explicit CArchive(const QByteArray& loadFrom);

    bool IsStoring() const { return m_pOut != nullptr; }
    bool IsLoading() const { return m_pOut == nullptr; }
    // Bytes not yet read (loading).
    qsizetype BytesLeft() const { return m_in.size() - m_pos; }

    void WriteByte(std::uint8_t value);
    void WriteString(const QString& text);
    void WriteCount(std::uint64_t count);
    void WriteStringList(const QStringList& list);
    void WriteStringMap(const QMap<QString, QString>& map);

    std::uint8_t ReadByte();
    QString ReadString();
    // The count of a list or map; at most the bytes left, since every element takes one.
    std::uint64_t ReadCount();
    // Replaces the list with the elements read.
    void ReadStringList(QStringList& list);
    // Adds the pairs read to the map (a later key replaces an earlier value).
    void ReadStringMap(QMap<QString, QString>& map);

private:
    void WriteLE(std::uint64_t value, int bytes);
    std::uint64_t ReadLE(int bytes);
    std::uint64_t ReadStringLength(bool& wide);

    QByteArray* m_pOut = nullptr;
    QByteArray m_in;
    qsizetype m_pos = 0;
};
