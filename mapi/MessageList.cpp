// The messages of a folder in the Mailbox Folders grid, the details of one message, its
// preview file and its attachments.

#include "mapi/ExchangeWork.h"

#include "data/CancelFlag.h"
#include "data/Utilities.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/ModuleFolder.h"
#include "platform/win/WindowMessages.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>
#include <QUuid>

namespace {

constexpr int kBestAccess = 16;
constexpr int kSaveIntoFolder = 2;
constexpr int kOpenWithProgram = 3;

// Files that the desktop would run or install rather than show: such an attachment is saved
// but not opened.
bool CouldRunAProgram(const QString& fileName)
{
    // The suffixes are kept in lower case and without the dot, the form that the lookup below
    // produces; a new entry must follow it or it would never match.
    static const QStringList runnable = {
        QStringLiteral("desktop"), QStringLiteral("sh"),  QStringLiteral("bash"), QStringLiteral("zsh"),
        QStringLiteral("csh"),     QStringLiteral("ksh"), QStringLiteral("run"),  QStringLiteral("bin"),
        QStringLiteral("appimage"), QStringLiteral("jar"), QStringLiteral("exe"), QStringLiteral("com"),
        QStringLiteral("bat"),     QStringLiteral("cmd"), QStringLiteral("msi"),  QStringLiteral("ps1"),
        QStringLiteral("vbs"),     QStringLiteral("js"),  QStringLiteral("py"),   QStringLiteral("pl"),
        QStringLiteral("deb"),     QStringLiteral("rpm"), QStringLiteral("flatpakref")};
    // Only the text after the last dot counts: "report.pdf.EXE" gives "exe" and is found,
    // "notes.tar.gz" gives "gz" and is not. A name without a dot gives an empty suffix, which is
    // not in the list.
    return runnable.contains(QFileInfo(fileName).suffix().toLower());
}

// The attachment's name reduced to its last component; empty when nothing usable is left.
QString PlainFileName(const QString& name)
{
    // Starting at -1 makes the cut below take the whole name when it has no separator.
    qsizetype cut = -1;
    // All three separators count on every platform, since the name comes from the message and not
    // from this machine. For "C:\docs\a.txt" the colon is at 1 and the last backslash at 7, so the
    // name starts at 8 and "a.txt" is left.
    for (const QChar sep : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char(':')})
        cut = qMax(cut, name.lastIndexOf(sep));
    const QString last = name.mid(cut + 1);
    // A name that ends in a separator leaves nothing, and the dot names are directories: joined to
    // a folder, they would point at the folder itself or its parent.
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String(".."))
        return {};
    return last;
}

QString TimeText(const QDateTime& time)
{
    return QLocale::system().toString(time, QLocale::ShortFormat);
}

} // namespace

QString CExchangeWork::TempFolder()
{
    // The result ends with a slash, so callers append a file name directly.
    return GetPrivateTempFolder() + QStringLiteral("Tolvane/");
}

// Writes each byte of the record key as a decimal number without padding: the bytes 01 0A FF
// become "110255". GetMessageDetails hands this text out and SaveAttachment compares against it,
// so both must go on using this one format.
QString CExchangeWork::AttachmentKeyText(const MailAttachment& attachment)
{
    QString text;
    // Where char is signed, the byte FF would come out as "-1" without the cast.
    for (const char byte : attachment.Field(MailTag::RecordKey).toByteArray())
        text += QString::number(static_cast<uchar>(byte));
    return text;
}

void CExchangeWork::EmptyTempFolder(const QString& folder)
{
    QDir dir(folder);
    if (!dir.exists())
        return;
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        QFile::remove(entry.absoluteFilePath());
    // rmdir removes only an empty directory, so a folder with a subfolder, or with a file that
    // could not be deleted, stays in place. Neither failure is reported.
    QDir().rmdir(folder);
}

// Adds a row for each message whose creation time lies in the range. TRUE means the list was read
// to its end; FALSE stands for a cancel as well as for a mail error, and only the error sets
// m_strErrorText.
BOOL CExchangeWork::ListMessages(MailFolder folder, IReportGrid* grid, const MailboxDateRange& range)
{
    try {
        MailItems items = folder.Items();
        const int count = items.Count();
        // Items are numbered from 1, and the count is taken once before the loop; an item that
        // comes back null is passed over.
        for (int i = 1; i <= count; ++i) {
            PumpWaitingMessages();
            const MailMessage message = items.Item(i);
            if (message.IsNull())
                continue;
            const QDateTime created = message.CreationTime();
            if (!range.allDates && !IsDateInRange(range.startDate, range.endDate, ToSystemTime(created)))
                continue;
            // The order of the values is the order of the grid's columns. The entry ID comes last;
            // it is what OpenMessage needs to find the message again.
            const QVariantList values{message.SenderName(), message.Subject(), message.Size(), TimeText(created),
                                      message.Priority(), message.EntryID()};
            grid->AddRow(values, message.Attachments().Count() > 0 ? TRUE : FALSE);
            // Tested after the row was added, so the grid keeps that row when the list is
            // cancelled.
            if (g_bCancelRequested)
                return FALSE;
            PumpWaitingMessages();
        }
    } catch (const MailError& e) {
        // The rows read so far stay; the caller reads the text.
        m_strErrorText = e.Text();
        return FALSE;
    }
    return TRUE;
}

// Finds a message by its ID in the current store when publicFlag is 0, otherwise in the first
// store of the public folder kind. A null message means that there is no such store or that the
// lookup failed, so callers test IsNull before they use it.
MailMessage CExchangeWork::OpenMessage(const QString& entryId, int publicFlag)
{
    try {
        if (publicFlag == 0)
            return m_currentStore.GetMessageFromID(entryId, kBestAccess);
        const int count = m_stores.Count();
        for (int i = 1; i <= count; ++i) {
            const MailStore store = m_stores.Item(i);
            if (store.StoreKind() == kPublicFolderStoreKind)
                return store.GetMessageFromID(entryId, kBestAccess);
        }
    } catch (const MailError& e) {
        m_strErrorText = e.Text();
        // A scheduled run gets no message box, which would wait for somebody to close it; the text
        // stays in m_strErrorText.
        if (!m_env.scheduledRun)
            ShowProductMessage(m_strErrorText, MB_ICONERROR);
    }
    return {};
}

void CExchangeWork::GetMessageDetails(IMessageDetails& list, const QString& entryId, int publicFlag)
{
    const MailMessage message = OpenMessage(entryId, publicFlag);
    if (message.IsNull())
        return;
    list.AddDetail(QStringLiteral("Sender : "), message.SenderName(), QString());
    list.AddDetail(QStringLiteral("Sent To : "), message.To(), QString());
    list.AddDetail(QStringLiteral("Subject : "), message.Subject(), QString());
    list.AddDetail(QStringLiteral("Priority : "), QString::number(message.Priority()), QString());
    list.AddDetail(QStringLiteral("Size : "), QString::number(static_cast<unsigned>(message.Size())), QString());
    list.AddDetail(QStringLiteral("Creation Time : "), TimeText(message.CreationTime()), QString());
    MailAttachments attachments = message.Attachments();
    list.AddDetail(QStringLiteral("Attachment Count : "), QString::number(attachments.Count()), QString());
    // The third value is empty in the rows above and holds the key text here, which lets
    // SaveAttachment tell apart attachments of the same name.
    for (MailAttachment a = attachments.GetFirst(); !a.IsNull(); a = attachments.GetNext())
        list.AddDetail(QStringLiteral("Attachment Name : "), a.FileName(), AttachmentKeyText(a));
}

// Keeps one preview at a time: the previous file and the folder's contents go before the new one
// is written. Returns the path of the new file, or an empty string when the message cannot be
// opened or saved.
QString CExchangeWork::SaveMessageAsMht(const QString& entryId, int publicFlag)
{
    if (!m_strLastTempFile.isEmpty())
        QFile::remove(m_strLastTempFile);
    const QString folder = TempFolder();
    EmptyTempFolder(folder);
    EnsureFolder(folder, true);
    // A fresh UUID gives each preview its own name, so a leftover file that could not be deleted
    // does not stand in the way.
    const QString target = folder + QUuid::createUuid().toString().toUpper() + QStringLiteral(".mht");
    const MailMessage message = OpenMessage(entryId, publicFlag);
    if (message.IsNull())
        return {};
    try {
        message.SaveAs(target, kSaveAsWebArchive);
    } catch (const MailError& e) {
        m_strErrorText = e.Text();
        if (!m_env.scheduledRun)
            ShowProductMessage(m_strErrorText, MB_ICONERROR);
        return {};
    }
    // Remembered only after the save succeeded, so that the next preview or opened attachment can
    // remove it.
    m_strLastTempFile = target;
    return target;
}

// Works in two steps: the mode decides the target path, then each matching attachment is saved
// there and, in open mode, opened. The result is the chosen path, empty without a usable name; it
// does not tell whether a file was written.
QString CExchangeWork::SaveAttachment(const QString& entryId, const QString& attachmentName, const QString& folder,
                                      const QString& keyText, int publicFlag, int mode)
{
    const QString fileName = PlainFileName(attachmentName);
    QString target;
    if (mode == kOpenWithProgram) {
        if (!m_strLastTempFile.isEmpty())
            QFile::remove(m_strLastTempFile);
        const QString temp = TempFolder();
        EmptyTempFolder(temp);
        EnsureFolder(temp, true);
        if (!fileName.isEmpty())
            target = temp + fileName;
        // Set before anything is saved, so the next call also removes a file that was written only
        // in part.
        m_strLastTempFile = target;
    } else if (mode == kSaveIntoFolder && !fileName.isEmpty()) {
        target = QDir(folder).filePath(fileName);
    }
    const MailMessage message = OpenMessage(entryId, publicFlag);
    if (message.IsNull())
        return {};
    const auto act = [&](const MailAttachment& a) {
        // The target is empty when the name had no usable last component or the mode is neither of
        // the two; nothing is saved then.
        if (target.isEmpty())
            return;
        try {
            a.SaveAsFile(target);
        } catch (const MailError& e) {
            m_strErrorText = e.Text();
            if (!m_env.scheduledRun)
                ShowProductMessage(m_strErrorText, MB_ICONERROR);
            return;
        }
        if (mode == kOpenWithProgram) {
            // The test comes after the save: the user still gets the file and is told where it is,
            // but has to start it himself.
            if (CouldRunAProgram(target)) {
                ShowProductMessage(QStringLiteral("%1 was saved as %2. It is not opened here, because opening it could run a "
                                                  "program.").arg(fileName, target),
                                   MB_ICONINFORMATION);
            } else if (!(m_env.openFile ? m_env.openFile(target)
                                        : QDesktopServices::openUrl(QUrl::fromLocalFile(target)))) {
                ShowProductMessage(QStringLiteral("%1 was saved as %2, but no program is set up to open it.").arg(fileName, target),
                                   MB_ICONINFORMATION);
            }
        } else {
            ShowProductMessage(QStringLiteral("Attachment saved successfully."), MB_ICONINFORMATION);
        }
    };
    MailAttachments attachments = message.Attachments();
    bool acted = false;
    for (MailAttachment a = attachments.GetFirst(); !a.IsNull(); a = attachments.GetNext()) {
        // An empty key matches every attachment, which leaves the decision to the name. The name
        // is compared as it was passed in, not reduced, because FileName() may hold path parts
        // too.
        if ((keyText.isEmpty() || keyText.compare(AttachmentKeyText(a), Qt::CaseInsensitive) == 0) &&
            a.FileName().compare(attachmentName, Qt::CaseInsensitive) == 0) {
            act(a);
            // Set even when the save failed, so a failed save is not tried again by the loop
            // below.
            acted = true;
        }
    }
    if (!acted) {
        // The key no longer matches (a changed message): the name alone decides.
        for (MailAttachment a = attachments.GetFirst(); !a.IsNull(); a = attachments.GetNext()) {
            if (a.FileName().compare(attachmentName, Qt::CaseInsensitive) == 0)
                act(a);
        }
    }
    return target;
}
