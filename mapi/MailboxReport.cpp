// The mailbox walks' entry point: opens the mailbox (or finds the public folders) and runs the
// walk of the report kind from the store's top folder; and the grid layout the walks share.

#include "mapi/ExchangeWork.h"
#include "mapi/MailboxGrid.h"

#include "data/ReportText.h"
#include "gridctrl/GridCtrl.h"

#include <QLocale>

namespace {

// Lays out report rows in the grid and takes one mailbox report from opening the store to its
// outcome. RunMailboxReport first settles a top folder and then starts the walk of the kind; the
// walks come back to the helpers here to grow the grid and fill cells. Rows have to be added with
// AddRows before a helper writes into them. The number returned tells only whether a walk was
// reached; how it ended is in m_outcome, and the text of a caught error is in m_strErrorText.
constexpr COLORREF kHeadingColour = 0xEB6611;
constexpr int kHeadingStyle = 3;
constexpr int kColumnTitleStyle = 4;

void Mark(CGridCtrl& grid, int row, int col, int style)
{
    if (CGridCellBase* cell = grid.GetCell(row, col)) {
        cell->SetTag(QStringLiteral("Set"));
        cell->SetData(style);
    }
}

// The row height is fitted first because that call yields the line count InsertLineBreaks needs,
// so a wrapped text changes its row as well as itself. With a threshold of 46 and breaks at 45, a
// text of 45 characters comes back untouched and one of 46 is broken.
QString Wrapped(CGridCtrl& grid, int row, int col, const QString& text, const mailboxgrid::Wrap& wrap)
{
    if (wrap.threshold <= 0 || text.size() < wrap.threshold)
        return text;
    const int lines = grid.FitRowHeightToText(row, col, static_cast<int>(text.size()), wrap.charsPerLine, wrap.lineHeight);
    return InsertLineBreaks(text, wrap.breakChars, lines);
}

} // namespace

namespace mailboxgrid {

void DataCell(CGridCtrl& grid, int row, int col, const QString& text, const Wrap& wrap)
{
    grid.SetItemTextFont(row, col, Wrapped(grid, row, col, text, wrap), 13, 400, FALSE);
}

void SectionHeadingRow(CGridCtrl& grid, int row, const QString& text, const Wrap& wrap)
{
    grid.MergeCells(row, 0, row, 1);
    grid.SetItemTextFont(row, 0, Wrapped(grid, row, 0, text, wrap), 13, 700, FALSE);
    if (CGridCellBase* cell = grid.GetCell(row, 0))
        cell->SetTextClr(kHeadingColour);
    Mark(grid, row, 0, kHeadingStyle);
}

void ColumnHeadingRow(CGridCtrl& grid, int row, const QStringList& titles)
{
    for (int col = 0; col < titles.size(); ++col) {
        grid.SetItemTextFont(row, col, titles.at(col), 13, 700, TRUE);
        Mark(grid, row, col, kColumnTitleStyle);
    }
}

int AddRows(CGridCtrl& grid, int rows)
{
    // The row count before growing is the index of the first new row: a grid of 10 rows grown by 2
    // gives 10, and rows 10 and 11 are new.
    const int first = grid.GetRowCount();
    grid.SetRowCount(first + rows);
    return first;
}

} // namespace mailboxgrid

// The rights 0x21 give "Read Any" and "Edit Any" from the single bits, then "Read Only" and "Read
// Write" from the roles. "All" (0x5FB) asks for every single right in the table except "Contact".
QStringList FolderRightsTexts(quint32 rights)
{
    // Single rights by one bit, then the roles by all of their bits.
    static const QList<QPair<quint32, const char*>> singles = {
        {0x1, "Read Any"},      {0x2, "Create"},           {0x8, "Edit Owned"}, {0x10, "Delete Owned"},
        {0x20, "Edit Any"},     {0x40, "Delete Any"},      {0x80, "Create Sub Folder"},
        {0x100, "Owner"},       {0x200, "Contact"},        {0x400, "Visible"}};
    static const QList<QPair<quint32, const char*>> roles = {{0x1, "Read Only"}, {0x21, "Read Write"}, {0x5FB, "All"}};
    QStringList texts;
    for (const auto& [bit, text] : singles) {
        if (rights & bit)
            texts << QString::fromLatin1(text);
    }
    for (const auto& [bits, text] : roles) {
        // Comparing with the whole mask matters for roles of several bits: 0x20 alone shares a bit
        // with 0x21 but must not read as "Read Write".
        if ((rights & bits) == bits)
            texts << QString::fromLatin1(text);
    }
    // The list is never empty, which the permission walk relies on when it takes the first text.
    if (texts.isEmpty())
        texts << QStringLiteral("None");
    return texts;
}

QString RuleActionText(int type)
{
    static const char* texts[] = {"Move",   "COPY",    "Reply",    "OOF_REPLY", "OP_DEFER_ACTION", "Bounce",
                                  "Forward", "Delegate", "Tag",     "Delete",    "Mark as read"};
    // Types count from 1 and the table from 0: 1 gives "Move", 11 gives "Mark as read", while 0
    // and 12 give an empty text.
    return type >= 1 && type <= 11 ? QString::fromLatin1(texts[type - 1]) : QString();
}

QString LocaleTimeText(const QDateTime& time)
{
    return QLocale::system().toString(time, QLocale::ShortFormat);
}

int CExchangeWork::RunMailboxReport(const QString& mailboxName, const QString& mailboxDn, int kind,
                                    const MailboxReportOutput& out, const MailboxDateRange& range)
{
    const bool publicFolders = kind == PublicFolderPermissions || kind == PublicFolderContents;
    int version = 0;
    MailFolder top;
    // Both results are reset before anything can fail, so that nothing from an earlier run on the
    // same object shows through.
    m_outcome = Outcome::Complete;
    m_bWalkFailed = false;
    try {
        if (!publicFolders) {
            if (!OpenNamedMailbox(mailboxName, mailboxDn, &version)) {
                m_outcome = m_bStoreRefused ? Outcome::Refused : Outcome::Failed;
                return 0;
            }
            if (m_currentStore.IsNull() || m_currentStore.Name().isEmpty()) {
                m_outcome = Outcome::Refused;
                return 0;
            }
            top = m_currentStore.RootFolder();
        } else {
            // With several public-folder stores the last one is walked.
            const int count = m_stores.Count();
            for (int i = 1; i <= count; ++i) {
                const MailStore store = m_stores.Item(i);
                if (store.StoreKind() == kPublicFolderStoreKind)
                    top = store.RootFolder();
            }
        }
    } catch (const MailError& e) {
        // An error without a readable text is reported under a fixed text key, so the caller does
        // not end up with a blank message.
        m_strErrorText = e.Text().trimmed().isEmpty() ? QStringLiteral("STR_GET_STORE_ROOT_FOLDER_FAILED") : e.Text().trimmed();
        m_outcome = e.IsRefusal() ? Outcome::Refused : Outcome::Failed;
        return 0;
    }
    // Reached with a null folder when the mailbox has no root folder, or when no store is of the
    // public-folder kind.
    if (top.IsNull()) {
        m_outcome = Outcome::Refused;
        return 0;
    }
    try {
        switch (kind) {
        case FolderPermissions:
        case PublicFolderPermissions:
            // The outputs are optional: a kind whose output pointer is null does no work and still
            // returns 1.
            if (out.grid)
                WalkFolderPermissions(top, out.grid, QString());
            break;
        case MailboxRules:
            if (out.grid)
                ListMailboxRules(out.grid, out.rulesFound);
            break;
        case WellKnownFolderSizes:
            if (out.folderSizes)
                SumWellKnownFolders(top, out.folderSizes, version);
            break;
        case ItemDates:
            if (out.dates && out.sizes)
                CollectItemDates(top, out.dates, out.sizes);
            break;
        case ItemSizes:
            if (out.sizes)
                CollectItemSizes(top, out.sizes);
            break;
        case ContentByFolder:
            if (out.grid)
                WalkFolderContents(top, out.grid, version, QString());
            break;
        case ContentByMessage:
        case PublicFolderContents:
            if (out.grid)
                WalkMessageContents(top, out.grid, QString(), range);
            break;
        case MailboxAttachments:
            // The series starts empty on each run, whereas the size totals are added to whatever
            // the caller passes in.
            if (out.series) {
                *out.series = ChartSeriesSet();
                CollectAttachments(top, out.series, range);
            }
            break;
        case MessageActions:
            if (out.actions)
                CountMessageActions(top, out.actions);
            break;
        default: // the mailbox size, also for kinds that are not listed
            if (out.totals) {
                // From version 11 on the 64-bit size field is read, before that the 32-bit one.
                if (version >= 11)
                    SumMessageSizesExtended(top, out.totals);
                else
                    SumMessageSizes(top, out.totals);
            }
            break;
        }
    } catch (const MailError& e) {
        // A walk that fails midway keeps what it wrote; the mailbox still counts as opened.
        NoteWalkFailure(e);
    }
    // The walks' own results are dropped because a failure deep in the folder tree does not reach
    // the top level's result; the flag keeps it. A cancel does not set the flag.
    if (m_bWalkFailed)
        m_outcome = Outcome::Failed;
    return 1;
}
