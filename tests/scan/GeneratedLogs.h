#pragma once
// Generated message-tracking and W3C logs of any length, the same for the scan benchmark and
// the tests that compare the rows scans store. The tracking log is of the first comma-separated
// generation: quoted subjects with commas, directory-name senders (looked up), one recipient
// per line; the W3C log has one new path per request. Line i is written at second i from
// May 1, 2009, 00:00 (UTC), so a day holds 86,400 lines; a log may start at any line (first),
// as the next night's log goes on from the last.
// The plain tracking log numbers its message ids in order; the mail log writes what transport
// servers write: random message ids of the forms servers and mailers make, each message
// received once and delivered to a few recipients of a large population, subjects and sizes
// as people's mail has them.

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

// A number that looks random and is the same for the same seed (the mail log's lines are a
// function of their number, whatever line a log starts at).
inline quint64 Mix(quint64 x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Message id number m as one of the forms servers and mailers write: an Exchange server's hex
// digits, a GUID, a mailer's base64-like text.
inline int MessageId(quint64 m, char* out, size_t size)
{
    static const char kHex[] = "0123456789ABCDEF";
    static const char kHexSmall[] = "0123456789abcdef";
    static const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+_-=";
    static const char* const kHubs[] = {"HUB01", "HUB02", "EXCH01", "EXCH02"};
    static const char* const kMailers[] = {"mail.example.net", "mx.partner.example", "smtp.vendor.example.org"};
    quint64 r[4] = {Mix(m * 4), Mix(m * 4 + 1), Mix(m * 4 + 2), Mix(m * 4 + 3)};
    char id[96];
    int n = 0;
    switch (r[0] % 8) {
    case 0: // a GUID
        for (int k = 0; k < 32; ++k) {
            if (k == 8 || k == 12 || k == 16 || k == 20)
                id[n++] = '-';
            id[n++] = kHexSmall[(r[1 + k / 16] >> (4 * (k % 16))) & 15];
        }
        return std::snprintf(out, size, "<%.*s@%s>", n, id, kMailers[r[3] % 3]);
    case 1:
    case 2: // a mailer's
        for (int k = 0; k < 28 + int(r[3] % 16); ++k)
            id[n++] = kBase64[(k < 30 ? r[1 + k / 10] >> (6 * (k % 10)) : Mix(r[3] + quint64(k))) % 66];
        return std::snprintf(out, size, "<%.*s@%s>", n, id, kMailers[r[0] / 8 % 3]);
    default: // the organisation's own servers
        for (int k = 0; k < 40; ++k) {
            const char* digits = r[0] & 16 ? kHex : kHexSmall;
            const unsigned shift = 4u * unsigned(k % 16);
            id[n++] = digits[(r[1 + k / 16] >> shift) & 15];
        }
        return std::snprintf(out, size, "<%.*s@%s.corp.example>", n, id, kHubs[r[3] % 4]);
    }
}

// A mail address of a population of 8,000 people, a quarter of them outside.
inline int MailAddress(quint64 r, char* out, size_t size)
{
    static const char* const kFirst[] = {"anna", "bert", "carla", "david", "elena", "frank", "greta", "hans", "ines",
                                         "jonas", "katrin", "lukas", "maria", "nils", "olga", "paul", "rita", "stefan",
                                         "tanja", "uwe"};
    static const char* const kLast[] = {"berg", "fischer", "hoffmann", "klein", "koch", "lang", "meyer", "neumann",
                                        "schmidt", "schulz", "wagner", "weber", "wolf", "zimmermann"};
    static const char* const kOutside[] = {"example.net", "partner.example", "vendor.example.org", "mail.example.com"};
    const quint64 person = r % 8000;
    if (person < 6000)
        return std::snprintf(out, size, "%s.%s%llu@corp.example", kFirst[person % 20], kLast[person / 20 % 14],
                             static_cast<unsigned long long>(person / 280));
    return std::snprintf(out, size, "%s%llu@%s", kLast[person % 14], static_cast<unsigned long long>(person / 14),
                         kOutside[person % 4]);
}

inline int Clock(long i, char* out, size_t size)
{
    const long s = i % 86400;
    return std::snprintf(out, size, "%02ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
}

// The head of a message-tracking log of the first comma-separated generation.
constexpr char kTrackingHeader[] =
    "#Software: Microsoft Exchange Server\r\n#Version: 8.0.0.0\r\n#Log-type: Message Tracking Log\r\n"
    "#Fields: date-time,client-ip,client-hostname,server-ip,server-hostname,source-context,connector-id,"
    "source,event-id,internal-message-id,message-id,recipient-address,recipient-status,total-bytes,"
    "recipient-count,related-recipient-address,reference,message-subject,sender-address,return-path,"
    "message-info\r\n";

} // namespace generated_logs

inline void WriteGeneratedTrackingLog(const QString& path, long lines, long first = 0)
{
    generated_logs::Write(
        path,
        generated_logs::kTrackingHeader,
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

// A message-tracking log as transport servers write it: each message received (RECEIVE) once,
// then delivered (DELIVER) to up to three recipients, a line a second; random message ids.
inline void WriteGeneratedMailLog(const QString& path, long lines, long first = 0)
{
    static const char* const kSubjects[] = {"RE: Quarterly budget review", "FW: Meeting notes, %u May",
                                            "Invoice %u", "Your order %u has shipped",
                                            "Weekly status report", "RE: RE: Travel plans for %u",
                                            "Lunch?", "Ticket #%u: printer on floor 3, \"\"out of toner\"\"",
                                            "Out of Office: Project Alpha", "Schedule for next week",
                                            "Contract draft v%u", "Newsletter: May edition"};
    generated_logs::Write(
        path,
        generated_logs::kTrackingHeader,
        lines, first, [](long i, const char* day, char* out, size_t size) {
            char clock[16], id[96], recipient[80], sender[80], subject[96];
            generated_logs::Clock(i, clock, sizeof clock);
            const quint64 message = quint64(i) / 4, step = quint64(i) % 4; // 0 received, 1-3 delivered
            const quint64 r = generated_logs::Mix(message ^ 0x5DEECE66Dull);
            generated_logs::MessageId(message, id, sizeof id);
            generated_logs::MailAddress(generated_logs::Mix(message * 8 + step), recipient, sizeof recipient);
            // Half the senders are the organisation's people by their directory names.
            char returnPath[80];
            if (r & 1) {
                std::snprintf(sender, sizeof sender, "/o=Corp/ou=AG/cn=Recipients/cn=sender%llu",
                              static_cast<unsigned long long>(r % 200));
                std::snprintf(returnPath, sizeof returnPath, "sender%llu@corp.example", static_cast<unsigned long long>(r % 200));
            } else {
                generated_logs::MailAddress(r >> 8, sender, sizeof sender);
                std::snprintf(returnPath, sizeof returnPath, "%s", sender);
            }
            std::snprintf(subject, sizeof subject, kSubjects[(r >> 20) % 12], unsigned((r >> 24) % 9000 + 1));
            // Most mail is small, some carries attachments of megabytes.
            const quint64 bytes = (r >> 40) % 8 == 0 ? 200000 + (r >> 16) % 9800000 : 2000 + (r >> 16) % 60000;
            const long received = long(message) * 4; // the second the message came in
            char origin[16];
            generated_logs::Clock(received, origin, sizeof origin);
            return std::snprintf(out, size,
                                 "%sT%s.%03dZ,10.1.%d.%d,%s%02d,10.0.0.%d,HUB0%d,%s,%s,%s,%s,%llu,%s,%s,%s,%llu,%d,,,"
                                 "\"%s\",%s,%s,%sT%s.000Z,,,,,\r\n",
                                 day, clock, int(r % 1000), int(r >> 8 & 63), int(r >> 14 & 255),
                                 step == 0 ? "client" : "hub", int(step == 0 ? r % 90 : r % 4 + 1),
                                 int(r % 4 + 1), int(r % 4 + 1),
                                 step == 0 ? "08CBD3E0A7E1B2F4;250 2.6.0" : "",
                                 step == 0 ? "Default HUB0" : "", step == 0 ? "SMTP" : "STOREDRIVER",
                                 step == 0 ? "RECEIVE" : "DELIVER", static_cast<unsigned long long>(message % 1000000),
                                 id, recipient, step == 0 ? "250 2.1.5 Recipient OK" : "250",
                                 static_cast<unsigned long long>(bytes), int(step == 0 ? 3 : 1), subject, sender,
                                 returnPath, day, origin);
        });
}
