#pragma once
// What a scan reports while it runs, and to whom. The scan job and the log scanners know only
// this interface: the scan dialog shows the reports in its controls, a scheduled scan writes
// them to its schedule log, a test records them. The scan calls it from its own thread.

#include "scan/ScanResult.h"

#include <QElapsedTimer>
#include <QString>

class IScanSink
{
public:
    virtual ~IScanSink() = default;

    // A text for the scan's log box; it carries its own "\r\n". scroll: the box follows it.
    virtual void AppendLog(const QString& text, bool scroll) = 0;
    // The status line (the item being read, the outcome).
    virtual void SetStatusText(const QString& text) = 0;
    // The progress of the present step, 0 to 100.
    virtual void SetProgress(int position) = 0;
    // A line for the run's own log: the schedule log of a scheduled run.
    virtual void WriteRunLog(const QString& line) = 0;
    // A message for the person who started the scan; an unattended run has nobody to tell.
    virtual void Inform(const QString& text) = 0;
    // The scan has ended without a stop.
    virtual void ScanEnded(const ScanResult& result) = 0;
};

// The sink of a scan that reports to nobody (scanners run on their own, the benchmark).
class CSilentScanSink : public IScanSink
{
public:
    void AppendLog(const QString&, bool) override {}
    void SetStatusText(const QString&) override {}
    void SetProgress(int) override {}
    void WriteRunLog(const QString&) override {}
    void Inform(const QString&) override {}
    void ScanEnded(const ScanResult&) override {}
};

// The scan code's reports to a sink that may be missing (a scanner run without one reports
// nothing). AppendLogLine adds the text as it is; ReportScanLine adds "\r\n" for the log box and
// gives the line to the run's log as well.
void AppendLogLine(IScanSink* sink, const QString& text, bool scroll = false);
void ReportScanLine(IScanSink* sink, const QString& line);
void SetProgressPos(IScanSink* sink, int position);

// The status line during a log scan shows the items found; a line can change far more often
// than anyone can read it, and each change costs the worker a round trip to the GUI thread, so
// a change is shown only when 40 ms have passed since the last one.
class CStatusFeed
{
public:
    explicit CStatusFeed(IScanSink* sink = nullptr) : m_pSink(sink) {}
    void SetSink(IScanSink* sink) { m_pSink = sink; }
    // Whether a text given now would be shown (callers build the text only then).
    bool IsDue() const { return m_pSink != nullptr && (!m_timer.isValid() || m_timer.elapsed() >= 40); }
    void Show(const QString& text);

private:
    IScanSink* m_pSink;
    QElapsedTimer m_timer;
};
