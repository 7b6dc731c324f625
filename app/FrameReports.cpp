// The report header of the report on screen and the saving of reports: interactively through
// the save dialog, in a scheduled report run into the private temporary folder under the name
// the report schedule gives.

#include "app/MainFrame.h"
#include "app/ReportHeaderFill.h"
#include "app/TessarinApp.h"
#include "export/ExportDispatch.h"
#include "platform/ui/ErrorBoxes.h"
#include "platform/ui/ReportGrid.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/ErrorText.h"
#include "platform/win/IniFile.h"
#include "platform/win/ModuleFolder.h"

#include <QFile>
#include <QFileDialog>

#include <cerrno>

namespace {

const char* const kExtensions[] = {".doc", ".html", ".csv", ".pdf"};

SaveDialogHook g_saveDialogHook;

// The save dialog: false when cancelled or no name was given.
bool AskSaveFile(QWidget* owner, QString& file, int& type)
{
    if (g_saveDialogHook)
        return g_saveDialogHook(file, type);
    QFileDialog dialog(owner, QStringLiteral("Save as..."));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("*.doc"), QStringLiteral("*.html"), QStringLiteral("*.csv"), QStringLiteral("*.pdf")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    file = dialog.selectedFiles().constFirst();
    type = static_cast<int>(dialog.nameFilters().indexOf(dialog.selectedNameFilter())) + 1;
    return !file.isEmpty();
}

// The format's extension is appended unless the name holds it already (anywhere, letter case
// counting); an appended name that exists is replaced only when the user says so.
bool ChooseSaveName(QString& file, int type, const QString& replaceQuestion)
{
    const QString extension = QString::fromLatin1(kExtensions[type - 1]);
    if (file.contains(extension))
        return true;
    file += extension;
    if (QFile::exists(file) &&
        ShowProductMessage(file + QStringLiteral(" already exists. \n") + replaceQuestion, MB_ICONWARNING | MB_YESNO) != IDYES)
        return false;
    return true;
}

void ShowSaveResult(int written)
{
    if (written)
        ShowProductMessage(QStringLiteral("Report saved successfully."), MB_ICONINFORMATION);
    else
        ShowFileError(errno, QStringLiteral("Report could not be saved."));
}

// The format of a report schedule's "Report Format" word (letter case ignored); 0 unknown.
int FormatOfWord(const QString& word)
{
    const char* words[] = {"Word", "Html", "Csv", "Pdf"};
    for (int i = 0; i < 4; ++i)
        if (word.compare(QLatin1String(words[i]), Qt::CaseInsensitive) == 0)
            return i + 1;
    return 0;
}

// An analysis grid as the grid writers read it.
class GridTable : public IReportTable
{
public:
    explicit GridTable(const IReportGrid& grid) : m_grid(grid) {}
    int GetColumnCount() const override { return m_grid.GetColumnCount(); }
    QString GetColumnName(int column) const override { return m_grid.GetColumnTitle(column); }
    int GetRowCount() const override { return m_grid.GetRowCount(); }
    int GetItemCount(int) const override { return m_grid.GetColumnCount(); }
    bool GetItem(int row, int column, QVariant* value) const override
    {
        *value = m_grid.GetItemValue(row, column);
        return value->isValid();
    }

private:
    const IReportGrid& m_grid;
};

} // namespace

void SetSaveDialogHook(SaveDialogHook hook)
{
    g_saveDialogHook = std::move(hook);
}

void CMainFrame::SetReportHeader(int type, int viewTag)
{
    ReportHeaderContext context;
    context.computerName = ComputerNameForHeader();
    context.userName = UserNameForHeader();
    context.server = g_strExchangeServer;
    context.domain = g_strDomainName;
    context.folderKind = m_selectedNode.m_nFolderKind;
    context.publicFolderPath = &m_selectedNode.m_strSecondName;
    FillReportHeader(m_header, m_filter, type, viewTag, context);
}

int ScheduledReportFormat(const QString& word)
{
    return FormatOfWord(word);
}

QString ScheduledReportFile(const QString& reportName, int format)
{
    return GetPrivateTempFolder() + reportName + (format >= 1 && format <= 4 ? QLatin1String(kExtensions[format - 1]) : QLatin1String(""));
}

ExportContext CMainFrame::ExportContextNow() const
{
    ExportContext context;
    context.header = m_header;
    context.selection.viewTag = m_selectedNode.m_nViewTag;
    context.selection.item = m_selectedNode.m_strName;
    context.selection.second = m_selectedNode.m_strSecondName;
    context.selection.kind = m_selectedNode.m_nValue;
    context.exchangeServer = g_strExchangeServer;
    context.domainName = g_strDomainName;
    context.scheduledReportRun = m_bScheduledRun != 0;
    return context;
}

LRESULT CMainFrame::SaveReportAs(IReportGrid* grid, int viewTag)
{
    QString file;
    int type = 1;
    if (!AskSaveFile(this, file, type) || type < 1 || type > 4)
        return 1;
    if (!ChooseSaveName(file, type, QStringLiteral("Do you want to replace it ?")))
        return 0;
    if (grid == nullptr)
        return 1;
    const ExportOptions options;
    errno = 0; // the reason shown is the export's own, not one an earlier call left
    ShowSaveResult(ExportAnalysisGrid(&options, file, type, GridTable(*grid), static_cast<unsigned>(viewTag),
                                      ExportContextNow()));
    return 1;
}

LRESULT CMainFrame::SaveScheduledReport(CGridCtrl* grid, int reportId)
{
    if (!m_bScheduledRun) {
        QString file;
        int type = 1;
        if (!AskSaveFile(this, file, type) || type < 1 || type > 4)
            return 1;
        if (!ChooseSaveName(file, type, QStringLiteral("Do you want to replace it?")))
            return 0;
        if (grid == nullptr)
            return 1;
        const ExportOptions options;
        errno = 0;
        ShowSaveResult(ExportBuiltinGrid(&options, file, type, *grid, reportId, ExportContextNow()));
        return 1;
    }

    const QString schedule = QString(m_strRunningSchedule).remove(QLatin1Char('\\'));
    const QString path = GetModuleFolder() + QStringLiteral("RepScheduleDir/") + schedule + QStringLiteral(".ini");
    WriteScheduleLog(QStringLiteral("Starting to save file with reading schedular information."), 1);
    if (!IsPlainFileName(schedule) || !QFile::exists(path)) {
        WriteScheduleLog(QStringLiteral("Report not found."), 1);
        return 0;
    }
    QString formatWord, reportName;
    {
        CIniFile ini(path, 1);
        if (!ini.IsOpen()) {
            WriteScheduleLog(QStringLiteral("Cannot open schedular file."), 1);
            return 0;
        }
        if (CIniFile::CIniSection* section = ini.GetSection(schedule)) {
            formatWord = section->GetKeyValue(QStringLiteral("Report Format"));
            reportName = section->GetKeyValue(QStringLiteral("Report Name"));
        }
        ini.Close();
    }
    // The report's name becomes a file name in the private folder: one that would leave the
    // folder, or none at all, gives way to the schedule's own name.
    if (!IsPlainFileName(reportName))
        reportName = schedule;
    const int format = FormatOfWord(formatWord);
    const ExportOptions options;
    const QString file = ScheduledReportFile(reportName, format);
    errno = 0; // the reason logged is the export's own
    if (grid != nullptr && !ExportBuiltinGrid(&options, file, format, *grid, reportId, ExportContextNow())) {
        // What a failed writer left is no report: it is not mailed, and the log says why.
        const QString reason = SystemErrorReason(errno);
        QFile::remove(file);
        WriteScheduleLog(FileWriteFailureText(QStringLiteral("The report"), file, reason), 1);
        return 0;
    }
    return 1;
}
