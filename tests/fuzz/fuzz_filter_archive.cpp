// A report schedule's filter file: the archive read into a filter as the schedule reads it,
// and a filter that read whole stored again.
#include "FuzzSupport.h"

#include "data/Archive.h"
#include "data/Filter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = WriteFuzzFile(QStringLiteral("Filter_Weekly.data"), reinterpret_cast<const char*>(data), size);
    CFilter filter;
    QString error;
    if (ReadFilterFile(path, filter, &error) != FilterFileResult::Loaded)
        return 0;
    (void)filter.GetConditionTexts();
    QByteArray stored;
    CArchive out(&stored);
    filter.m_nReportId = 76;
    filter.Serialize(out);
    return 0;
}
