/*
 * Settles where a chart save writes, how large its pictures are and how its end is reported. An
 * interactive save gets its target from the dialog; a scheduled one reads the schedule's .ini file
 * for a format word and a report name and builds the target from these. Picture size, density,
 * file names and clean-up then all follow from the target's format number, so the target has to be
 * filled before the first picture is drawn. When a picture fails, the pictures are cleared away
 * first and the failure is reported after that.
 */
#include "views/charts/ChartSave.h"

#include "views/charts/ChartControl.h"

#include "data/FrameServices.h"
#include "data/ReportHeader.h"
#include "export/ExportWriters.h"
#include "platform/ui/ErrorBoxes.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/ErrorText.h"
#include "platform/win/IniFile.h"
#include "platform/win/ModuleFolder.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include <cerrno>

namespace {

ChartSaveDialogHook g_hook;

// Indexed by format number - 1, so the order has to match both the dialog's filters and the
// numbers 1 Word, 2 HTML, 3 PDF.
const char* const kExtensions[] = {".doc", ".html", ".pdf"};

bool AskFile(QWidget* owner, QString& file, int& type)
{
    if (g_hook)
        return g_hook(file, type);
    QFileDialog dialog(owner, QStringLiteral("Save as..."));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("*.doc"), QStringLiteral("*.html"), QStringLiteral("*.pdf")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    file = dialog.selectedFiles().constFirst();
    // The filter's position gives the format: "*.html" at index 1 becomes 2. A filter not in the
    // list gives -1 + 1 = 0, which the caller's range check turns into a cancel.
    type = static_cast<int>(dialog.nameFilters().indexOf(dialog.selectedNameFilter())) + 1;
    return !file.isEmpty();
}

} // namespace

void SetChartSaveDialogHook(ChartSaveDialogHook hook)
{
    g_hook = std::move(hook);
}

// The target is written only after the last question, so a cancelled or declined save leaves it as
// it was.
bool ChooseChartSaveTarget(QWidget* owner, bool askForHtml, ChartSaveTarget& target)
{
    QString file;
    int type = 1;
    if (!AskFile(owner, file, type) || type < 1 || type > 3)
        return false;
    const QString extension = QString::fromLatin1(kExtensions[type - 1]);
    // Qt's save dialog asks about replacing the name it returns, but it knows nothing of an
    // extension added here. "sales" turned into "sales.doc" is another file and needs its own
    // question.
    if (!file.contains(extension)) {
        file += extension;
        if ((type != 2 || askForHtml) && QFile::exists(file) &&
            ShowProductMessage(file + QStringLiteral(" already exists. \nDo you want to replace it?"),
                               MB_ICONWARNING | MB_YESNO) != IDYES)
            return false;
    }
    target.format = type;
    target.jpeg = type == 3;
    if (type != 2) {
        target.document = file;
        target.pictureFolder = GetRunTempFolder();
        return true;
    }
    // The page goes into a folder of its own, beside its "Image" folder.
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    // "C:/out/sales.html" gives the stem "C:/out/sales", the page "C:/out/sales/sales.html" and
    // the pictures' folder "C:/out/sales/Image/".
    const QString stem = dot > 0 ? file.left(dot) : file;
    // mkpath tells only success or failure, so errno is cleared first; otherwise an older error
    // could pass for the reason. When none is set, EACCES stands in. The save goes on regardless,
    // and ShowChartSaveOutcome gives this number preference.
    errno = 0;
    if (!QDir().mkpath(stem + QStringLiteral("/Image")))
        target.folderError = errno != 0 ? errno : EACCES;
    target.document = stem + QLatin1Char('/') + QFileInfo(file).fileName();
    target.pictureFolder = stem + QStringLiteral("/Image/");
    return true;
}

// "pdf" with the name "Daily" gives format 3, JPEG pictures and "Daily.pdf". A word that matches
// nothing leaves format 0 and a document name without extension. The report name goes into the
// path unchecked here; ReadChartSchedule does that check.
ChartSaveTarget ScheduledChartSaveTarget(const QString& formatWord, const QString& reportName)
{
    ChartSaveTarget target;
    target.pictureFolder = GetRunTempFolder();
    const char* words[] = {"Word", "Html", "Pdf"};
    for (int i = 0; i < 3; ++i)
        if (formatWord.compare(QLatin1String(words[i]), Qt::CaseInsensitive) == 0)
            target.format = i + 1;
    target.jpeg = target.format == 3;
    target.document = GetPrivateTempFolder() + reportName +
                      (target.format != 0 ? QString::fromLatin1(kExtensions[target.format - 1]) : QString());
    return target;
}

QSize PagePictureSize(const ChartSaveTarget& target, int chartId, int index, qsizetype tableRows)
{
    if (target.format == kExportWord)
        return ChartRtfPictureSize();
    // The empty size makes CChartPane::PictureSize fall back to the pane's own size.
    if (target.format != kExportChartPdf)
        return {};
    // Points to the screen's pixels: the PDF shows the picture at the screen's size.
    const QSizeF room = ChartPdfPictureRoom(chartId, index, tableRows) * (ScreenDotsPerInch() / 72.0);
    // A point is 1/72 inch: at 96 dots per inch, 360 points become 480 pixels. Fractions are cut
    // off, so the picture never exceeds the room.
    return {static_cast<int>(room.width()), static_cast<int>(room.height())};
}

double PagePictureDensity(const ChartSaveTarget& target)
{
    return target.format == kExportWord ? ChartRtfPictureDensity() : 1.0;
}

ExportContext ChartExportContext(IMainFrame* frame, const QString& pictureFolder)
{
    ExportContext ctx;
    ctx.tempFolder = pictureFolder;
    if (frame != nullptr) {
        frame->GetReportHeader(ctx.header);
        ctx.exchangeServer = frame->CurrentServer();
        ctx.domainName = frame->CurrentDomain();
        ctx.scheduledReportRun = frame->IsScheduledRun();
    }
    return ctx;
}

// Any written value but 0 counts as success, so a negative failure code must be turned into 0
// before it comes here. A folder error outranks err, as a failed write is then only its
// consequence.
void ShowChartSaveOutcome(int written, const ChartSaveTarget& target, int err)
{
    if (written)
        ShowProductMessage(QStringLiteral("Report saved successfully."), MB_ICONINFORMATION);
    else
        ShowFileError(target.folderError != 0 ? target.folderError : err, QStringLiteral("Report was not be saved."));
}

int ChartPictureFailed(IMainFrame* frame, bool scheduled, const ChartSaveTarget& target, const QStringList& numbers,
                       int index, int err)
{
    // err came in by value, so removing files here cannot disturb the reason reported below.
    RemoveChartPictures(target, numbers);
    if (!scheduled) {
        ShowChartSaveOutcome(0, target, err);
        return 1;
    }
    if (frame != nullptr)
        frame->WriteScheduleLog(
            FileWriteFailureText(QStringLiteral("The chart picture"), target.PicturePath(numbers.value(index)), SystemErrorReason(err)), 1);
    return 0;
}

void RemoveChartPictures(const ChartSaveTarget& target, const QStringList& numbers)
{
    // An HTML page loads its pictures from the "Image" folder, so they have to stay.
    if (target.format != 1 && target.format != 3)
        return;
    // Numbers whose picture was not written yet do no harm: removing a missing file merely returns
    // false.
    for (const QString& n : numbers)
        QFile::remove(target.PicturePath(n));
}

bool ReadChartSchedule(const QString& scheduleName, QString& format, QString& reportName, QString& failure)
{
    // The stripped name serves for the file, for the section and as the fallback report name, so
    // the three agree.
    const QString schedule = QString(scheduleName).remove(QLatin1Char('\\'));
    const QString path = GetModuleFolder() + QStringLiteral("RepScheduleDir/") + schedule + QStringLiteral(".ini");
    if (!IsPlainFileName(schedule) || !QFile::exists(path)) {
        failure = QStringLiteral("Report not found.");
        return false;
    }
    CIniFile ini(path, 1);
    if (!ini.IsOpen()) {
        failure = QStringLiteral("Cannot open schedular file.");
        return false;
    }
    // A missing section is no failure: format keeps the caller's value, and so does reportName
    // unless the check below replaces it.
    if (CIniFile::CIniSection* section = ini.GetSection(schedule)) {
        format = section->GetKeyValue(QStringLiteral("Report Format"));
        reportName = section->GetKeyValue(QStringLiteral("Report Name"));
    }
    ini.Close();
    // The report's name becomes a file name in the private folder: one that would leave the
    // folder, or none at all, gives way to the schedule's own name.
    if (!IsPlainFileName(reportName))
        reportName = schedule;
    return true;
}
