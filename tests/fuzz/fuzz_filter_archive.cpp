// A report schedule's filter file: the archive read into a filter as the schedule reads the
// file's bytes, and a filter that read whole stored again.
#include "data/Archive.h"
#include "data/Filter.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFilter filter;
    try {
        CArchive in(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
        filter.Serialize(in);
    } catch (const CArchiveException&) {
        return 0;
    }
    (void)filter.GetConditionTexts();
    (void)filter.PropertyAttribute(filter.m_arrPropertyTitles.value(0));
    QByteArray stored;
    CArchive out(&stored);
    filter.m_nReportId = 76;
    filter.Serialize(out);
    return 0;
}
