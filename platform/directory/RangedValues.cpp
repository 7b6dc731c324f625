/*
 * Hides the splitting of long value lists: a wrapper around a backend hands out entries whose
 * ranged attributes have been read to the end. Its Search passes the request on and wraps the
 * cursor that comes back; that cursor completes each row as it is fetched. The follow-up searches
 * go to the inner backend rather than the wrapper, so completing an entry does not set off another
 * completion.
 */
#include "platform/directory/RangedValues.h"

#include <QRegularExpression>

// range is written only on success and may be null when just the form of the name matters.
bool ParseValueRange(const QString& name, ValueRange* range)
{
    // The attribute part excludes ";", so a name with another option before the range does not
    // match.
    static const QRegularExpression pattern(QStringLiteral("^([^;]+);range=(\\d+)-(\\d+|\\*)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(name);
    if (!m.hasMatch())
        return false;
    bool firstOk = false, lastOk = true;
    ValueRange r;
    r.attribute = m.captured(1);
    r.first = m.captured(2).toInt(&firstOk);
    if (m.captured(3) != QLatin1String("*"))
        r.last = m.captured(3).toInt(&lastOk);
    // Numbers too large for int fail in toInt, and a range that runs backwards, such as "5-3", is
    // refused. The loop in CompleteRangedValues depends on last not lying before first.
    if (!firstOk || !lastOk || (r.last >= 0 && r.last < r.first))
        return false;
    if (range)
        *range = r;
    return true;
}

QString ValueRangeName(const QString& attribute, int first, int last)
{
    return QStringLiteral("%1;range=%2-%3")
        .arg(attribute)
        .arg(first)
        .arg(last < 0 ? QStringLiteral("*") : QString::number(last));
}

namespace {

// The next range of one attribute of the entry: found is false when the directory hands out
// no more of it (the list shrank meanwhile).
HRESULT ReadRange(CDirectoryBackend& backend, const QString& dn, const QString& attribute, int first,
                  DirAttribute* values, ValueRange* range, bool* found)
{
    *found = false;
    DirSearchRequest r;
    r.base = dn;
    r.scope = ADS_SCOPE_BASE;
    // Asks for everything up to the last value and lets the directory cut the answer; the name
    // that comes back tells how far it got.
    r.attributes = {ValueRangeName(attribute, first, -1)};
    std::unique_ptr<CDirectoryCursor> cursor;
    HRESULT hr = backend.Search(r, &cursor);
    if (FAILED(hr))
        return hr;
    DirEntry e;
    hr = cursor->Next(&e);
    if (FAILED(hr))
        return hr;
    // The end of the rows is a success code other than S_OK, so an empty result is reported as not
    // found instead of as an error.
    if (hr != S_OK)
        return S_OK;
    for (const DirAttribute& a : e.attributes) {
        ValueRange got;
        if (ParseValueRange(a.name, &got) && got.attribute.compare(attribute, Qt::CaseInsensitive) == 0) {
            *values = a;
            *range = got;
            *found = true;
            return S_OK;
        }
    }
    return S_OK;
}

class RangeCursor : public CDirectoryCursor
{
public:
    RangeCursor(std::shared_ptr<CDirectoryBackend> backend, std::unique_ptr<CDirectoryCursor> inner)
        : m_backend(std::move(backend)), m_inner(std::move(inner)) {}
    // A failure while completing replaces the S_OK of the row, and the entry may then be partly
    // filled.
    HRESULT Next(DirEntry* entry) override
    {
        const HRESULT hr = m_inner->Next(entry);
        return hr == S_OK ? CompleteRangedValues(*m_backend, entry) : hr;
    }

private:
    // Declared before m_inner, so the inner cursor is destroyed while the backend is still held.
    std::shared_ptr<CDirectoryBackend> m_backend;
    std::unique_ptr<CDirectoryCursor> m_inner;
};

class RangeReadingBackend : public CDirectoryBackend
{
public:
    explicit RangeReadingBackend(std::shared_ptr<CDirectoryBackend> inner) : m_inner(std::move(inner)) {}
    HRESULT Search(const DirSearchRequest& request, std::unique_ptr<CDirectoryCursor>* cursor) override
    {
        std::unique_ptr<CDirectoryCursor> inner;
        const HRESULT hr = m_inner->Search(request, &inner);
        if (FAILED(hr))
            return hr;
        // Names without values have nothing to complete.
        if (request.attributesOnly)
            *cursor = std::move(inner);
        else
            *cursor = std::make_unique<RangeCursor>(m_inner, std::move(inner));
        return hr;
    }
    HRESULT ReadRootDse(DirEntry* entry) override { return m_inner->ReadRootDse(entry); }
    QString ProviderName() const override { return m_inner->ProviderName(); }

private:
    std::shared_ptr<CDirectoryBackend> m_inner;
};

} // namespace

HRESULT CompleteRangedValues(CDirectoryBackend& backend, DirEntry* entry)
{
    for (DirAttribute& a : entry->attributes) {
        ValueRange range;
        if (!ParseValueRange(a.name, &range))
            continue;
        // With 3500 values in steps of 1500, "0-1499" leads to a request from 1500, the answer
        // "1500-2999" to one from 3000, and "3000-*" sets last to -1 and ends the loop. ReadRange
        // overwrites range, which moves the loop on; since the new first must equal next, last
        // grows with each pass until then.
        while (range.last >= 0) {
            const int next = range.last + 1;
            DirAttribute more;
            bool found = false;
            const HRESULT hr = ReadRange(backend, entry->dn, range.attribute, next, &more, &range, &found);
            if (FAILED(hr))
                return hr;
            if (!found) // the list shrank meanwhile: nothing more to read
                break;
            // A range that does not go on from the one before would repeat or skip values.
            if (range.first != next) {
                SetDirectoryError(2, QStringLiteral("The directory handed out the values of %1 of %2 out of order.")
                                         .arg(range.attribute, entry->dn),
                                  backend.ProviderName());
                return E_FAIL;
            }
            a.values.append(more.values);
        }
        // Also reached when the list ended early. After an error the attribute keeps its range
        // option instead.
        a.name = range.attribute;
    }
    return S_OK;
}

std::shared_ptr<CDirectoryBackend> WithRangesRead(std::shared_ptr<CDirectoryBackend> backend)
{
    return std::make_shared<RangeReadingBackend>(std::move(backend));
}
