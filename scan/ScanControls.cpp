/*
 * Puts a scan's reports on the dialog's controls through sent window messages. The free functions
 * send a pointer to the caller's text, and the handlers that each control registers in its
 * constructor read it before the send returns, so the text need only outlive the call. Appending
 * to the log keeps a fixed order: caret to the end, insertion, optional scroll.
 */
#include "scan/ScanControls.h"

#include "scan/ScanServices.h"

#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTextCursor>

CScanLogBox::CScanLogBox(QWidget* parent) : CWndT<QPlainTextEdit>(parent)
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    // A reason is read whole: a long line wraps at the box's width (a path within itself).
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The range asked for is ignored and the caret goes to the end. A click can leave it inside
    // the text, so this message must precede each insertion.
    OnMessage(EM_SETSEL, [this](WPARAM, LPARAM) {
        QTextCursor c = textCursor();
        c.movePosition(QTextCursor::End);
        setTextCursor(c);
        return LRESULT(0);
    });
    OnMessage(EM_REPLACESEL, [this](WPARAM, LPARAM l) {
        if (l != 0)
            ReplaceSelection(*FromParam<const QString>(l));
        return LRESULT(0);
    });
    OnMessage(EM_LINESCROLL, [this](WPARAM, LPARAM l) {
        QScrollBar* bar = verticalScrollBar();
        // The bar of a plain text edit counts lines, so l is added unscaled; setValue() keeps the
        // sum in range.
        bar->setValue(bar->value() + static_cast<int>(l));
        return LRESULT(0);
    });
}

void CScanLogBox::ReplaceSelection(const QString& text)
{
    // The program's texts end their lines with "\r\n"; the box keeps one line break each.
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QTextCursor c = textCursor();
    c.insertText(t);
    setTextCursor(c);
}

CScanStatusLabel::CScanStatusLabel(QWidget* parent) : CWndT<QLabel>(parent)
{
    // With the default format a name that looks like markup would be shown as rich text.
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    OnMessage(WM_SETTEXT, [this](WPARAM, LPARAM l) {
        setText(l != 0 ? *FromParam<const QString>(l) : QString());
        return LRESULT(1);
    });
}

QSize CScanStatusLabel::sizeHint() const
{
    return {0, QLabel::sizeHint().height()};
}

QSize CScanStatusLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

QString CScanStatusLabel::ShownText() const
{
    return ElideAtWord(text(), fontMetrics(), contentsRect().width());
}

void CScanStatusLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(),
                          ShownText(), foregroundRole());
}

QString ElideAtWord(const QString& text, const QFontMetrics& metrics, int width)
{
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (metrics.horizontalAdvance(line) <= width)
        return line;
    const QString ellipsis = QStringLiteral("...");
    // Negative when the ellipsis itself is too wide; then no character fits and "..." is returned
    // alone.
    const int room = width - metrics.horizontalAdvance(ellipsis);
    // The most characters that fit (by halving), then back to the blank before the word they cut.
    qsizetype low = 0, high = line.size();
    while (low < high) {
        // Rounded up so that the loop ends: with low 3 and high 4, rounding down would give 3
        // forever.
        const qsizetype mid = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(line.left(mid)) <= room)
            low = mid;
        else
            high = mid - 1;
    }
    QString head = line.left(low);
    // For "Disk full now" with room for 7 characters, head is "Disk fu" and the cut falls inside a
    // word, so blank is 4 and the result "Disk...". With room for 9 the next character is a blank,
    // and "Disk full..." keeps both words.
    const qsizetype blank = head.size() < line.size() && line.at(head.size()) != QLatin1Char(' ')
                                ? head.lastIndexOf(QLatin1Char(' '))
                                : head.size();
    if (blank > 0 && !line.left(blank).trimmed().isEmpty())
        head = line.left(blank).trimmed();
    return head + ellipsis;
}

CScanProgressBar::CScanProgressBar(QWidget* parent) : CWndT<QProgressBar>(parent)
{
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
    OnMessage(PBM_SETPOS, [this](WPARAM w, LPARAM) {
        const int old = value();
        // A position outside 0 to 100 is ignored by setValue(), which leaves the bar where it was.
        setValue(static_cast<int>(w));
        return LRESULT(old);
    });
}

void AppendLogLine(HWND logBox, const QString& text, bool scroll)
{
    if (logBox == nullptr)
        return;
    SendMessage(logBox, EM_SETSEL, static_cast<WPARAM>(-1), -1);
    SendMessage(logBox, EM_REPLACESEL, 0, ToLParam(&text));
    if (scroll)
        SendMessage(logBox, EM_LINESCROLL, 0, 1);
}

void SetWindowText(HWND window, const QString& text)
{
    if (window != nullptr)
        SendMessage(window, WM_SETTEXT, 0, ToLParam(&text));
}

void SetProgressPos(HWND progressBar, int position)
{
    if (progressBar != nullptr)
        SendMessage(progressBar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void CScanControlsSink::WriteRunLog(const QString& line)
{
    // The line is dropped when the services have no schedule log writer.
    if (const ScanServices& services = GetScanServices(); services.writeScheduleLog)
        services.writeScheduleLog(line);
}
