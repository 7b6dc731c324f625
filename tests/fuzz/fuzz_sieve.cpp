// ManageSieve: the server's responses off the stream as the client takes them (the script
// list, the script as a literal), and the rules read from the script. An input whose first
// byte is even is a conversation; one whose first byte is odd is a script.
#include "FuzzSupport.h"

#include "platform/mapi/ImapResponse.h"
#include "platform/mapi/SieveScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    if (data[0] & 1) {
        (void)ParseSieveRules(QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1)));
        return 0;
    }
    FuzzTransport transport(data + 1, size - 1);
    MailResponseReader reader(transport);
    try {
        QString active;
        while (true) {
            const QByteArray line = reader.ReadResponse();
            const QList<ImapValue> tokens = ParseImapTokens(line);
            if (tokens.size() >= 2 && tokens.at(1).Upper() == "ACTIVE")
                active = QString::fromUtf8(tokens.first().text);
            else if (tokens.value(0).type == ImapValue::Type::String)
                (void)ParseSieveRules(QString::fromUtf8(tokens.first().text));
        }
    } catch (const MailError&) {
    }
    return 0;
}
