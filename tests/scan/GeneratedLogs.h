#pragma once
// Generated message-tracking and W3C logs of any length, the same for the scan benchmark and
// the tests that compare the rows scans store. The tracking log is of the first comma-separated
// generation: quoted subjects with commas, directory-name senders (looked up), one recipient
// per line; the W3C log has one new path per request. Line i is written at second i from
// May 1, 2009, 00:00 (UTC), so a day holds 86,400 lines; a log may start at any line (first),
// as the next night's log goes on from the last.

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QString>

#include <cstdio>

namespace generated_logs {

// Writes lines [first, first + lines) through line(i, day, buffer), in blocks of a megabyte.
template <class Line>
void Write(const QString& path, const char* header, long lines, long first, Line line)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(header);
    QByteArray buf;
    char day[16] = {};
    long dayNumber = -1;
    for (long i = first; i < first + lines; ++i) {
        if (i / 86400 != dayNumber) {
            dayNumber = i / 86400;
            const QByteArray text = QDate(2009, 5, 1).addDays(dayNumber).toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
            std::snprintf(day, sizeof day, "%s", text.constData());
        }
        char text[512];
        const int n = line(i, day, text, sizeof text);
        buf.append(text, n);
        if (buf.size() > (1 << 20)) {
            f.write(buf);
            buf.clear();
        }
    }
    f.write(buf);
}

inline int Clock(long i, char* out, size_t size)
{
    const long s = i % 86400;
    return std::snprintf(out, size, "%02ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
}

} // namespace generated_logs

inline void WriteGeneratedTrackingLog(const QString& path, long lines, long first = 0)
{
    generated_logs::Write(
        path,
        "#Software: Microsoft Exchange Server\r\n#Version: 8.0.0.0\r\n#Log-type: Message Tracking Log\r\n"
        "#Fields: date-time,client-ip,client-hostname,server-ip,server-hostname,source-context,connector-id,"
        "source,event-id,internal-message-id,message-id,recipient-address,recipient-status,total-bytes,"
        "recipient-count,related-recipient-address,reference,message-subject,sender-address,return-path,"
        "message-info\r\n",
        lines, first, [](long i, const char* day, char* out, size_t size) {
            char clock[16];
            generated_logs::Clock(i, clock, sizeof clock);
            const long host = i % 200;
            return std::snprintf(out, size,
                                 "%sT%s.123Z,10.0.0.%ld,client%ld,10.0.0.1,SRV1,,,SMTP,%s,%ld,<msg%ld@corp.example>,"
                                 "user%ld@corp.example,250,%ld,1,,,\"Report %ld, part %ld\",/o=Corp/ou=AG/cn=Recipients/"
                                 "cn=sender%ld,sender%ld@corp.example,%sT05:03:00.000Z,,,,,\r\n",
                                 day, clock, host, host, i % 2 ? "DELIVER" : "SEND", i, i, i % 1000, 1000 + i % 50000, i,
                                 i % 7, host, host, day);
        });
}

inline void WriteGeneratedW3cLog(const QString& path, long lines, long first = 0)
{
    generated_logs::Write(
        path,
        "#Software: Microsoft Internet Information Services 6.0\r\n#Version: 1.0\r\n"
        "#Fields: date time s-computername s-ip cs-method cs-uri-stem cs-uri-query cs-username c-ip cs(Cookie) "
        "sc-bytes cs-bytes\r\n",
        lines, first, [](long i, const char* day, char* out, size_t size) {
            char clock[16];
            generated_logs::Clock(i, clock, sizeof clock);
            const long user = i % 1000;
            return std::snprintf(out, size,
                                 "%s %s SRV1 10.0.0.1 GET /exchange/user%ld/Inbox/Item%ld.EML cmd=open CORP\\User%ld "
                                 "10.0.1.%ld s=%ld %ld 300\r\n",
                                 day, clock, user, i, user, i % 250, i, 1000 + i % 9000);
        });
}
