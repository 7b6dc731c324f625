// CSV: the file form of the writer, the grid writers against golden files, and failures.

#include "ExportTestSupport.h"

#include "export/CsvFile.h"
#include "export/ExportWriters.h"
#include "platform/win/Utf16Text.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(CsvFile, ExtensionBomCellsAndLineEnds)
{
    QTemporaryDir dir;
    const struct { const char* given; const char* opened; } paths[] = {
        {"report", "report.csv"}, {"report.csv", "report.csv"}, {"report.CSV", "report.CSV.csv"},
        {"report.csv.old", "report.csv.old"},
    };
    for (const auto& p : paths) {
        CMakeCsvFile csv;
        ASSERT_EQ(csv.OpenFile(dir.filePath(QString::fromLatin1(p.given))), 1);
        EXPECT_EQ(csv.Path(), dir.filePath(QString::fromLatin1(p.opened)));
        EXPECT_EQ(csv.Close(), 4096);
        EXPECT_EQ(ReadAll(dir.filePath(QString::fromLatin1(p.opened))), QByteArray("\xFF\xFE", 2)) << p.given;
    }

    CMakeCsvFile csv;
    ASSERT_EQ(csv.OpenFile(dir.filePath(QStringLiteral("rows.csv"))), 1);
    EXPECT_EQ(csv.WriteRow({QStringLiteral("a"), QStringLiteral("b")}, 2), 1);
    EXPECT_EQ(csv.WriteRow({QString()}, 1), 1);
    EXPECT_EQ(csv.WriteColumnNames({}), 1);
    EXPECT_EQ(csv.WriteRow({}, 0), 1);
    EXPECT_EQ(csv.Close(), 4096);
    EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("rows.csv"))),
              QByteArray("\xFF\xFE" "a\0\t\0b\0\r\0\n\0\r\0\n\0", 16));
}

TEST(CsvFile, CellsThatWouldShiftCellsOrLinesAreQuoted)
{
    EXPECT_EQ(CsvField(QStringLiteral("plain text")), QStringLiteral("plain text"));
    EXPECT_EQ(CsvField(QStringLiteral("Hello, world")), QStringLiteral("\"Hello, world\""));
    EXPECT_EQ(CsvField(QStringLiteral("a\tb")), QStringLiteral("\"a\tb\""));
    EXPECT_EQ(CsvField(QStringLiteral("a\r\nb")), QStringLiteral("\"a\r\nb\""));
    EXPECT_EQ(CsvField(QStringLiteral("say \"hi\"")), QStringLiteral("\"say \"\"hi\"\"\""));
}

TEST(CsvFile, AFailedFileIsReportedAndRemoved)
{
    QTemporaryDir dir;
    CMakeCsvFile missing;
    EXPECT_EQ(missing.OpenFile(dir.filePath(QStringLiteral("no/such/folder/r"))), 0);
    EXPECT_EQ(missing.ErrorText(), QStringLiteral("Unable to open this file"));

    // A row that claims more cells than it has fails, and the file goes.
    CMakeCsvFile csv;
    ASSERT_EQ(csv.OpenFile(dir.filePath(QStringLiteral("short.csv"))), 1);
    EXPECT_EQ(csv.WriteRow({QStringLiteral("a")}, 2), 0);
    EXPECT_EQ(csv.Close(), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("short.csv"))));
}

// A row written field by field, from Latin-1 or UTF-16 text, is the row of whole fields.
TEST(CsvFile, FieldByFieldRowsAreTheRowsOfWholeFields)
{
    const struct
    {
        const char* text; // UTF-8
        bool isNumber;
    } cells[] = {
        {"plain", false}, {"", false},          {"-", false},         {"=1+2", false}, {"-3", true},
        {"say \"hi\", then", false},          {"\r=x\n", false},    {"caf\xc3\xa9 \xc3\xbf", false},
        {"@\xc3\xa9,\"", false},               {"\xe2\x9c\x93 \"ok\"", false}, {"+7", false},
    };
    QTemporaryDir dir;
    CMakeCsvFile whole, byField;
    ASSERT_EQ(whole.OpenFile(dir.filePath(QStringLiteral("whole.csv"))), 1);
    ASSERT_EQ(byField.OpenFile(dir.filePath(QStringLiteral("fields.csv"))), 1);
    QStringList fields;
    for (const auto& c : cells) {
        const QString text = QString::fromUtf8(c.text);
        fields << CsvField(text, c.isNumber);
        const QByteArray latin1 = text.toLatin1();
        const bool fitsLatin1 = QString::fromLatin1(latin1) == text;
        // The same field from a UTF-16 view and, where it fits, from a Latin-1 one.
        ASSERT_EQ(byField.WriteField(text, c.isNumber), 1);
        if (fitsLatin1) {
            ASSERT_EQ(byField.WriteField(QLatin1StringView(latin1), c.isNumber), 1);
            fields << CsvField(text, c.isNumber);
        }
    }
    ASSERT_EQ(byField.EndRow(), 1);
    ASSERT_EQ(byField.EndRow(), 1); // a row without fields writes nothing
    ASSERT_EQ(whole.WriteRow(fields, static_cast<int>(fields.size())), 1);
    // A field longer than the file's buffer goes whole.
    const QString longField = QString(3 << 20, u'\u00e9') + u',';
    ASSERT_EQ(byField.WriteField(longField), 1);
    ASSERT_EQ(byField.WriteField(QStringLiteral("7"), true), 1);
    ASSERT_EQ(byField.EndRow(), 1);
    ASSERT_EQ(whole.WriteRow({CsvField(longField), QStringLiteral("7")}, 2), 1);
    ASSERT_EQ(whole.Close(), 4096);
    ASSERT_EQ(byField.Close(), 4096);
    EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("fields.csv"))), ReadAll(dir.filePath(QStringLiteral("whole.csv"))));
}

// The form of a grid's number: as the grids write them, and the near misses, which are text.
TEST(CsvFile, PlainNumbersAreKnownByTheirForm)
{
    const struct
    {
        const char* text;
        bool number;
    } cases[] = {
        {"0", true},         {"12", true},     {"-3", true},        {"+7", true},      {"1,234", true},
        {"12,345,678.90", true}, {"0.5", true}, {"-1,234.50", true}, {"1234,567", false}, {"1,23", false},
        {"1,2345", false},   {",123", false},  {"1,", false},       {"1.", false},     {".5", false},
        {"1.5.2", false},    {"", false},      {"-", false},        {"+-1", false},    {"1 000", false},
        {"12a", false},      {"\xd9\xa1\xd9\xa2", false}, // digits of another script
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(IsPlainNumberText(text), c.number) << c.text;
        if (!c.text[0] || static_cast<unsigned char>(c.text[0]) < 0x80) {
            EXPECT_EQ(IsPlainNumberText(QLatin1StringView(c.text)), c.number) << c.text;
        }
    }
}

TEST(CsvExport, AnalysisGridGolden)
{
    QTemporaryDir dir;
    const ExportContext ctx = FixtureContext();
    const QString path = dir.filePath(QStringLiteral("sent"));
    ASSERT_EQ(WriteAnalysisGridCsv({}, path, FixtureAnalysisGrid(), 1, ctx), 1);
    const QByteArray bytes = ReadAll(path + QStringLiteral(".csv"));
    EXPECT_TRUE(MatchesGolden(bytes, QStringLiteral("analysis.csv")));
    const QString text = DecodeUtf16Le(bytes.mid(2));
    // The user filter's names each on a line of their own; the table after the title.
    EXPECT_TRUE(text.contains(QStringLiteral("User: \r\nAnn\n\r\nBob\n\r\n\n\n\n\n\n\nReviewed by: ")));
    EXPECT_TRUE(text.contains(QStringLiteral("Date: 6-1-2012 6-30-2012")));
    EXPECT_TRUE(text.contains(QStringLiteral("Details of mail(s) sent by 'ann@corp.test'\n\n\r\n"
                                             "Recipient\tSubject\tSize\tAvg\tSent\tFlag\r\n"
                                             "bob@corp.test\t\"Hi, <b>you</b> & me\"\t2048\t1.50\t6/5/2012 2:07:03 PM\r\n"
                                             "\"tab\there\"\t\"line\r\nbreak \"\"quoted\"\"\"\t7\t2.50\t6/4/2013\r\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\t6/4/2013\r\n"))); // the row without items writes nothing
}

TEST(CsvExport, MailboxFoldersLeaveTheirLastColumnOut)
{
    QTemporaryDir dir;
    VariantTable grid({QStringLiteral("Subject"), QStringLiteral("Size"), QStringLiteral("EntryID")});
    grid.rows.append({QStringLiteral("s"), QVariant(1), QStringLiteral("00AB")});
    const QString path = dir.filePath(QStringLiteral("f.csv"));
    ASSERT_EQ(WriteAnalysisGridCsv({}, path, grid, 51, FixtureContext()), 1);
    const QString text = DecodeUtf16Le(ReadAll(path).mid(2));
    EXPECT_TRUE(text.endsWith(QStringLiteral("Subject\tSize\r\ns\t1\r\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("00AB")));
}

TEST(CsvExport, BuiltinGridGoldenAndFilterBlocks)
{
    QTemporaryDir dir;
    ExportContext ctx = FixtureContext();
    ctx.header.m_strFilterDetail = QStringLiteral("Query Filter: Size > 10,Subject = 'x'");
    const auto grid = FixtureBuiltinGrid();
    const QString path = dir.filePath(QStringLiteral("builtin.csv"));
    ASSERT_EQ(WriteBuiltinGridCsv({}, path, *grid, 16, ctx), 1);
    const QByteArray bytes = ReadAll(path);
    EXPECT_TRUE(MatchesGolden(bytes, QStringLiteral("builtin.csv")));
    const QString text = DecodeUtf16Le(bytes.mid(2));
    EXPECT_TRUE(text.contains(QStringLiteral("Bob\n\r\nQuery Filter: Size > 10\n\r\nSubject = 'x'\n\r\n\n\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n\t\t\r\n"))); // one empty name per column
    EXPECT_TRUE(text.contains(QStringLiteral("a.txt\t\"12,5\"\tHelloworld\r\nb.doc\tx < y & {z}\r\n")));

    // Without filters the block says so and goes straight to the sign-off lines.
    ctx.header.m_strPeriod.clear();
    ctx.header.m_strUsers.clear();
    ctx.header.m_strFilterDetail.clear();
    QString block;
    EXPECT_EQ(BuildCsvReportHeader(ctx.header, block), 0);
    EXPECT_TRUE(block.endsWith(QStringLiteral("FILTERS: Not available\n\n\n\n\n\n\n\nReviewed by: _________________\n\n"
                                              "Reviewed date: __________________\n\nSignature: ____________________") +
                               QString(26, u'\n')));
    // A users text whose first comma comes first is one line; empty pieces stay lines.
    ctx.header.m_strUsers = QStringLiteral(",Ann");
    ASSERT_EQ(WriteBuiltinGridCsv({}, path, *MakeGrid({}), 16, ctx), 1);
    EXPECT_TRUE(DecodeUtf16Le(ReadAll(path).mid(2)).contains(QStringLiteral("User: \r\n,Ann\n\r\n")));
    ctx.header.m_strUsers = QStringLiteral("Ann,,Bob");
    ASSERT_EQ(WriteBuiltinGridCsv({}, path, *MakeGrid({}), 16, ctx), 1);
    EXPECT_TRUE(DecodeUtf16Le(ReadAll(path).mid(2)).contains(QStringLiteral("User: \r\nAnn\n\r\n\n\r\nBob\n\r\n")));
}

// The built-in grid writer reads texts straight from the rows that hold only texts (one byte
// or two a character) and from cell objects (merged, tagged, missing cells): every row is
// what the cells themselves would give, line breaks of wrapped cells taken out.
TEST(CsvExport, BuiltinRowsAreWhatTheirCellsHold)
{
    const auto grid = MakeGrid({
        {QStringLiteral("Pair heading: Ann  -  Bob"), QStringLiteral(""), QStringLiteral(""), QStringLiteral("")},
        {QStringLiteral("5/12/2009 10:00 AM"), QStringLiteral("Subject number\r\n 17, again"), QStringLiteral("1.50 KB"),
         QStringLiteral("Sent")},
        {QStringLiteral("5/12/2009 10:01 AM"), QStringLiteral("Gr\u00fc\u00dfe \u2713 \"ok\""), QStringLiteral("-1,234"),
         QStringLiteral("=1+2")},
        {QStringLiteral("caf\u00e9"), QString(), QStringLiteral("\u00ff@x"), QStringLiteral("@\u4e2d")},
        {QStringLiteral("\r\n"), QStringLiteral("a\r\r\nb\n"), QStringLiteral("12"), QStringLiteral("-")},
    });
    grid->MergeCells(0, 0, 0, 2);
    MarkCell(*grid, 0, 0, 1);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rows.csv"));
    ASSERT_EQ(WriteBuiltinGridCsv({}, path, *grid, 81, FixtureContext()), 1);

    QString rows;
    for (int r = 0; r < grid->GetRowCount(); ++r) {
        QStringList fields;
        for (int c = 0; c < grid->GetColumnCount(); ++c)
            if (const CGridCellBase* cell = grid->PeekCell(r, c)) {
                const QString text = cell->GetText().remove(QStringLiteral("\r\n"));
                fields << CsvField(text, IsPlainNumberText(text));
            }
        if (!fields.isEmpty())
            rows += fields.join(u'\t') + QStringLiteral("\r\n");
    }
    EXPECT_TRUE(rows.contains(QStringLiteral("\"Subject number 17, again\"")));
    EXPECT_TRUE(rows.contains(QStringLiteral("caf\u00e9\t\u00ff@x\t'@\u4e2d\r\n"))) << rows.toStdString();
    const QString text = DecodeUtf16Le(ReadAll(path).mid(2));
    EXPECT_TRUE(text.endsWith(rows)) << text.right(rows.size()).toStdString();
}

TEST(CsvExport, UnwritablePathFailsWithoutFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing/r.csv"));
    EXPECT_EQ(WriteAnalysisGridCsv({}, path, FixtureAnalysisGrid(), 1, FixtureContext()), 0);
    EXPECT_EQ(WriteBuiltinGridCsv({}, path, *FixtureBuiltinGrid(), 16, FixtureContext()), 0);
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("missing"))).exists());
}

namespace {

// Cells read back as a spreadsheet reads a TAB-separated file: the last `count` rows.
QJsonArray ReadBackRows(const QString& path, int count)
{
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv, json, sys\n"
                                 "rows = list(csv.reader(open(sys.argv[1], encoding='utf-16', newline=''), delimiter='\\t'))\n"
                                 "print(json.dumps(rows[-int(sys.argv[2]):]))"),
                  path, QString::number(count)});
    EXPECT_TRUE(reader.waitForFinished());
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
}

} // namespace

// Read back by a CSV reader (TAB-separated, quotes honoured), every cell is what the grid
// held: commas, quotes and TABs included.
TEST(CsvExport, CellsComeBackWholeInACsvReader)
{
    QTemporaryDir dir;
    const QStringList subjects{QStringLiteral("Hello, world"), QStringLiteral("say \"hi\", then go"),
                               QStringLiteral("a\tb"), QStringLiteral("plain")};
    VariantTable grid({QStringLiteral("Subject, as sent"), QStringLiteral("Size")});
    for (int i = 0; i < subjects.size(); ++i)
        grid.rows.append({subjects[i], QVariant(i)});
    const QString path = dir.filePath(QStringLiteral("cells.csv"));
    ASSERT_EQ(WriteAnalysisGridCsv({}, path, grid, 1, FixtureContext()), 1);
    const QJsonArray rows = ReadBackRows(path, 5);
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0].toArray()[0].toString(), QStringLiteral("Subject, as sent"));
    for (int i = 0; i < subjects.size(); ++i) {
        EXPECT_EQ(rows[i + 1].toArray()[0].toString(), subjects[i]);
        EXPECT_EQ(rows[i + 1].toArray()[1].toString(), QString::number(i));
    }
}

// Domains and addresses come from the tracking logs: one that starts like a formula is
// written as text, while the counts and sizes stay numbers, negative ones too.
TEST(CsvExport, CellsFromLogsCannotRunAsFormulas)
{
    struct Case
    {
        const char* cell;
        const char* written;
    };
    const Case cases[] = {
        {"=1+2*3", "'=1+2*3"},
        {"+cmd|calc!a0", "'+cmd|calc!a0"},
        {"-2+3+cmd|calc!a0", "'-2+3+cmd|calc!a0"},
        {"@SUM(A1:A9)", "'@SUM(A1:A9)"},
        {"\t=1+1", "'\t=1+1"},
        {"\r=1+1", "'\r=1+1"},
        {"=HYPERLINK(\"http://x.test\",\"a,b\")", "'=HYPERLINK(\"http://x.test\",\"a,b\")"},
        {"-", "-"}, // the reports' "none"
        {"--1", "'--1"},
        {"-3", "-3"},
        {"-1.5", "-1.5"},
        {"+7", "+7"},
        {"-1,234.50", "-1,234.50"},
        {"-1,2345", "'-1,2345"},
        {"-3\n", "'-3\n"},
        {"corp.test", "corp.test"},
        {"x@=1+2*3", "x@=1+2*3"},
    };
    QList<QStringList> rows{{QStringLiteral("Domain"), QStringLiteral("Messages")}};
    for (const Case& c : cases)
        rows.append({QString::fromUtf8(c.cell), QStringLiteral("-4")});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("domains.csv"));
    ASSERT_EQ(WriteBuiltinGridCsv({}, path, *MakeGrid(rows), 32, FixtureContext()), 1);
    const QJsonArray back = ReadBackRows(path, std::size(cases));
    ASSERT_EQ(back.size(), static_cast<qsizetype>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(back[i].toArray()[0].toString(), QString::fromUtf8(cases[i].written)) << cases[i].cell;
        EXPECT_EQ(back[i].toArray()[1].toString(), QStringLiteral("-4"));
    }

    // Where the grid knows its values' types, a number is one whatever its sign, and a text
    // is text whatever it looks like.
    VariantTable grid({QStringLiteral("Sender"), QStringLiteral("Count"), QStringLiteral("Avg")});
    grid.rows.append({QStringLiteral("-3"), QVariant(-3), QVariant(-1.5f)});
    grid.rows.append({QStringLiteral("=1+2*3"), QVariant(0), QVariant(0.0f)});
    const QString analysis = dir.filePath(QStringLiteral("senders.csv"));
    ASSERT_EQ(WriteAnalysisGridCsv({}, analysis, grid, 1, FixtureContext()), 1);
    const QJsonArray typed = ReadBackRows(analysis, 2);
    ASSERT_EQ(typed.size(), 2);
    EXPECT_EQ(typed[0].toArray(), (QJsonArray{QStringLiteral("'-3"), QStringLiteral("-3"), QStringLiteral("-1.50")}));
    EXPECT_EQ(typed[1].toArray(), (QJsonArray{QStringLiteral("'=1+2*3"), QStringLiteral("0"), QStringLiteral("0.00")}));

    // The user filter's names, each a line of its own, are cells too.
    ExportContext ctx = FixtureContext();
    ctx.header.m_strUsers = QStringLiteral("Ann,=1+2*3@corp.test");
    ASSERT_EQ(WriteBuiltinGridCsv({}, path, *MakeGrid(rows), 32, ctx), 1);
    EXPECT_TRUE(DecodeUtf16Le(ReadAll(path).mid(2)).contains(QStringLiteral("\r\nAnn\n\r\n'=1+2*3@corp.test\n\r\n")));
}
