#pragma once
// Fixed buffers for an account name or password on their way to SetAccountInformation, which
// keeps neither: the buffer is overwritten with zeros when the caller wipes it or it goes,
// whether the call succeeded or not.

#include <QString>

#include <cstddef>
#include <cstring>

template <size_t N>
class CSecretBuffer
{
public:
    CSecretBuffer() = default;
    ~CSecretBuffer() { Wipe(); }
    CSecretBuffer(const CSecretBuffer&) = delete;
    CSecretBuffer& operator=(const CSecretBuffer&) = delete;

    // Copies the text with its terminator; false, with the buffer empty, when it does not fit.
    bool Assign(const QString& text)
    {
        Wipe();
        if (static_cast<size_t>(text.size()) >= N)
            return false;
        std::memcpy(m_chars, text.utf16(), static_cast<size_t>(text.size()) * sizeof(char16_t));
        return true;
    }
    const char16_t* Data() const { return m_chars; }
    void Wipe() { ::explicit_bzero(m_chars, sizeof m_chars); }
    bool IsWiped() const
    {
        for (char16_t c : m_chars)
            if (c != 0)
                return false;
        return true;
    }

private:
    char16_t m_chars[N] = {};
};

// Overwrites the characters of a string that no other string shares, then empties it.
void WipeSecret(QString& text);
