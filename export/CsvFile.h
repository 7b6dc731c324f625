#pragma once
// The CSV form of the grid reports: UTF-16 little-endian text after a byte-order mark, cells
// separated by TAB, lines ended by CR LF. The class knows nothing of grids; the grid writers
// drive it for one export each: open, header block, information lines, column names, rows,
// close.
//
// The file is written under a temporary name and takes its own name only when Close
// succeeds, so a file that could not be written completely is not left behind. Text goes
// through a buffer of the object's own: a write that fails is reported by the write that
// empties the buffer, or by Close.

#include <QAnyStringView>
#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <memory>

class CMakeCsvFile
{
public:
    CMakeCsvFile();
    virtual ~CMakeCsvFile();

    // ".csv" is appended when the path holds no ".csv" anywhere. 1, or 0 with the error text
    // "Unable to open this file".
    int OpenFile(QString path);
    int WriteHeader(const QString& productText, const QString& dateText, const QString& timeText);
    int WriteLine(const QString& text);
    // Each name followed by TAB, the last by CR LF; nothing for an empty list.
    int WriteColumnNames(const QStringList& names);
    // Cells 0 to count - 1 as the names above; 0 when the list holds fewer.
    int WriteRow(const QStringList& cells, int count);
    // A row field by field, for large grids: each text as CsvField(text, isNumber) gives it,
    // a TAB before every field but a row's first; EndRow ends the row with CR LF (and writes
    // nothing for a row without fields), as WriteRow would for the same cells.
    int WriteField(QAnyStringView text, bool isNumber = false);
    int EndRow();
    // 4096 when every write and the close succeeded; otherwise 0 with the error text, and the
    // file is removed.
    int Close();

    QString ErrorText() const { return m_strError; }
    QString Path() const { return m_strPath; }
    int ColumnCount() const { return m_nColumns; }

private:
    int Write(QStringView text);
    int WriteCells(const QStringList& cells, int count);
    // Room for `bytes` at the end of the buffer, emptied into the file first when it is
    // short of them; null once a write failed.
    char* Room(qsizetype bytes);
    bool Flush();
    int Failed();
    template <typename Char>
    int WriteUnits(const Char* text, qsizetype size, bool isNumber);

    std::unique_ptr<QSaveFile> m_file;
    QByteArray m_buffer; // its first m_nBuffered bytes wait for the file
    qsizetype m_nBuffered = 0;
    int m_nRowFields = 0;
    int m_nColumns = 0;
    bool m_bFailed = false;
    QString m_strError;
    QString m_strPath;
};

// A cell's text as one field of a line. A text that a spreadsheet would take for a formula
// (it starts with "=", "+", "-", "@", TAB or CR; sender addresses, subjects and domains come
// from logs) gets a leading apostrophe, so that it is read as the text it is; a number, and
// the lone "-" that reports show for none, keep their form. Then a text holding a TAB, comma, CR, LF or double quote is put between double
// quotes with its own quotes doubled, so that it can shift neither cells nor lines in a reader
// that splits at TABs or at commas; any other text is written as it is.
QString CsvField(const QString& text, bool isNumber = false);

// A text that cannot run as a formula: `text` with the apostrophe above where it needs one.
QString InertCsvText(const QString& text, bool isNumber = false);

// A plain decimal number as a grid shows one: an optional sign, digits (in groups of three
// after the first where commas separate them), an optional fraction.
bool IsPlainNumberText(QAnyStringView text);
