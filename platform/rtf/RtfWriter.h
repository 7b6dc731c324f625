#pragma once
// Our own Rich Text Format writer, in the shape the Word exports call the RTF kit: a stateful
// writer with a current paragraph, row and cell format that appends RTF text to an open file.
// Every operation writes a fixed sequence of control words for the format values in force at
// that moment; a value that the caller sets stays until it sets it again.
//
// The document goes into a temporary file beside the target and takes the target's name only
// when Close succeeds: a document that could not be written completely leaves no file.
// Like a file written in text mode, every LF of the RTF text reaches the file as CR LF.

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <memory>

struct RtfParagraphFormat
{
    bool newParagraph = false; // "\par" before the run
    bool inTable = false;      // "\intbl", else "\plain"
    int alignment = 0;         // 0 left, 1 centred, 2 right, 3 justified
    bool tabStopOn = false;
    int tabStop = 0;           // twips
    int leftIndent = 0;        // twips
    int font = 1;              // index into the font table
    int size = 24;             // half points
    int colour = 0;            // index into the colour table
    bool bold = false;
    bool italic = false;
    bool strikeThrough = false;
    bool operator==(const RtfParagraphFormat&) const = default;
};

struct RtfRowFormat
{
    int alignment = 0; // 0 "\trql", 1 "\trqc", 2 "\trqr"
    int leftEdge = 0;  // twips from the margin, may be negative
    int height = 0;
    int paddingBottom = 0;
    int paddingLeft = 0;
    int paddingRight = 0;
    int paddingTop = 0;
};

struct RtfBorder
{
    bool on = false;
    int lineType = 0; // 0 single ("\brdrs")
    int width = 5;    // twips
    int space = 0;
    int colour = 0;
    bool operator==(const RtfBorder&) const = default;
};

struct RtfCellFormat
{
    int verticalAlignment = 1; // 0 top, 1 centre, 2 bottom
    int textFlow = 0;          // 0 "\cltxlrtb", 3 "\cltxlrtbv"
    RtfBorder bottom;
    RtfBorder left;
    RtfBorder right;
    RtfBorder top;
    bool shadingOn = false;
    int shadingPattern = 0; // 0: no pattern word
    int patternColour = 0;
    int background = 0;     // colour index
    bool operator==(const RtfCellFormat&) const = default;
};

// The three ways text becomes the bytes of a run.
// Escaped: "\u", the unsigned decimal value of each UTF-16 unit, and two blanks (the first ends
// the control word, the second is the replacement character that Unicode readers skip); a line
// break (CR LF, CR or LF) as "\line ".
QByteArray RtfEscapedText(const QString& text);
// Narrow: the low eight bits of each UTF-16 unit; backslash and braces escaped.
QByteArray RtfNarrowText(const QString& text);
// ANSI: Windows-1252, "?" for characters it lacks; backslash and braces escaped.
QByteArray RtfAnsiText(const QString& text);

// The picture group's data for an image file: the image as PNG, with its size in pixels.
// Empty when the file cannot be read as an image.
QByteArray PngOfImageFile(const QString& path, int* widthPixels = nullptr, int* heightPixels = nullptr);

class CRTFWriter
{
public:
    CRTFWriter();
    ~CRTFWriter();
    CRTFWriter(const CRTFWriter&) = delete;
    CRTFWriter& operator=(const CRTFWriter&) = delete;

    // Sets every format to its default, builds the font table (names separated by ";") and
    // the colour table (three numbers per entry, separated by ";"), creates the document and
    // writes its head, document format and section format. False when the file cannot be
    // created or the head is not written.
    bool Open(const QString& path, const QString& fontList, const QString& colourList);
    // One run of text bytes (already in one of the three forms above). newParagraph is stored
    // in the paragraph format, where it stays.
    bool WriteParagraph(const QByteArray& text, bool newParagraph);
    bool StartRow();
    // One cell definition with the cell's right edge in twips from the row's left edge.
    bool WriteCellDefinition(int rightEdge);
    bool EndCell();
    bool EndRow();
    // Inserts the image file as a PNG picture scaled by the percentages; its goal is its size at
    // 96 pixels an inch. The left indent becomes -1700 (and stays), an empty run starts the
    // picture's paragraph. False, with nothing written, when the file is no readable image.
    bool InsertPicture(const QString& file, int scaleX, int scaleY);
    // Ends the document ("\par}") and gives it its name. False when a write or the rename
    // failed (no file is left then). Closing again writes nothing and gives the same answer.
    bool Close();

    bool IsOpen() const { return m_file != nullptr; }

    RtfParagraphFormat paragraph;
    RtfRowFormat row;
    RtfCellFormat cell;

private:
    bool Write(const QByteArray& rtf);
    bool WriteRun(const QByteArray& text);

    // The words of the last paragraph and cell formats, made again only when a format changes.
    RtfParagraphFormat m_wordsParagraph;
    QByteArray m_paragraphWords;
    RtfCellFormat m_wordsCell;
    QByteArray m_cellWords;

    std::unique_ptr<QSaveFile> m_file;
    bool m_bFailed = false;
    bool m_bClosed = false;
    bool m_bCloseResult = false;
};
