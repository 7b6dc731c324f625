#pragma once
// How a part of the scan ended, in one form at every boundary of the scan: done, failed with
// the reason, or stopped by the user. The reason is the text the scan logged for it.

#include <QString>
#include <utility>

struct ScanResult
{
    enum class Kind
    {
        Done,
        Failed,
        Stopped
    };

    Kind kind = Kind::Done;
    QString text;

    static ScanResult Done() { return {}; }
    static ScanResult Failed(QString reason = QString()) { return {Kind::Failed, std::move(reason)}; }
    static ScanResult Stopped() { return {Kind::Stopped, QString()}; }

    bool Succeeded() const { return kind == Kind::Done; }
    explicit operator bool() const { return Succeeded(); }
};
