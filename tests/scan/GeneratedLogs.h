#pragma once
// Generated message-tracking and W3C logs of any length, the same for the scan benchmark and
// the tests that compare the rows scans store. The tracking log is of the first comma-separated
// generation: quoted subjects with commas, directory-name senders (looked up), one recipient
// per line; the W3C log has one new path per request.

#include <QByteArray>
#include <QFile>
#include <QString>

inline void WriteGeneratedTrackingLog(const QString& path, long lines)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#Software: Microsoft Exchange Server\r\n#Version: 8.0.0.0\r\n#Log-type: Message Tracking Log\r\n"
            "#Fields: date-time,client-ip,client-hostname,server-ip,server-hostname,source-context,connector-id,"
            "source,event-id,internal-message-id,message-id,recipient-address,recipient-status,total-bytes,"
            "recipient-count,related-recipient-address,reference,message-subject,sender-address,return-path,"
            "message-info\r\n");
    QByteArray buf;
    for (long i = 0; i < lines; ++i) {
        const int h = static_cast<int>((i / 3600) % 24), m = static_cast<int>((i / 60) % 60), s = static_cast<int>(i % 60);
        buf += QStringLiteral("2009-05-01T%1:%2:%3.123Z,10.0.0.%4,client%4,10.0.0.1,SRV1,,,SMTP,%5,%6,<msg%6@corp.example>,"
                              "user%7@corp.example,250,%8,1,,,\"Report %6, part %9\",/o=Corp/ou=AG/cn=Recipients/cn=sender%4,"
                              "sender%4@corp.example,2009-05-01T05:03:00.000Z,,,,,\r\n")
                   .arg(h, 2, 10, QLatin1Char('0'))
                   .arg(m, 2, 10, QLatin1Char('0'))
                   .arg(s, 2, 10, QLatin1Char('0'))
                   .arg(i % 200)
                   .arg(i % 2 ? QStringLiteral("DELIVER") : QStringLiteral("SEND"))
                   .arg(i)
                   .arg(i % 1000)
                   .arg(1000 + i % 50000)
                   .arg(i % 7)
                   .toUtf8();
        if (buf.size() > (1 << 20)) {
            f.write(buf);
            buf.clear();
        }
    }
    f.write(buf);
}

inline void WriteGeneratedW3cLog(const QString& path, long lines)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#Software: Microsoft Internet Information Services 6.0\r\n#Version: 1.0\r\n"
            "#Fields: date time s-computername s-ip cs-method cs-uri-stem cs-uri-query cs-username c-ip cs(Cookie) "
            "sc-bytes cs-bytes\r\n");
    QByteArray buf;
    for (long i = 0; i < lines; ++i) {
        buf += QStringLiteral("2009-05-01 %1:%2:%3 SRV1 10.0.0.1 GET /exchange/user%4/Inbox/Item%5.EML cmd=open "
                              "CORP\\User%4 10.0.1.%6 s=%5 %7 300\r\n")
                   .arg(static_cast<int>((i / 3600) % 24), 2, 10, QLatin1Char('0'))
                   .arg(static_cast<int>((i / 60) % 60), 2, 10, QLatin1Char('0'))
                   .arg(static_cast<int>(i % 60), 2, 10, QLatin1Char('0'))
                   .arg(i % 1000)
                   .arg(i)
                   .arg(i % 250)
                   .arg(1000 + i % 9000)
                   .toUtf8();
        if (buf.size() > (1 << 20)) {
            f.write(buf);
            buf.clear();
        }
    }
    f.write(buf);
}
