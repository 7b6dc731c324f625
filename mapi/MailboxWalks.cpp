// The mailbox walks of the report kinds. Every walk but the rules goes depth first through
// the folders below a store's top folder, each folder before its subfolders; a cancel ends
// every level at its next folder, and a failure ends the level it happens in.

#include "mapi/ExchangeWork.h"
#include "mapi/MailboxGrid.h"

#include "data/CancelFlag.h"
#include "data/ReportText.h"
#include "data/Utilities.h"
#include "gridctrl/GridCtrl.h"
#include "platform/mapi/MailMappings.h"
#include "platform/win/WindowMessages.h"

using namespace mailboxgrid;

namespace {

// Reads folders and messages for the reports and writes what it finds into grid rows, lists or
// totals. WalkSubfolders carries the recursion, and each folder report gives it a small work
// function that handles one folder; the starting folder itself is not handed over, only those
// below it. Message reports mostly go on through ForEachMessage. The levels share the cancel flag
// and, through NoteWalkFailure, the failure flag and text that RunMailboxReport reads at the end.
// Rules are read straight from m_currentStore, which must be open by then.
const Wrap kPermissionHeading{65, 65, 16, 65};
const Wrap kRuleCell{30, 30, 24, 28};
const Wrap kFolderPath{50, 50, 17, 50};
const Wrap kContentHeading{90, 90, 20, 90};
const Wrap kSubject{46, 45, 16, 45}; // wrapped when longer than 45 characters

// Kept in lower case because folder names are lowered before they are looked up here.
const QStringList kWellKnownFolders = {
    QStringLiteral("inbox"),       QStringLiteral("outbox"),        QStringLiteral("drafts"),  QStringLiteral("calendar"),
    QStringLiteral("contacts"),    QStringLiteral("junk e-mail"),   QStringLiteral("sent items"),
    QStringLiteral("deleted items"), QStringLiteral("journal"),     QStringLiteral("notes"),   QStringLiteral("tasks")};

// Tests the stored type rather than converting, since a missing or differently typed field would
// convert to a number and pass for a real size.
bool IsInt32(const QVariant& v)
{
    return v.typeId() == QMetaType::Int;
}

bool IsInt64(const QVariant& v)
{
    return v.typeId() == QMetaType::LongLong;
}

QString ByteSizeText(const QString& bytes)
{
    QString out;
    return FormatByteSize(out, bytes);
}

// Hands each message of the folder to work, in the folder's order, passing over empty items;
// a cancel is seen before every message (false), and the wait dialog is served meanwhile.
template <typename Work>
bool ForEachMessage(MailFolder& folder, Work&& work)
{
    MailItems items = folder.Items();
    // Items are numbered from 1 to the count, which is read once before the loop.
    const int count = items.Count();
    for (int i = 1; i <= count; ++i) {
        if (g_bCancelRequested)
            return false;
        PumpWaitingMessages();
        const MailMessage item = items.Item(i);
        if (!item.IsNull())
            work(item);
    }
    return true;
}

} // namespace

// The text is that of the latest failure, while the flag stays set until RunMailboxReport starts
// the next run. This is how a failure in a nested level survives although that level's result is
// ignored.
void CExchangeWork::NoteWalkFailure(const MailError& e)
{
    m_strErrorText = e.Text();
    m_bWalkFailed = true;
}

// False means that this level ended early or had no folder collection; it says nothing about the
// levels below, whose failures are only noted.
bool CExchangeWork::WalkSubfolders(MailFolder folder, const QString& path, const SubfolderWork& work)
{
    try {
        MailFolders folders = folder.Folders();
        if (folders.IsNull())
            return false;
        const int count = folders.Count();
        MailFolder sub = folders.GetFirst();
        for (int i = 0; i < count; ++i) {
            if (g_bCancelRequested)
                return false;
            PumpWaitingMessages();
            if (!sub.IsNull()) {
                // Names are joined without a closing backslash: "Inbox", then "Inbox\Projects". An
                // empty starting path keeps the first level from beginning with a separator.
                const QString subPath = path.isEmpty() ? sub.Name() : path + QLatin1Char('\\') + sub.Name();
                // False from the work also skips the folder's subfolders and its remaining
                // siblings. The work functions here return it only on a cancel, which the outer
                // levels then see at their own next folder.
                if (!work(sub, subPath))
                    return false;
                // The result is dropped on purpose of the recursion: a branch that fails or has no
                // subfolders must not end the walk of its siblings.
                WalkSubfolders(sub, subPath, work);
            }
            sub = folders.GetNext();
        }
    } catch (const MailError& e) {
        // Errors thrown by the work function arrive here too, so a folder that fails ends the walk
        // of its remaining siblings, but not that of the parent's level.
        NoteWalkFailure(e);
        return false;
    }
    return true;
}

bool CExchangeWork::WalkFolderPermissions(MailFolder folder, CGridCtrl* grid, const QString& path)
{
    return WalkSubfolders(folder, path, [grid](MailFolder& sub, const QString& subPath) {
        MailACL acl = sub.ACL();
        if (acl.IsNull())
            return true; // not shown, but its subfolders are
        // Two rows are added and the second is used, which leaves a blank row above the heading:
        // with 10 rows in the grid, row 10 stays empty and the heading goes into row 11.
        const int heading = AddRows(*grid, 2) + 1;
        SectionHeadingRow(*grid, heading, subPath, kPermissionHeading);
        const int count = acl.Count();
        MailAce entry = acl.GetFirst();
        for (int i = 0; i < count; ++i) {
            if (g_bCancelRequested)
                return false;
            PumpWaitingMessages();
            if (!entry.IsNull()) {
                // Rights of 0x21 take four rows: the name beside "Read Any", then "Edit Any",
                // "Read Only" and "Read Write" below it with the name column left empty.
                const QStringList rights = FolderRightsTexts(entry.Rights());
                const int row = AddRows(*grid);
                DataCell(*grid, row, 0, entry.Name());
                DataCell(*grid, row, 1, rights.first());
                for (const QString& text : rights.mid(1))
                    DataCell(*grid, AddRows(*grid), 1, text);
            }
            // Fetched outside the null test, so an empty entry is passed over and the list goes
            // on.
            entry = acl.GetNext();
        }
        return true;
    });
}

// The number behind rulesFound is a yes-or-no mark, not a count: 0 when the store has no rules, 1
// as soon as one is about to be listed. A cancel or an error before that leaves it as the caller
// set it.
bool CExchangeWork::ListMailboxRules(CGridCtrl* grid, int* rulesFound)
{
    try {
        MailRules rules = m_currentStore.Rules();
        const int count = rules.Count();
        if (count == 0) {
            if (rulesFound)
                *rulesFound = 0;
            return true;
        }
        if (g_bCancelRequested)
            return false;
        PumpWaitingMessages();
        MailRule rule = rules.GetFirst();
        for (int i = 0; i < count; ++i) {
            if (g_bCancelRequested)
                return false;
            PumpWaitingMessages();
            // An empty rule ends the list as a success, unlike an empty permission entry, which is
            // skipped.
            if (rule.IsNull())
                return true;
            QString definition;
            MailActions actions = rule.Actions();
            for (int j = 1; j <= actions.Count(); ++j) {
                if (g_bCancelRequested)
                    return false;
                PumpWaitingMessages();
                const QString text = RuleActionText(actions.Item(j).ActionType());
                // An action type without a text does not erase an earlier one: types 1 and 12
                // leave "Move", types 1 and 10 give "Delete".
                if (!text.isEmpty())
                    definition = text; // the last listed action names the rule
            }
            if (g_bCancelRequested)
                return false;
            PumpWaitingMessages();
            if (rulesFound)
                *rulesFound = 1;
            // A rule whose actions have no text still gets its row, with the middle cell empty.
            const int row = AddRows(*grid);
            DataCell(*grid, row, 0, rule.Name(), kRuleCell);
            DataCell(*grid, row, 1, definition, kRuleCell);
            DataCell(*grid, row, 2, rule.Provider(), kRuleCell);
            rule = rules.GetNext();
        }
    } catch (const MailError& e) {
        NoteWalkFailure(e);
        return false;
    }
    return true;
}

bool CExchangeWork::SumMessageSizes(MailFolder folder, MailboxSizeTotals* totals)
{
    return WalkSubfolders(folder, QString(), [totals](MailFolder& sub, const QString&) {
        const QVariant size = sub.Field(MailTag::MessageSize);
        if (IsInt32(size)) {
            // The field is a signed 32-bit number, so sizes from 2 GiB up arrive negative. The
            // cast reads them as unsigned before adding: -2147483648 counts as 2147483648 instead
            // of lowering the total.
            totals->totalSize += static_cast<quint32>(size.toInt());
            ++totals->folderCount;
        }
        return true;
    });
}

bool CExchangeWork::SumMessageSizesExtended(MailFolder folder, MailboxSizeTotals* totals)
{
    return WalkSubfolders(folder, QString(), [totals](MailFolder& sub, const QString&) {
        const QVariant size = sub.Field(MailTag::MessageSizeExtended);
        // Folders without a 64-bit size are left out of both the total and the folder count.
        if (IsInt64(size)) {
            totals->totalSize += static_cast<unsigned long long>(size.toLongLong());
            ++totals->folderCount;
        }
        return true;
    });
}

bool CExchangeWork::SumWellKnownFolders(MailFolder folder, FolderSizeSet* set, int version)
{
    return WalkSubfolders(folder, QString(), [set, version](MailFolder& sub, const QString&) {
        // A special-use folder counts under the well-known name of its use ("Sent" as "sent items").
        const QString specialUse = sub.SpecialUseName();
        // The special use is compared as it stands, so it has to be spelled as in the table; only
        // the folder's own name is lowered.
        const QString name = specialUse.isEmpty() ? sub.Name().toLower() : specialUse;
        if (!kWellKnownFolders.contains(name))
            return true;
        // Stays empty when no usable size is found. A merge then adds 0, while a first entry keeps
        // the empty text.
        QString sizeText;
        if (version >= 11) {
            const QVariant size = sub.Field(MailTag::MessageSizeExtended);
            if (IsInt64(size) && size.toLongLong() >= 0)
                sizeText = QString::number(size.toLongLong());
        } else {
            const QVariant size = sub.Field(MailTag::MessageSize);
            if (IsInt32(size))
                sizeText = QString::number(static_cast<quint32>(size.toInt()));
        }
        // A missing count converts to 0, so the folder is listed with "0" items.
        const QString countText = QString::number(static_cast<quint32>(sub.Field(MailTag::ContentCount).toInt()));
        for (qsizetype i = 0; i < set->FolderNames.size(); ++i) {
            if (g_bCancelRequested)
                return false;
            PumpWaitingMessages();
            if (set->FolderNames.at(i) == name) {
                // Folders of the same well-known name share one entry: a stored "100" and a new
                // "50" become "150". The sums are made in 64 bits and go back as text.
                set->FolderSizes[i] = QString::number(set->FolderSizes.at(i).toLongLong() + sizeText.toLongLong());
                set->FolderItemCounts[i] = QString::number(static_cast<qint64>(set->FolderItemCounts.at(i).toInt()) +
                                                           countText.toLongLong());
                return true;
            }
        }
        // The three lists are read by one common index, so they must grow together.
        set->FolderNames << name;
        set->FolderSizes << sizeText;
        set->FolderItemCounts << countText;
        return true;
    });
}

// A size is added for each message but a date only when it is valid and can be formatted, so the
// lists can differ in length and an index in one does not point to the same message in the other.
bool CExchangeWork::CollectItemDates(MailFolder folder, QStringList* dates, QStringList* sizes)
{
    return WalkSubfolders(folder, QString(), [dates, sizes](MailFolder& sub, const QString&) {
        const bool walked = ForEachMessage(sub, [dates, sizes](const MailMessage& item) {
            *sizes << QString::number(item.Size());
            // The store gives local times already: the text shows them as they are.
            const QDateTime created = item.CreationTime();
            if (created.isValid()) {
                QString text;
                FormatDateDMY(ToSystemTime(created), text);
                if (!text.isEmpty())
                    *dates << text;
            }
        });
        if (!walked)
            return false;
        if (g_bCancelRequested)
            return false;
        PumpWaitingMessages();
        return true;
    });
}

bool CExchangeWork::CollectItemSizes(MailFolder folder, QStringList* sizes)
{
    return WalkSubfolders(folder, QString(), [sizes](MailFolder& sub, const QString&) {
        return ForEachMessage(sub, [sizes](const MailMessage& item) { *sizes << QString::number(item.Size()); });
    });
}

bool CExchangeWork::WalkFolderContents(MailFolder folder, CGridCtrl* grid, int version, const QString& path)
{
    // Checked before the walk so that a cancelled report does not even ask the store for the first
    // folder list.
    if (g_bCancelRequested)
        return false;
    return WalkSubfolders(folder, path, [grid, version](MailFolder& sub, const QString& subPath) {
        const QVariant count = sub.Field(MailTag::ContentCount);
        // A missing, differently typed or negative count shows as "0"; the folder keeps its row
        // either way.
        const QString countText = IsInt32(count) && count.toInt() >= 0 ? QString::number(count.toInt()) : QStringLiteral("0");
        QString sizeText = QStringLiteral("0");
        if (version >= 11) {
            const QVariant size = sub.Field(MailTag::MessageSizeExtended);
            if (IsInt64(size) && size.toLongLong() >= 0)
                sizeText = ByteSizeText(QString::number(size.toLongLong()));
        } else {
            const QVariant size = sub.Field(MailTag::MessageSize);
            if (IsInt32(size) && size.toInt() >= 0)
                sizeText = ByteSizeText(QString::number(size.toInt()));
        }
        // The last cancel check comes before the row is added, so a cancel does not leave a row
        // half filled.
        if (g_bCancelRequested)
            return false;
        PumpWaitingMessages();
        const int row = AddRows(*grid);
        DataCell(*grid, row, 0, subPath, kFolderPath);
        DataCell(*grid, row, 1, countText);
        DataCell(*grid, row, 2, sizeText);
        return true;
    });
}

bool CExchangeWork::WalkMessageContents(MailFolder folder, CGridCtrl* grid, const QString& path,
                                        const MailboxDateRange& range)
{
    // The range is held by reference, which works because the walk finishes before this method
    // returns.
    return WalkSubfolders(folder, path, [grid, &range](MailFolder& sub, const QString& subPath) {
        // The heading and the column titles are written before any message is read, so a folder
        // with no message in the range still appears.
        const int heading = AddRows(*grid, 2) + 1;
        SectionHeadingRow(*grid, heading, subPath, kContentHeading);
        ColumnHeadingRow(*grid, AddRows(*grid),
                         {QStringLiteral("Creation Time"), QStringLiteral("Subject"), QStringLiteral("Total size")});
        grid->SetColumnWidth(0, 250);
        grid->SetColumnWidth(1, 400);
        grid->SetColumnWidth(2, 125);
        return ForEachMessage(sub, [grid, &range](const MailMessage& item) {
            const QDateTime created = item.CreationTime();
            // With all dates wanted the range's start and end are not looked at.
            if (!range.allDates && !IsDateInRange(range.startDate, range.endDate, ToSystemTime(created)))
                return;
            const int row = AddRows(*grid);
            DataCell(*grid, row, 0, LocaleTimeText(created));
            // Of the three cells only the subject is wrapped, so it alone can change the row's
            // height.
            DataCell(*grid, row, 1, item.Subject(), kSubject);
            DataCell(*grid, row, 2, ByteSizeText(QString::number(item.Size())));
        });
    });
}

bool CExchangeWork::CollectAttachments(MailFolder folder, ChartSeriesSet* series, const MailboxDateRange& range)
{
    return WalkSubfolders(folder, QString(), [series, &range](MailFolder& sub, const QString&) {
        MailItems items = sub.Items();
        const int count = items.Count();
        for (int i = 1; i <= count; ++i) {
            const MailMessage item = items.Item(i);
            MailAttachments attachments = item.Attachments();
            // Messages without attachments are passed over before their names and dates are read.
            if (attachments.Count() <= 0)
                continue;
            QString names;
            qint64 total = 0;
            for (MailAttachment a = attachments.GetFirst(); !a.IsNull(); a = attachments.GetNext()) {
                if (g_bCancelRequested)
                    return false;
                PumpWaitingMessages();
                // The comma goes in front of every name but the first: two files of 1000 and 500
                // bytes become "a.doc,b.pdf" with a total of 1500.
                if (!names.isEmpty())
                    names += QLatin1Char(',');
                names += a.FileName();
                total += a.Size();
            }
            // The message's own date (its Date header, else when it arrived).
            const QDateTime date = item.SentOn();
            // Tested against the date the message was sent, where the message listing uses its
            // creation time.
            if (!range.allDates && !IsDateInRange(range.startDate, range.endDate, ToSystemTime(date)))
                continue;
            const QString dateText = LocaleTimeText(date);
            if (!dateText.isEmpty())
                series->Column0 << dateText;
            // The names and the summed size stand for the message as a whole, so several
            // attachments make one entry.
            series->Column1 << names;
            series->Column2 << QString::number(total);
            series->Column3 << item.SenderName();
            series->Column4 << item.To();
        }
        return true;
    });
}

bool CExchangeWork::CountMessageActions(MailFolder folder, MessageActionCounts* counts)
{
    return WalkSubfolders(folder, QString(), [counts](MailFolder& sub, const QString&) {
        return ForEachMessage(sub, [counts](const MailMessage& item) {
            const int verb = item.Field(MailTag::LastVerbExecuted).toInt();
            // Counted apart from the verb, so an unread message that was answered adds to both
            // NotRead and Replied.
            if (item.UnRead())
                ++counts->NotRead;
            // The field holds only the last action: a message first answered and then forwarded
            // counts as Forwarded alone. Both kinds of reply count as Replied.
            if (verb == MailVerb::ReplyToSender || verb == MailVerb::ReplyToAll)
                ++counts->Replied;
            else if (verb == MailVerb::Forward)
                ++counts->Forwarded;
        });
    });
}
