/*
 * Passes the scan's reports on to its sink and drops them when there is none.
 */
#include "scan/ScanSink.h"

void AppendLogLine(IScanSink* sink, const QString& text, bool scroll)
{
    if (sink != nullptr)
        sink->AppendLog(text, scroll);
}

void ReportScanLine(IScanSink* sink, const QString& line)
{
    if (sink == nullptr)
        return;
    sink->AppendLog(line + QStringLiteral("\r\n"), true);
    sink->WriteRunLog(line);
}

void SetProgressPos(IScanSink* sink, int position)
{
    if (sink != nullptr)
        sink->SetProgress(position);
}

void CStatusFeed::Show(const QString& text)
{
    if (m_pSink == nullptr)
        return;
    // Restarted before the call, so the time the sink takes counts towards the 40 ms.
    m_timer.start();
    m_pSink->SetStatusText(text);
}
