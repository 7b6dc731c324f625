#pragma once
// What the chart views and the dashboard share when they save: the save dialog ("Save as...",
// "*.doc", "*.html", "*.pdf"), the completion of the chosen name with the format's extension
// and the replace question, the folders of an HTML page and its pictures, the export context
// taken from the main frame, and the removal of the pictures after a Word or PDF export.

#include "export/ExportTypes.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

class IMainFrame;
class QWidget;

// Tests answer the dialog themselves: the file and the 1-based type; false is Cancel.
using ChartSaveDialogHook = std::function<bool(QString& file, int& type)>;
void SetChartSaveDialogHook(ChartSaveDialogHook hook);

// Where one save writes: the document, the picture folder (with a trailing separator) and
// the pictures' form.
struct ChartSaveTarget
{
    QString document;
    QString pictureFolder;
    int format = 0; // 1 Word, 2 HTML, 3 PDF
    bool jpeg = false;
    int folderError = 0; // the system's error number when the HTML page's folders could not be made

    QString PicturePath(const QString& number) const
    {
        return pictureFolder + number + (jpeg ? QStringLiteral(".jpg") : QStringLiteral(".bmp"));
    }
    // A document of pages (Word or PDF), whose pictures are drawn for its page.
    bool PageDocument() const { return format == kExportWord || format == kExportChartPdf; }
};

// The size a chart picture of a Word or PDF save is drawn at, whatever the window's size: the
// room the document's page gives picture `index` (in document order) of the report, in the
// screen's pixels, so that the chart lays itself out for the page with its texts at their
// screen sizes. tableRows: the rows of the totals list below the traffic comparison's pies.
// Empty for an HTML page, which a browser shows at its own size.
QSize PagePictureSize(const ChartSaveTarget& target, int chartId, int index, qsizetype tableRows = 0);
// The picture pixels for each pixel of that size: more than 1 for a Word document, which shows
// its pictures smaller than their pixels (ChartRtfPictureDensity), else 1.
double PagePictureDensity(const ChartSaveTarget& target);

// The interactive half: the dialog, the extension (appended unless the name already holds
// it), the replace question ("<path> already exists. \nDo you want to replace it?") when an
// appended name exists (for HTML only when askForHtml), and for HTML the page's folder (the
// chosen path up to its last ".") holding the page and its "Image" folder; the pictures of a
// Word or PDF document go into the run's own folder (GetRunTempFolder). False when the
// user cancelled or declined.
bool ChooseChartSaveTarget(QWidget* owner, bool askForHtml, ChartSaveTarget& target);

// A scheduled save: format from the schedule's "Report Format" word (0 for another word,
// with BMP pictures), the document in the private temporary folder, the pictures in the run's
// own folder (GetRunTempFolder), where the scheduled run finds those it mails.
ChartSaveTarget ScheduledChartSaveTarget(const QString& formatWord, const QString& reportName);

// The export's services from the frame (null: a view on its own).
ExportContext ChartExportContext(IMainFrame* frame, const QString& pictureFolder);

// The outcome of an interactive save, shown to the user: "Report saved successfully.", or the
// reason in Windows' words and "Report was not be saved.". The reason is why the page's folders
// could not be made, else the system's error number of the export (err, read straight after it).
void ShowChartSaveOutcome(int written, const ChartSaveTarget& target, int err);

// A chart picture that could not be written (a full disk) ends the save: the pictures of a
// Word or PDF save go, a scheduled run logs the folder and the reason (err, read straight after
// the write) through the frame and the handler's result is 0, an interactive save tells the
// user and the result is 1, as after any save that was tried.
int ChartPictureFailed(IMainFrame* frame, bool scheduled, const ChartSaveTarget& target, const QStringList& numbers,
                       int index, int err);

// Removes the pictures of a Word or PDF save.
void RemoveChartPictures(const ChartSaveTarget& target, const QStringList& numbers);

// The report schedule's "Report Format" and "Report Name" (section named after the
// schedule) from RepScheduleDir/<name>.ini; false with the log line to write ("Report not
// found." or "Cannot open schedular file.").
bool ReadChartSchedule(const QString& scheduleName, QString& format, QString& reportName, QString& failure);
