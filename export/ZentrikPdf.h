#pragma once
// Our own PDF 1.4 writer for the grid reports and the size-chart reports: a fixed header, the
// fourteen standard Type 1 fonts, then the pages one after the other (page object, content
// stream, at most one JPEG image), and at the end the embedded fonts a page used, the page
// tree, the catalog, the cross-reference table and the trailer. Linear; only the embedded
// font files are compressed.
//
// On top of the primitives sits the table layout: text measuring and wrapping, the first-page
// block, filter details, headings, bold lines, table headers and ruled table rows that break
// pages. Pages are 715 x 792 points, y measured from the bottom; the rectangle and line
// operations take their vertical arguments as distances from the top edge.
//
// Texts are written in Windows-1252, the encoding the standard fonts are declared with. A
// text the code page cannot hold is drawn with embedded Unicode fonts instead (a sans for
// most scripts, a CJK font for the rest), which the document carries with the glyphs it uses.
//
// The document is written under a temporary name and takes its own name only when Close
// succeeds: a document that could not be written completely leaves no file.

#include "export/ExportTypes.h"

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QList>
#include <QMap>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

// The measuring font of the table layout: widths in the screen pixels of a proportional
// bold font of the size of the system font the layout's thresholds were made for.
const IPdfTextMeasurer& DefaultPdfTextMeasurer();

class CZentrikPdfParser
{
public:
    CZentrikPdfParser();
    virtual ~CZentrikPdfParser();
    CZentrikPdfParser(const CZentrikPdfParser&) = delete;
    CZentrikPdfParser& operator=(const CZentrikPdfParser&) = delete;

    // ---- file and pages ------------------------------------------------------------------------
    bool Create(const QString& path);
    bool NewPage();
    void EndPage();
    // Ends the open page, writes the trailer part and gives the file its name; false when
    // anything could not be written.
    bool Close();

    // ---- drawing -------------------------------------------------------------------------------
    // "/F1" to "/F14" by the standard font's name; Helvetica's for any other name.
    static QString GetFontResource(const QString& baseFont);
    void SetFont(const QString& resource, int size);
    void SetFillColor(int r, int g, int b);
    void DrawText(const QString& text, int x, bool raised = false);
    void DrawLine(int x1, int top1, int x2, int top2);
    QByteArray FillRect(int left, int top, int right, int bottom, int r, int g, int b);

    // ---- layout --------------------------------------------------------------------------------
    int MeasureText(const QString& text) const;
    void SetMeasureFont(const QString& face);
    int CountRowLines(const QStringList& row) const;
    QString FitTextToWidth(const QString& text, int line, int width) const;
    void GetRowLine(const QStringList& row, int line, QStringList& out, int width) const;
    void WriteFirstPageHeader(const QString& title, const QString& generatedOn, const QString& generatedBy,
                              const QString& serverName, const QString& domainName, const QString& creationText,
                              const QString& imagePath, int imageWidth, int imageHeight,
                              const QStringList* filterLabels = nullptr, const QStringList* filterValues = nullptr);
    void WriteFilterDetails(const QStringList& labels, const QStringList& values);
    void WriteSectionHeading(const QString& text);
    void WriteBoldLine(const QString& text);
    // A plain line in Helvetica 10 at the left margin, then one line step down.
    void WriteTextLine(const QString& text);
    void WriteBoldHeaderRow(const QStringList& row);
    void WriteTableHeader(const QStringList& row, bool more = false, bool last = false, bool middle = false);
    void WriteTableRow(const QStringList& row, bool last = true);

    // The users set these before the parts of the document that depend on them.
    const IPdfTextMeasurer* m_pMeasurer = nullptr; // null: the default measuring font
    int m_nReportKind = -1;
    int m_nY = 0;
    int m_nMargin = 0;
    int m_nPageCount = 0;

private:
    void WriteRaw(const QByteArray& bytes);
    void RecordObjectOffset(int number, qint64 offset);
    void WriteFontObjects();
    void WriteImageObject(int number);
    void WritePagesTree();
    void WriteCatalog();
    void WriteXref();
    void WriteTrailer();
    // Ends the page and begins the next when the baseline is below the margin.
    bool BreakIfNeeded();
    int ColumnWidth(int count) const;
    int WrapWidth(int count) const;
    QStringList SplitToWidth(const QString& text, int width) const;
    void DrawHeaderLine(const QStringList& row, bool more, bool last, bool middle);
    void DrawRowLine(const QStringList& row, bool last);

    QString m_strTitle;
    QString m_strCreatedOn;
    QString m_strImagePath;
    int m_nImageWidth = 0;
    int m_nImageHeight = 0;
    QByteArray m_imageData; // the current page's JPEG, read when the page began
    int m_nImagePixelWidth = 0;
    int m_nImagePixelHeight = 0;
    int m_nMeasureFontSize = 0;
    QString m_strMeasureFace;
    QByteArray m_strContent;
    QByteArray m_strFontResource; // the font selected last, and its size
    int m_nFontSize = 0;
    // The embedded Unicode fonts: object numbers (0 until a page first uses the font), the
    // glyphs drawn with the characters they show, and whether the open page uses it.
    struct UnicodeFontUse
    {
        int object = 0;
        QMap<quint16, char32_t> glyphs;
        bool onPage = false;
    };
    UnicodeFontUse m_unicode[3];
    void DrawUnicodeText(const QString& text);
    void WriteUnicodeFonts();
    int m_nNextObject = 0;
    QList<int> m_pageObjects;
    QByteArray m_strFontResources;
    std::unique_ptr<QSaveFile> m_file;
    bool m_bFailed = false;
    bool m_bPageOpen = false;
    QByteArray m_strRootRef;
    int m_nCatalogObject = 0;
    qint64 m_nXrefOffset = 0;
    int m_nXrefSize = 0;
    std::map<int, qint64> m_objectOffsets;
    // The texts of the last rows, measured and cut once: a row is measured for its line count
    // and cut again for every one of its lines.
    mutable QHash<QString, int> m_widths;
    mutable QHash<QPair<QString, int>, QStringList> m_cuts;
};

// The JPEG's size in pixels from its frame header; false when the data is no JPEG.
bool JpegPixelSize(const QByteArray& data, int* width, int* height);
