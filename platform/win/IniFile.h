#pragma once
// UTF-16 INI files: the registered-server list, the schedule files, the mail settings and the
// registry stand-in. The whole file is read into memory when the object is built; a writer
// changes sections and keys and writes the file back in one pass.
//
// Layout: UTF-16LE without byte-order mark, each line ended by one line feed, "[name]" lines
// followed by "key=value" lines, nothing else. Names are trimmed and compared with A-Z folded.

#include <QList>
#include <QString>
#include <memory>
#include <vector>

class CIniFile
{
public:
    class CIniSection;

    class CIniKey
    {
    public:
        CIniKey(CIniSection* owner, const QString& name) : m_strKey(name), m_pSection(owner) {}
        QString GetKey() const { return m_strKey; }
        QString GetValue() const { return m_strValue; }
        void SetValue(const QString& value) { m_strValue = value; }
        // False, and nothing changes, when the section already holds a key of that name.
        bool SetKey(const QString& name);

    private:
        QString m_strKey;
        QString m_strValue;
        CIniSection* m_pSection;
    };

    class CIniSection
    {
    public:
        CIniSection(CIniFile* owner, const QString& name) : m_pFile(owner), m_strName(name) {}
        QString GetName() const { return m_strName; }
        // False, and nothing changes, when the file already holds a section of that name.
        bool SetName(const QString& name);
        CIniKey* GetKey(const QString& name) const;
        CIniKey* AddKey(const QString& name);
        void GetKeyList(QList<CIniKey*>& list) const;
        // The value of the key, or an empty text when it is missing.
        QString GetKeyValue(const QString& name) const;
        void SetKeyValue(const QString& name, const QString& value);
        void RemoveKey(const QString& name);
        void RemoveAllKeys() { m_keys.clear(); }

    private:
        CIniFile* m_pFile;
        QString m_strName;
        std::vector<std::unique_ptr<CIniKey>> m_keys;
    };

    // Readers pass readOnly 1 (the file must exist), writers 0 (the file is created when missing).
    CIniFile(const QString& path, int readOnly);
    virtual ~CIniFile();
    CIniFile(const CIniFile&) = delete;
    CIniFile& operator=(const CIniFile&) = delete;

    virtual bool OpenIni(const QString& path);
    // Rewrites the whole file: a temporary file in the same folder, then a rename, so a
    // crash leaves either the old or the new file. False, with the old file kept, on failure.
    virtual bool WriteIni();
    virtual bool ReadIni();
    virtual void Close();

    bool IsOpen() const { return m_bOpen; }
    QString GetPath() const { return m_strPath; }
    QString GetLastError() const { return m_strError; }

    CIniSection* GetSection(const QString& name) const;
    void GetSectionList(QList<CIniSection*>& list) const;
    CIniSection* AddSection(const QString& name);
    void RemoveSection(const QString& name);
    void RemoveAllSections() { m_sections.clear(); }

    // Parses file contents (UTF-16LE bytes); used by ReadIni and by tests.
    bool ParseBytes(const QByteArray& bytes);
    // The bytes WriteIni writes.
    QByteArray SerializeBytes() const;

    // Name comparison of the format: white space trimmed, A-Z folded to a-z, nothing else.
    static bool NamesEqual(const QString& a, const QString& b);
    // Trimming of the format: the C runtime's wide white space at both ends.
    static QString TrimWhite(const QString& s);

private:
    QString m_strPath;
    int m_bReadOnly;
    bool m_bOpen = false;
    QString m_strError;
    std::vector<std::unique_ptr<CIniSection>> m_sections;
};

using CIniSection = CIniFile::CIniSection;
using CIniKey = CIniFile::CIniKey;
