// The offline directory: an LDIF export read into memory and searched. The input's first line
// is the search filter, the rest is the export.
#include "FuzzSupport.h"

#include "platform/directory/LdifDirectory.h"

namespace {

// Runs one search and reads its hits. A failed search, or one that gives no cursor, ends quietly,
// since a random filter may well be refused.
void SearchAll(CLdifBackend& backend, const DirSearchRequest& request)
{
    std::unique_ptr<CDirectoryCursor> cursor;
    if (backend.Search(request, &cursor) != S_OK || !cursor)
        return;
    DirEntry entry;
    // The cap ends the walk after 10000 entries even if the cursor goes on answering S_OK.
    for (int n = 0; n < 10000 && cursor->Next(&entry) == S_OK; ++n)
        (void)entry.FirstText(QStringLiteral("cn"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype eol = input.indexOf('\n');
    const QByteArray filter = eol < 0 ? input : input.left(eol);
    QString error;
    // Without a line end the whole input is the filter and the export is empty. For "(cn=a)" and a
    // line end, eol is 6: the filter is the first 6 bytes and the export starts at byte 7.
    const std::shared_ptr<const CLdifData> ldif = CLdifData::Parse(eol < 0 ? QByteArray() : input.mid(eol + 1), &error);
    if (!ldif)
        return 0;
    (void)ldif->NamesDomainController(QStringLiteral("DC1"));
    CLdifBackend backend(ldif);
    DirEntry root;
    (void)backend.ReadRootDse(&root);
    DirSearchRequest request;
    request.filter = QString::fromUtf8(filter);
    request.attributes = {QStringLiteral("cn"), QStringLiteral("member"), QStringLiteral("mail")};
    SearchAll(backend, request);
    // The second search keeps the filter but starts below the first entry's DN with no attributes
    // named. The check is needed because first() requires a non-empty list.
    if (!ldif->m_entries.isEmpty()) {
        request.base = ldif->m_entries.first().dn;
        request.scope = ADS_SCOPE_ONELEVEL;
        request.attributes.clear();
        SearchAll(backend, request);
        (void)ldif->FindEntry(request.base);
    }
    (void)backend.CheckAccount(QStringLiteral("CORP\\Administrator"), QStringLiteral("secret"));
    (void)backend.PasswordCheckable(QStringLiteral("anna@corp.example"));
    return 0;
}
