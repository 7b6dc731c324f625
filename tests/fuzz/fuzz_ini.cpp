// The UTF-16 INI reader over one file, and the file it would write back: what was read is
// read again from what is written, unchanged (a writer that rewrites a settings file loses
// nothing of it).
#include "FuzzSupport.h"

#include "platform/win/IniFile.h"

namespace {

// Sections and keys as text, in order. An unnamed section without keys holds nothing that a
// rewrite could keep (its keys would stand headerless at the top), so it is left out.
QString Dump(const CIniFile& ini)
{
    QString out;
    QList<CIniSection*> sections;
    ini.GetSectionList(sections);
    for (const CIniSection* s : sections) {
        QList<CIniKey*> keys;
        s->GetKeyList(keys);
        if (s->GetName().isEmpty() && keys.isEmpty())
            continue;
        out += QLatin1Char('[') + s->GetName() + QStringLiteral("]\n");
        for (const CIniKey* k : keys)
            out += k->GetKey() + QLatin1Char('=') + k->GetValue() + QLatin1Char('\n');
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The file is opened once; each input is read as the open reads the file's bytes.
    static const QString path = WriteFuzzFile(QStringLiteral("Registry.ini"), "", 0);
    static CIniFile ini(path, 1);
    static CIniFile again(path, 1);
    ini.ParseBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QString first = Dump(ini);
    QList<CIniSection*> sections;
    ini.GetSectionList(sections);
    for (const CIniSection* s : sections) {
        (void)ini.GetSection(s->GetName());
        QList<CIniKey*> keys;
        s->GetKeyList(keys);
        for (const CIniKey* k : keys)
            (void)s->GetKeyValue(k->GetKey());
    }
    again.ParseBytes(ini.SerializeBytes());
    if (Dump(again) != first)
        abort();
    return 0;
}
