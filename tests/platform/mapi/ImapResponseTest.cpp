// Responses of IMAP and ManageSieve servers broken into their parts.

#include "platform/mapi/ImapResponse.h"

#include "platform/mapi/MailError.h"

#include <gtest/gtest.h>

namespace {

// Raw server lines go through ParseImapResponse, which sorts them into tagged, untagged and
// continuation responses and splits status, code and data. The data is a tree of ImapValue,
// searched by name with ImapPairValue or by position with At. Beside it stand the helpers for
// literals and quoting, and ParseImapTokens, which reads values without a response around them.
// Input nested too deeply ends in a MailError.
TEST(ImapResponse, StatusResponsesWithCodes)
{
    const ImapResponse tagged = ParseImapResponse("T7 NO [AUTHENTICATIONFAILED] Authentication failed.\r\n");
    EXPECT_EQ(tagged.kind, ImapResponse::Kind::Tagged);
    EXPECT_EQ(tagged.tag, "T7");
    EXPECT_EQ(tagged.status, "NO");
    EXPECT_EQ(tagged.code, "AUTHENTICATIONFAILED");
    // The code loses its brackets, while the message for the user keeps them and drops the line
    // end.
    EXPECT_EQ(tagged.Message(), QStringLiteral("[AUTHENTICATIONFAILED] Authentication failed."));

    const ImapResponse untagged = ParseImapResponse("* OK [UIDVALIDITY 1797374151] UIDs valid");
    EXPECT_EQ(untagged.kind, ImapResponse::Kind::Untagged);
    EXPECT_EQ(untagged.code, "UIDVALIDITY 1797374151");

    EXPECT_EQ(ParseImapResponse("+ ").kind, ImapResponse::Kind::Continuation);
}

TEST(ImapResponse, DataWithListsLiteralsSectionsAndNil)
{
    // A literal assembled in place, a section with blanks in brackets, NIL and quoted text.
    const QByteArray raw = "* 12 FETCH (UID 7 FLAGS (\\Seen $Forwarded) BODY[HEADER.FIELDS (IMPORTANCE X-PRIORITY)] {20}\r\n"
                           "Importance: high\r\n\r\n ENVELOPE (NIL \"a \\\"quoted\\\" subject\"))";
    // The 20 bytes of the literal are the 16 of "Importance: high" and two CRLF. They are taken by
    // count, so the line ends inside do not end the response.
    const ImapResponse r = ParseImapResponse(raw);
    EXPECT_EQ(r.Name(), "FETCH");
    EXPECT_EQ(r.Number(), 12);
    // The number and the name are values 0 and 1 of the data, the list of items is value 2.
    const ImapValue& items = r.data.value(2);
    // Names are found whatever their case.
    EXPECT_EQ(ImapPairValue(items, "uid").Number(), 7);
    EXPECT_EQ(ImapPairValue(items, "FLAGS").Count(), 2);
    EXPECT_EQ(ImapPairValue(items, "FLAGS").At(1).text, "$Forwarded");
    EXPECT_EQ(ImapPairValue(items, "BODY[HEADER.FIELDS (IMPORTANCE X-PRIORITY)]").text, "Importance: high\r\n\r\n");
    const ImapValue& envelope = ImapPairValue(items, "ENVELOPE");
    EXPECT_TRUE(envelope.At(0).IsNil());
    EXPECT_EQ(envelope.At(1).text, "a \"quoted\" subject");
    EXPECT_TRUE(envelope.At(9).IsNil()); // beyond the end
}

// The length tells a reader how many bytes still belong to the response after this line. "{5+}" is
// the form sent without waiting for the server, "~{1000}" the one for binary data. No announcement
// gives -1, because 0 is a valid length.
TEST(ImapResponse, LiteralAnnouncements)
{
    EXPECT_EQ(TrailingLiteralLength("* LIST () \"/\" {12}"), 12);
    EXPECT_EQ(TrailingLiteralLength("T1 LOGIN {5+}"), 5);
    EXPECT_EQ(TrailingLiteralLength("* 1 FETCH (BINARY[2] ~{1000}\r\n"), 1000);
    EXPECT_EQ(TrailingLiteralLength("* OK done"), -1);
    EXPECT_EQ(ImapQuoted("a\"b\\c"), QByteArray("\"a\\\"b\\\\c\""));
}

TEST(ImapResponse, NestingDeeperThanAnyStructureIsRefused)
{
    const auto nested = [](int depth) {
        return "* 1 FETCH (BODYSTRUCTURE " + QByteArray(depth, '(') + "\"text\"" + QByteArray(depth, ')') + ")";
    };
    // Two levels are the response's own: the FETCH items and the body structure's list.
    const ImapResponse deep = ParseImapResponse(nested(255));
    const ImapValue* v = &ImapPairValue(deep.data.value(2), "BODYSTRUCTURE");
    int levels = 1;
    // The count starts at 1 for the list of FETCH items and grows with each list inside it: 255
    // more make 256, the deepest that is accepted.
    for (; v->IsList() && v->Count() == 1; v = &v->At(0))
        ++levels;
    EXPECT_EQ(levels, 256);
    EXPECT_EQ(v->text, "text");
    // 256 lists within the FETCH items make 257 levels, one too many. 200000 must end in the same
    // exception and not in an exhausted stack.
    for (const int depth : {256, 200000}) {
        try {
            ParseImapResponse(nested(depth));
            ADD_FAILURE() << depth << " levels were read";
        } catch (const MailError& e) {
            EXPECT_TRUE(e.Text().contains(QStringLiteral("nested more than 256 levels"))) << e.Text().toStdString();
        }
    }
    EXPECT_THROW(ParseImapTokens(QByteArray(200000, '(')), MailError); // ManageSieve's lines too
}

} // namespace
