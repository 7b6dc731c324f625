// The UTF-16 INI reader over one file, and the file it would write back: what was read is
// read again from what is written, unchanged (a writer that rewrites a settings file loses
// nothing of it).
#include "FuzzSupport.h"

#include "platform/win/IniFile.h"

namespace {

// Sections and keys as text, in order.
QString Dump(const CIniFile& ini)
{
    QString out;
    QList<CIniSection*> sections;
    ini.GetSectionList(sections);
    for (const CIniSection* s : sections) {
        out += QLatin1Char('[') + s->GetName() + QStringLiteral("]\n");
        QList<CIniKey*> keys;
        s->GetKeyList(keys);
        for (const CIniKey* k : keys)
            out += k->GetKey() + QLatin1Char('=') + k->GetValue() + QLatin1Char('\n');
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = WriteFuzzFile(QStringLiteral("Registry.ini"), reinterpret_cast<const char*>(data), size);
    CIniFile ini(path, 1);
    if (!ini.IsOpen())
        return 0;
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
    const QByteArray written = ini.SerializeBytes();
    CIniFile again(path, 1);
    again.ParseBytes(written);
    if (Dump(again) != first)
        abort();
    return 0;
}
