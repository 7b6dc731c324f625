#pragma once
// Attributes with more values than a directory hands out in one answer. A domain controller
// gives a large member list in ranges: "member;range=0-1499" holds the first 1500 values, and
// the next ranges are asked for by name ("member;range=1500-*") until one ends in "*".
// Sessions read every range, so callers see the whole attribute under its plain name.

#include "platform/directory/DirectoryBackend.h"

// The parts of an attribute name with a range option; false for a name without one.
struct ValueRange
{
    QString attribute; // the name without the option
    int first = 0;
    int last = -1; // -1 for "*": the range reaches the last value
};
bool ParseValueRange(const QString& name, ValueRange* range);
// "member;range=1500-2999", or "member;range=1500-*" for last -1.
QString ValueRangeName(const QString& attribute, int first, int last);

// Reads the remaining ranges of every ranged attribute of the entry from the backend and
// leaves each under its plain name with all its values.
HRESULT CompleteRangedValues(CDirectoryBackend& backend, DirEntry* entry);

// A session whose searches hand out entries with every range read.
std::shared_ptr<CDirectoryBackend> WithRangesRead(std::shared_ptr<CDirectoryBackend> backend);
