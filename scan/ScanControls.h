#pragma once
// The three controls of the scan dialog that show what the scan reports, and the messages
// they are written with. The scan runs on a worker thread: it reaches the controls only by
// sent messages, which the GUI thread handles while the worker waits.

#include "platform/win/WindowMessages.h"
#include "scan/ScanSink.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QString>

constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_LINESCROLL = 0x00B6;
constexpr UINT EM_REPLACESEL = 0x00C2;
constexpr UINT PBM_SETPOS = WM_USER + 2;

// The log box: read-only text to which lines are appended at the end.
class CScanLogBox : public CWndT<QPlainTextEdit>
{
public:
    explicit CScanLogBox(QWidget* parent = nullptr);
    QString Text() const { return toPlainText(); }

private:
    void ReplaceSelection(const QString& text);
};

// One line: a text wider than the label is cut at a word and ends in an ellipsis, so a long
// path never widens the dialog. text() keeps the whole text.
class CScanStatusLabel : public CWndT<QLabel>
{
public:
    explicit CScanStatusLabel(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // What the label shows at its present width.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* e) override;
};

// The text cut to fit the width: at the last word that fits, followed by "..."; a first word
// too long on its own is cut within itself.
QString ElideAtWord(const QString& text, const QFontMetrics& metrics, int width);

class CScanProgressBar : public CWndT<QProgressBar>
{
public:
    explicit CScanProgressBar(QWidget* parent = nullptr);
};

// Moves the caret to the end, inserts the text (which carries its own "\r\n") and, when
// asked, scrolls down one line. Nothing happens without a log box.
void AppendLogLine(HWND logBox, const QString& text, bool scroll = false);
// Sets a label's text.
void SetWindowText(HWND window, const QString& text);
// Sets the progress bar's position (0 to 100).
void SetProgressPos(HWND progressBar, int position);

// A scan's reports shown in the three controls (a missing one shows nothing); its run-log
// lines go to the schedule log of a scheduled run.
class CScanControlsSink : public IScanSink
{
public:
    explicit CScanControlsSink(CScanLogBox* log = nullptr, CScanStatusLabel* status = nullptr,
                               CScanProgressBar* progress = nullptr)
        : m_pLogBox(log), m_pStatusLabel(status), m_pProgressBar(progress)
    {
    }
    void SetControls(CScanLogBox* log, CScanStatusLabel* status, CScanProgressBar* progress)
    {
        m_pLogBox = log;
        m_pStatusLabel = status;
        m_pProgressBar = progress;
    }

    void AppendLog(const QString& text, bool scroll = false) override { AppendLogLine(m_pLogBox, text, scroll); }
    void SetStatusText(const QString& text) override { SetWindowText(m_pStatusLabel, text); }
    void SetProgress(int position) override { SetProgressPos(m_pProgressBar, position); }
    void WriteRunLog(const QString& line) override;
    void Inform(const QString&) override {}
    void ScanEnded(const ScanResult&) override {}

private:
    CScanLogBox* m_pLogBox;
    CScanStatusLabel* m_pStatusLabel;
    CScanProgressBar* m_pProgressBar;
};
