#pragma once
// What every writer of a saved report shares: the format codes, the options record, the
// services of one export (the report's header, the selected tree item, names, the folder of
// the chart pictures, the clock, the text measurer of the PDF tables) and the small data
// shapes that the report views fill for the writers: a table of variant items under named
// columns (an analysis grid, a chart's data grid) and a list of texts (a chart's data list).

#include "data/ReportHeader.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// The 1-based entry of the save dialog's type list; report schedules store it as a word.
//   grids:  1 Word (RTF in ".doc"), 2 HTML, 3 CSV, 4 PDF
//   charts: 1 Word, 2 HTML, 3 PDF (charts have no CSV form)
using ExportFormat = int;
constexpr ExportFormat kExportWord = 1;
constexpr ExportFormat kExportHtml = 2;
constexpr ExportFormat kExportGridCsv = 3;
constexpr ExportFormat kExportGridPdf = 4;
constexpr ExportFormat kExportChartPdf = 3;

// The save dialog's type list ("*.doc", "*.html", "*.csv", "*.pdf"; charts without "*.csv"),
// the extension of a format code and the word a report schedule stores for it ("Word",
// "Html", "Csv", "Pdf"). Empty texts, and 0, for codes and words that are none.
QStringList ExportTypeList(bool chartReport);
QString ExportFormatExtension(ExportFormat format, bool chartReport);
QString ExportScheduleWord(ExportFormat format, bool chartReport);
ExportFormat ExportFormatOfScheduleWord(const QString& word, bool chartReport);

// Handed unchanged to every writer. Chart callers pass {0, 1} for an interactive save and for
// the dashboard, {1, whether the report returned data} in a scheduled report run.
struct ExportOptions
{
    int markEmpty = 0; // non-zero: a chart without data gets "(No Data Found)" after its title
    int hasData = 1;   // non-zero when the report returned data
};

// The id under which the dashboard goes through the chart-report export.
constexpr int kDashboardChartId = 57;

// The product text at the top of the CSV, HTML and Word documents.
extern const QString kProductText;     // "Tolvane Tessarin"
// The grey product line at the top of every PDF page.
extern const QString kPdfProductLine;

// The analysis tree item whose details the analysis grid shows (the item the main frame last
// sent for loading): the analysis titles are made of it.
struct ExportSelection
{
    int viewTag = 0;
    QString item;   // the item's text
    QString second; // its second text (pair nodes, folder paths)
    int kind = 0;   // OWA node kind
};

// Widths of texts in the pixels the PDF table layout counts in (see PdfLayout.h).
class IPdfTextMeasurer
{
public:
    virtual ~IPdfTextMeasurer() = default;
    virtual int TextWidth(const QString& text) const = 0;
};

// The services of one export, filled by the caller (the main frame or a report view).
struct ExportContext
{
    ReportHeader header;
    ExportSelection selection;
    QString exchangeServer; // the current Exchange server
    QString domainName;     // the current domain
    bool scheduledReportRun = false;
    QString computerName;   // empty: this computer's name
    QString userName;       // empty: the name of the user running the program
    QString tempFolder;     // where the chart pictures are; empty: the run's own temporary folder
    QDateTime creationTime; // the document's creation time; invalid: now
    const IPdfTextMeasurer* measurer = nullptr; // null: the program's measuring font

    QString ComputerName() const;
    QString UserName() const;
    // The picture folder with a trailing separator.
    QString PictureFolder() const;
    QDateTime CreationTime() const;
};

// Rows of variant items under named columns, as an analysis grid or a chart's data grid
// holds them. A value's type decides its text: QString (text), int (32-bit integer), float
// (32-bit real), QDateTime or QDate (date); other types give no cell.
class IReportTable
{
public:
    virtual ~IReportTable() = default;
    virtual int GetColumnCount() const = 0;
    virtual QString GetColumnName(int column) const = 0;
    virtual int GetRowCount() const = 0;
    // The number of items of the row (it may hold fewer than the table has columns).
    virtual int GetItemCount(int row) const = 0;
    // The item's value; false when the row has no item in that column.
    virtual bool GetItem(int row, int column, QVariant* value) const = 0;
};

// A table held in memory, for callers that copy their grid's contents, and for tests.
// An invalid QVariant is a missing item.
class VariantTable : public IReportTable
{
public:
    VariantTable() = default;
    explicit VariantTable(QStringList columns) : columns(std::move(columns)) {}
    int GetColumnCount() const override { return static_cast<int>(columns.size()); }
    QString GetColumnName(int column) const override { return columns.value(column); }
    int GetRowCount() const override { return static_cast<int>(rows.size()); }
    int GetItemCount(int row) const override { return static_cast<int>(rows.value(row).size()); }
    bool GetItem(int row, int column, QVariant* value) const override;

    QStringList columns;
    QList<QList<QVariant>> rows;
};

// The texts of a chart's data list (the traffic comparison's three columns: the action, the
// number of messages and the size in MB), one row per item.
struct ChartDataList
{
    int columnCount = 3;
    QList<QStringList> rows;
    QString Text(int item, int column) const { return rows.value(item).value(column); }
};
