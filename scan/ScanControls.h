#pragma once
// The three controls of the scan dialog that the scan code writes to, and the messages it
// writes with. The scan runs on a worker thread: it reaches the controls only by sent
// messages, which the GUI thread handles while the worker waits.

#include "platform/win/WindowMessages.h"

#include <QElapsedTimer>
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
// A line for whoever follows the scan: the log box (with "\r\n" added) and, in a scheduled
// run, the schedule log.
void ReportScanLine(HWND logBox, const QString& line);
// Sets a label's text.
void SetWindowText(HWND window, const QString& text);
// Sets the progress bar's position (0 to 100).
void SetProgressPos(HWND progressBar, int position);

// The status label during a log scan shows the items found; a label can change far more
// often than anyone can read it, and each change costs the worker a round trip to the GUI
// thread, so a change is shown only when 40 ms have passed since the last one.
class CStatusFeed
{
public:
    explicit CStatusFeed(HWND label = nullptr) : m_hLabel(label) {}
    void SetLabel(HWND label) { m_hLabel = label; }
    // Whether a text given now would be shown (callers build the text only then).
    bool IsDue() const { return m_hLabel != nullptr && (!m_timer.isValid() || m_timer.elapsed() >= 40); }
    void Show(const QString& text);

private:
    HWND m_hLabel;
    QElapsedTimer m_timer;
};
