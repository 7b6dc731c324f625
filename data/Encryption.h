#pragma once
// Scrambling of stored passwords (and, in the schedule files, account names): a repeating-key
// XOR of the UTF-16 text. The same operation turns clear text into the stored form and back.
// The key is a setting ("EncryptionKey" under the program's settings key); files scrambled
// with the key the program ships with read as before.

#include <QString>

class CEncryption
{
public:
    virtual ~CEncryption() = default;

    // Each unit is XORed with the key unit at its position (the key repeats); a unit equal to
    // its key unit stays as it is, so the result never holds a zero unit.
    static QString ScrambleText(QString text, QString key);
    // ScrambleText with the key setting.
    QString Crypt(const QString& text);

    static QString DefaultKey(); // "4mep@RTK"
    static QString KeySetting(); // the key in use
};

// The form a scrambled value takes in a line-based file. A scrambled value can hold a line
// feed, a carriage return or white space at either end, which a settings line cannot carry:
// such a value is written as the marker U+E000 followed by four hex digits per unit. No value
// scrambled with the shipped key starts with U+E000 unless its clear text starts with U+E034,
// so older files read unchanged.
QString EncodeStoredValue(const QString& scrambled);
QString DecodeStoredValue(const QString& stored);

// The writers' and readers' one step: scramble and encode, or decode and unscramble.
QString ScrambleForStorage(const QString& clearText);
QString UnscrambleFromStorage(const QString& stored);
