// What the mailbox store reads from an IMAP server: rights, rule actions, message states,
// priorities, times and attachments.

#include "platform/mapi/MailMappings.h"
#include "platform/mapi/SieveScript.h"

#include <gtest/gtest.h>

namespace {

// The mapping functions take text or flags as a server sends them and return the store's own
// values, so the tests need no connection and mostly compare tables of input and result. Sieve
// scripts go through ParseSieveRules, which yields one rule with its actions for each top-level
// command that counts as one. Body structures are first read by ParseImapTokens, and its first
// value is handed to AttachmentsFromBodyStructure.
TEST(MailMappings, ImapRightsToPermissionBits)
{
    struct Case { QByteArray rights; quint32 bits; };
    // Each right adds its bits to the others: "w" accounts for the 0x28 between 0x401 and 0x429.
    // The order of the letters does not matter, and the obsolete c and d add nothing to a set that
    // is already full.
    const Case cases[] = {
        {"", 0},
        {"l", 0x400},
        {"lr", 0x401},
        {"lrw", 0x429},
        {"lrswipkxtea", 0x5FB},    // every right: a folder owner's full rights
        {"lrwstipekxacd", 0x5FB},  // with the obsolete c and d
        {"sp", 0},                 // no bit of their own
        {"i", 0x2},
        {"t", 0x50},
        {"a", 0x100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PermissionBitsFromImapRights(c.rights), c.bits) << c.rights.constData();
}

TEST(MailMappings, SieveScriptsToRules)
{
    // The script holds what a simple search for braces and semicolons would trip over: a "}"
    // inside a string, comments in both styles, and a text block that runs to a line with a single
    // dot.
    const QString script = QStringLiteral(
        "require [\"fileinto\", \"imap4flags\", \"copy\", \"vacation\"];\n"
        "# Reports to their folder\n"
        "if header :contains \"subject\" [\"report\", \"}\"] {\n"
        "  fileinto \"Reports\";\n"
        "  addflag \"\\\\Seen\";\n"
        "}\n"
        "if address :is \"from\" \"boss@example.com\" { redirect \"a@b.example\"; discard; }\n"
        "/* copies */\n"
        "if size :over 1M { fileinto :copy \"Big\"; } elsif true { addflag \"$Label1\"; } else { keep; }\n"
        "\n"
        "# not right above\n"
        "\n"
        "vacation :days 7 text:\n"
        "Away.\n"
        "..dot\n"
        ".\n"
        ";\n"
        "if true { keep; }\n"
        "stop;\n");
    const QList<SieveRule> rules = ParseSieveRules(script);
    // An if with its elsif and else counts as one rule, and vacation is one without any test. The
    // require and stop commands make none.
    ASSERT_EQ(rules.size(), 5);
    using namespace MailRuleAction;
    EXPECT_EQ(rules.at(0).name, QStringLiteral("Reports to their folder"));
    // Actions keep the order of the script. The flag is \Seen once C++ and Sieve have each taken
    // off their backslashes, and setting it means marking as read.
    EXPECT_EQ(rules.at(0).actions, (QList<int>{Move, MarkAsRead}));
    // Without a comment above it a rule is named by its place in the script, counted from 1.
    EXPECT_EQ(rules.at(1).name, QStringLiteral("Rule 2"));
    EXPECT_EQ(rules.at(1).actions, (QList<int>{Forward, Delete}));
    EXPECT_EQ(rules.at(2).name, QStringLiteral("copies"));
    // With :copy, fileinto is a copy instead of a move, and a flag other than \Seen is a tag. The
    // branches are joined into one list, to which keep adds nothing.
    EXPECT_EQ(rules.at(2).actions, (QList<int>{Copy, Tag}));
    // A blank line parts the comment from the command, so it does not name the rule.
    EXPECT_EQ(rules.at(3).name, QStringLiteral("Rule 4"));
    EXPECT_EQ(rules.at(3).actions, (QList<int>{OofReply}));
    EXPECT_TRUE(rules.at(4).actions.isEmpty()); // keep only: a rule without a listed action
    EXPECT_TRUE(ParseSieveRules(QStringLiteral("require \"fileinto\";\n")).isEmpty());
    EXPECT_EQ(RuleActionFromSieve(QStringLiteral("reject"), {}, {}), Bounce);
    // One string may hold several flags with blanks between them. \seen is found in second place
    // and in lower case.
    EXPECT_EQ(RuleActionFromSieve(QStringLiteral("setflag"), {}, {QStringLiteral("\\Flagged \\seen")}), MarkAsRead);
}

TEST(MailMappings, FlagsAndPriorities)
{
    // Unread means that \Seen is absent; \Recent has no say in it.
    EXPECT_TRUE(IsUnreadFromFlags({"\\Recent"}));
    EXPECT_FALSE(IsUnreadFromFlags({"\\seen"}));
    EXPECT_EQ(LastVerbFromFlags({"\\Seen", "\\Answered"}), MailVerb::ReplyToSender);
    // A message both answered and forwarded counts as forwarded.
    EXPECT_EQ(LastVerbFromFlags({"\\Answered", "$Forwarded"}), MailVerb::Forward);
    EXPECT_EQ(LastVerbFromFlags({"\\Seen"}), 0);

    struct Case { QByteArray headers; int priority; };
    // 0 is low, 1 normal and 2 high; without any of the headers the result is 1. In the last case
    // X-Priority alone would give 2, but Importance says normal and goes first.
    const Case cases[] = {
        {"", 1},
        {"Importance: High\r\n", 2},
        {"importance: low\r\n", 0},
        {"X-Priority: 1 (Highest)\r\n", 2},
        {"X-Priority: 5\r\n", 0},
        {"Priority: non-urgent\r\n", 0},
        {"Importance:\r\n normal\r\nX-Priority: 1\r\n", 1}, // folded; Importance decides
    };
    for (const Case& c : cases)
        EXPECT_EQ(PriorityFromHeaders(c.headers), c.priority) << c.headers.constData();
    EXPECT_EQ(WellKnownNameFromSpecialUse({"\\HasNoChildren", "\\Junk"}), QStringLiteral("junk e-mail"));
}

TEST(MailMappings, Times)
{
    // IMAP pads a day of one digit with a blank, which must not spoil the parsing. 14:07:09 at
    // +0100 is 13:07:09 in UTC.
    const QDateTime internal = ParseInternalDate(" 5-Mar-2013 14:07:09 +0100");
    ASSERT_TRUE(internal.isValid());
    EXPECT_EQ(internal.toUTC(), QDateTime(QDate(2013, 3, 5), QTime(13, 7, 9), Qt::UTC));
    EXPECT_FALSE(ParseInternalDate("yesterday").isValid());
    // Mail dates may end in a comment in parentheses, here the zone's name; the numeric offset
    // decides.
    EXPECT_EQ(ParseHeaderDate("Tue, 12 Mar 2013 10:00:00 +0000 (UTC)").toUTC(),
              QDateTime(QDate(2013, 3, 12), QTime(10, 0), Qt::UTC));
}

TEST(MailMappings, AttachmentsOfBodyStructures)
{
    // mixed: a text body, a named PDF, an enclosed message, an unnamed inline image and an
    // RFC 2231 file name in two pieces inside a nested multipart.
    const QByteArray structure =
        "((\"text\" \"plain\" (\"charset\" \"us-ascii\") NIL NIL \"7bit\" 25 1 NIL NIL NIL NIL)"
        "(\"application\" \"pdf\" (\"name\" \"b.pdf\") NIL NIL \"base64\" 3422 NIL (\"attachment\" (\"filename\" \"b.pdf\")) NIL NIL)"
        "(\"message\" \"rfc822\" NIL NIL NIL \"7bit\" 400 (NIL \"Old news\" NIL NIL NIL NIL NIL NIL NIL NIL) "
        "(\"text\" \"plain\" NIL NIL NIL \"7bit\" 10 1 NIL NIL NIL NIL) 12 NIL NIL NIL NIL)"
        "((\"image\" \"png\" NIL \"<logo>\" NIL \"base64\" 100 NIL (\"inline\" NIL) NIL NIL)"
        "(\"application\" \"octet-stream\" NIL NIL NIL \"base64\" 780 NIL (\"attachment\" (\"filename*0*\" \"utf-8''Pr%C3%BC\" \"filename*1\" \"fung.bin\")) NIL NIL)"
        " \"related\" NIL NIL NIL) \"mixed\" (\"boundary\" \"x\") NIL NIL NIL)";
    const QList<MailAttachmentPart> parts = AttachmentsFromBodyStructure(ParseImapTokens(structure).value(0));
    // Of the five parts that are not multiparts, the text body and the unnamed inline image are no
    // attachments.
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts.at(0).section, "2");
    EXPECT_EQ(parts.at(0).fileName, QStringLiteral("b.pdf"));
    // The size is that of the base64 text as the server states it, not of the decoded file.
    EXPECT_EQ(parts.at(0).encodedSize, 3422);
    EXPECT_EQ(parts.at(1).section, "3");
    // The enclosed message has no file name, so the subject in its envelope serves as one.
    EXPECT_EQ(parts.at(1).fileName, QStringLiteral("Old news"));
    // Sections count from 1 at each level: the second part within the fourth.
    EXPECT_EQ(parts.at(2).section, "4.2");
    // The first piece is percent-encoded UTF-8, where %C3%BC is one letter, and the second is
    // plain. They are joined by their numbers.
    EXPECT_EQ(parts.at(2).fileName, QStringLiteral("Pr\u00fcfung.bin"));

    // A message that is a single named part is all attachment; a plain one has none.
    EXPECT_EQ(AttachmentsFromBodyStructure(ParseImapTokens(
                  "(\"application\" \"pdf\" (\"name\" \"scan.pdf\") NIL NIL \"base64\" 78 NIL NIL NIL NIL)").value(0))
                  .value(0).section, "1");
    EXPECT_TRUE(AttachmentsFromBodyStructure(ParseImapTokens(
                    "(\"text\" \"plain\" NIL NIL NIL \"7bit\" 10 1 NIL NIL NIL NIL)").value(0)).isEmpty());
    // 78 bytes are one line of 76 characters and its CRLF. Only the 76 carry data, 3 bytes for
    // every 4 characters, which gives 57.
    EXPECT_EQ(EstimatedDecodedSize(78, "base64"), 57);
    // For other encodings the size is passed on as it is.
    EXPECT_EQ(EstimatedDecodedSize(78, "quoted-printable"), 78);
}

} // namespace
