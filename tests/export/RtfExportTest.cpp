// Word (RTF) grid documents: golden files, read back by a small reader of the test, and the
// table rules for right edges, markers and rows without items.

#include "ExportTestSupport.h"

#include "export/ExportWriters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(RtfExport, AnalysisGridGoldenAndReadBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("analysis.doc"));
    ASSERT_TRUE(WriteAnalysisGridRtf({}, path, FixtureAnalysisGrid(), 1, FixtureContext()));
    const QByteArray rtf = ReadAll(path);
    EXPECT_TRUE(MatchesGolden(rtf, QStringLiteral("analysis.doc")));

    const RtfReadBack back = ReadRtf(rtf);
    EXPECT_TRUE(back.balanced);
    EXPECT_EQ(back.rows, 3); // the heading row and the two rows with items
    for (const char* s : {"Software : Tolvane Tessarin", "Creation Date : 6/5/2012", "Creation Time : 09:07:03 AM",
                          "Report Title: E-Mail Flow by Users - Sent emails", "Date Time:  6-1-2012, 6-30-2012",
                          "Users:  Ann,Bob", "Details of mail(s) sent by 'ann@corp.test'", "Hi, <b>you</b> & me",
                          "line\nbreak \"quoted\"", "2.50", "6/5/2012 2:07:03 PM", "Signature: ____________________"})
        EXPECT_TRUE(back.text.contains(QString::fromUtf8(s))) << s;
    // The cells' right edges step by the title's width; a row without items has no row end.
    EXPECT_TRUE(rtf.contains("\\cellx1500") && rtf.contains("\\cellx9000"));
    EXPECT_EQ(rtf.count("\\trowd"), 4);
    EXPECT_EQ(rtf.count("\\row\\pard"), 3);
    KeepForPerson(path, QStringLiteral("analysis.doc"));
}

TEST(RtfExport, BuiltinGridGoldenMarkersAndGaps)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("builtin.doc"));
    ASSERT_TRUE(WriteBuiltinGridRtf({}, path, *FixtureBuiltinGrid(), 16, FixtureContext()));
    const QByteArray rtf = ReadAll(path);
    EXPECT_TRUE(MatchesGolden(rtf, QStringLiteral("builtin.doc")));

    const RtfReadBack back = ReadRtf(rtf);
    EXPECT_TRUE(back.balanced);
    EXPECT_EQ(back.rows, 9); // the empty heading row and every grid row
    EXPECT_TRUE(back.text.contains(QStringLiteral("Attachments Per Mailbox"))); // the title above the table
    EXPECT_TRUE(back.text.contains(QStringLiteral("Helloworld")));              // CR LF removed
    EXPECT_TRUE(back.text.contains(QStringLiteral("x < y & {z}")));
    EXPECT_TRUE(rtf.contains("\\red17\\green102\\blue235;"));
    // The row with a missing cell: its third cell spans the gap (three widths).
    const qsizetype row = rtf.indexOf("\\u98  \\u46  \\u100  \\u111  \\u99  "); // b.doc
    ASSERT_GT(row, 0);
    EXPECT_EQ(rtf.indexOf("\\cellx", row), rtf.indexOf("\\cellx6000", row));
    // Marker 3: bold 12.5 points in blue.
    EXPECT_TRUE(rtf.contains("\\f1\\fs25\\cf4\\b\\caps0\\striked0\\i0\\outl0\\shad0\\scaps0\\strike0\\ulnone "
                             "\\u77  \\u97  \\u105  \\u108  \\u98  \\u111  \\u120  \\u58  \\u32  \\u66  "));
    // Marker 4: bold on silver.
    EXPECT_TRUE(rtf.contains("\\clcbpat2\\cellx2000\r\n\\pard\\plain\\ql\\tx250"));
    KeepForPerson(path, QStringLiteral("builtin.doc"));
}

TEST(RtfExport, UnknownIdsGiveZeroEdgesAndCaseMattersForMarkers)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.doc"));
    auto grid = MakeGrid({{QStringLiteral("a"), QStringLiteral("b")}});
    grid->GetCell(0, 0)->SetTag(QStringLiteral("set"));
    grid->GetCell(0, 0)->SetData(1);
    ASSERT_TRUE(WriteBuiltinGridRtf({}, path, *grid, 99, FixtureContext()));
    const QByteArray rtf = ReadAll(path);
    EXPECT_EQ(rtf.count("\\cellx0"), 2);
    EXPECT_TRUE(rtf.contains("\\u97  ")); // "set" is no marker: the text stays

    VariantTable table({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
    table.rows.append({QStringLiteral("x"), QVariant(true), QStringLiteral("z"), QStringLiteral("hidden")});
    ASSERT_TRUE(WriteAnalysisGridRtf({}, path, table, 51, FixtureContext()));
    const QByteArray folders = ReadAll(path);
    EXPECT_TRUE(folders.contains("\\cellx6000")); // three heading cells of 2000
    EXPECT_FALSE(folders.contains("\\cellx8000"));
    EXPECT_FALSE(folders.contains("\\u104  \\u105  ")); // the last column is left out
    // The unhandled boolean gives no cell; "z" takes the second place.
    const qsizetype z = folders.indexOf("\\u122  ");
    EXPECT_EQ(folders.lastIndexOf("\\cellx", z), folders.lastIndexOf("\\cellx4000", z));
}

TEST(RtfExport, AFileThatCannotBeCreatedFails)
{
    QTemporaryDir dir;
    EXPECT_FALSE(WriteAnalysisGridRtf({}, dir.filePath(QStringLiteral("no/a.doc")), FixtureAnalysisGrid(), 1,
                                      FixtureContext()));
    EXPECT_FALSE(WriteBuiltinGridRtf({}, dir.filePath(QStringLiteral("no/b.doc")), *FixtureBuiltinGrid(), 16,
                                     FixtureContext()));
}
