#pragma once
// What the export tests share: a fixed export context, the fixture grids (an analysis grid
// with every value type, a built-in grid with the marker codes, a missing cell, a CR LF text
// and a closing row), golden files, a small RTF reader, the structure check of our PDF
// writer's files, fixture pictures and the folder where tests leave files for a person.

#include "export/ExportTypes.h"
#include "gridctrl/GridCtrl.h"
#include "support/QtPrinters.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// The context of the fixtures: a fixed creation time (5 June 2012, 09:07:03), fixed names,
// the report header of an E-Mail Flow report with a date and a user filter, the selection
// "ann@corp.test" under view tag 1, and the picture folder given.
ExportContext FixtureContext(const QString& pictureFolder = QString());

// Columns Recipient, Subject, Size, Avg, Sent, Flag; rows holding a text with a comma and
// markup, an integer, a real, a date and a boolean; texts with TAB, CR LF and quotes, a date
// without time and a missing item; and a row without items.
VariantTable FixtureAnalysisGrid();

// The built-in grid of report 16 (detail body): a title row (marker 1), a section (2), a
// header (4), data rows with a comma, a CR LF text, markup and a missing cell, a section
// (3), the "Total Size per Mailbox" caption (a section, 2) and the closing row.
std::unique_ptr<CGridCtrl> FixtureBuiltinGrid();
// A grid of the given rows; "" cells are empty texts, a null QString a missing cell.
std::unique_ptr<CGridCtrl> MakeGrid(const QList<QStringList>& rows);
// Marks the cell "Set" with the code (and the background colour when given).
void MarkCell(CGridCtrl& grid, int row, int col, int code, COLORREF back = 0);

// Compares the bytes with tests/export/golden/<name>; with TSN_UPDATE_GOLDEN=1 in the
// environment the golden file is written instead. On a difference the actual bytes are left
// in the output folder beside the goldens' names.
::testing::AssertionResult MatchesGolden(const QByteArray& actual, const QString& name);

// The folder where tests leave rendered pages and documents for a person to look at.
QString ExportOutputFolder();
// Leaves a copy of the file there under the name (replacing an older one).
void KeepForPerson(const QString& path, const QString& name);

QByteArray ReadAll(const QString& path);

// A small reader of RTF: groups must balance; counts the table rows and collects the text of
// the runs (escapes \uN decoded, control words dropped).
struct RtfReadBack
{
    bool balanced = false;
    int rows = 0;
    int pictures = 0;
    QString text;
    // Each table row ended by \row: the texts of its cells, and the right edges (\cellx, twips)
    // its definition gave.
    QList<QStringList> cells;
    QList<QList<int>> edges;
};
RtfReadBack ReadRtf(const QByteArray& rtf);

// An HTML page as a browser shows it: the title, the texts of the paragraphs outside the
// tables (blank ones left out), each table row's cell texts and widths, and each picture as
// "src WIDTHxHEIGHT".
struct HtmlReadBack
{
    QString title;
    QStringList paragraphs;
    QList<QStringList> cells;
    QList<QList<int>> widths;
    QStringList pictures;
};
HtmlReadBack ReadHtml(const QByteArray& html);

// The records of a tab-separated CSV file of the exporter (UTF-16LE with its mark): fields
// unquoted and trimmed, records ended by a line break outside quotes, blank records left out.
QList<QStringList> CsvRecords(const QByteArray& file);

// The structure of one of our own PDF files: every cross-reference offset points at its
// object's "n 0 obj", every /Length equals the stream's bytes, startxref points at "xref".
// Empty when all holds, else what does not.
QString CheckPdfStructure(const QByteArray& pdf);
// Runs a poppler tool (pdfinfo, pdftotext, pdftoppm) and returns its standard output; empty
// when the tool is missing or fails.
QString RunTool(const QString& program, const QStringList& arguments);
int PdfPageCount(const QString& path);

// A chart-like fixture picture: coloured bars on white with a frame.
QImage FixturePicture(int width, int height, QRgb bars = qRgb(40, 90, 200));
// A packed DIB of the bit count (1, 4, 8, 16, 24, 32) from a picture, with the colour table
// the bit count needs (grey levels for 1, 4 and 8 bits).
QByteArray MakeDib(const QImage& image, int bitCount);

// Widths of texts at a fixed advance per character, so that wrapping is predictable.
class FixedAdvanceMeasurer : public IPdfTextMeasurer
{
public:
    explicit FixedAdvanceMeasurer(int advance) : m_advance(advance) {}
    int TextWidth(const QString& text) const override { return static_cast<int>(text.size()) * m_advance; }

private:
    int m_advance;
};
