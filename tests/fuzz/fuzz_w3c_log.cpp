// The web-server log reader over one file: W3C extended with its "#Fields" lines (also further
// down the file), or the native layout; every field of every record is read as the scan does.
#include "FuzzSupport.h"

#include "platform/iislog/IisLogReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = WriteFuzzFile(QStringLiteral("u_ex090501.log"), reinterpret_cast<const char*>(data), size);
    // One reader for every input, as it opens one file after another: its line buffer stays.
    static CIisLogReader reader;
    if (!reader.Open(path))
        return 0;
    QByteArray scratch;
    while (reader.ReadRecord()) {
        for (int i = 0; i < reader.FieldNames().size() + 1; ++i) {
            (void)reader.Value(i);
            if (const auto view = reader.View(i))
                (void)DecodedUtf8(*view, scratch);
        }
        (void)reader.FieldIndex(QStringLiteral("cs-uri-stem"));
        (void)reader.IntField(QStringLiteral("sc-bytes"));
        (void)reader.Field(QStringLiteral("cs-username"));
        (void)reader.DateTime();
        std::string_view date, time;
        if (reader.DateAndTimeTexts(date, time)) {
            qint64 days = 0;
            int second = 0;
            (void)ReadFixedLogDay(date, days);
            (void)ReadFixedLogTime(time, second);
        }
    }
    return 0;
}
