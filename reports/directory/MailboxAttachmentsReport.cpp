// Report 16, "Attachments per mailbox": per mailbox every message with attachments, then the
// total attachment size per mailbox, split into the part exchanged inside the organisation and
// the part that went to the Internet.

#include "reports/directory/MailboxReports.h"

#include "data/Filter.h"
#include "data/MailboxUsers.h"
#include "data/MorvikODBCRecordSet.h"
#include "data/ReportText.h"
#include "data/Utilities.h"
#include "gridctrl/GridCtrl.h"
#include "platform/directory/DirectoryFacts.h"

namespace {

// Fills the grid with each mailbox's attachment rows, then with a table of totals. The builder
// reads the server's user names and addresses with this query, lets the mailbox session walk one
// mailbox at a time into a series set, and writes a row per attachment found.
// ClassifyAttachmentRow decides from the row's sender and recipients which sums its size joins.
// The formatted sums wait in parallel lists until the last mailbox is done; a cancel leaves the
// totals table out.
const QString kAddressQuery = QStringLiteral(
    "SELECT DISTINCT EXCHANGE_USER_NAME, EXCHANGE_USER_MAIL_ADDRESS FROM TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO where "
    "EXCHANGE_ID = ?");

// Compares whole entries, ignoring case: "ANN" matches "ann", but "ann" does not match "ann lee".
bool Listed(const QStringList& list, const QString& text)
{
    return list.contains(text, Qt::CaseInsensitive);
}

QString WithoutLeadingBlanks(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    return text.mid(i);
}

// The recipients of a ";"-separated list: each field without its ";" and leading blanks, and
// the text after the last ";" as the last one.
QStringList Recipients(const QString& to)
{
    QStringList out;
    const int n = CountSubstring(to, QStringLiteral(";"));
    for (int j = 1; j <= n; ++j) {
        QString field;
        ExtractNthField(field, to, j, QStringLiteral(";"));
        if (field.endsWith(QLatin1Char(';')))
            field.chop(1);
        out << WithoutLeadingBlanks(field);
    }
    // "a; b;c" has two separators, so the loop gives "a" and "b" and this line "c". Without a ";"
    // lastIndexOf returns -1 and the whole text is the one entry, so the result is never an empty
    // list.
    out << WithoutLeadingBlanks(to.mid(to.lastIndexOf(QLatin1Char(';')) + 1));
    return out;
}

// The query's two columns. A user with several addresses appears once per address, which does no
// harm because the lists are only searched and never paired by position.
struct AddressBook
{
    QStringList names;
    QStringList mails;
};

QString ByteSize(qint64 bytes)
{
    QString out;
    return FormatByteSize(out, QString::number(bytes));
}

} // namespace

// Needs no grid or session. Since Recipients returns at least one entry, at least one of the two
// flags is set for each row.
AttachmentTraffic ClassifyAttachmentRow(const QStringList& userNames, const QStringList& mailAddresses,
                                        const QString& sender, const QString& recipients)
{
    AttachmentTraffic t;
    for (const QString& recipient : Recipients(recipients)) {
        // A listed recipient counts as exchange whoever sent the message. For an unlisted one the
        // sender decides, and the last test keeps a second unlisted recipient of a listed sender
        // from falling through to exchange. Listed sender, recipients "a;x;y" with only "a"
        // listed: "a" sets exchange, "x" sets internet, "y" changes nothing.
        if (Listed(mailAddresses, recipient) || Listed(userNames, recipient))
            t.exchange = true;
        else if (!t.internet && Listed(userNames, sender))
            t.internet = true;
        else if (!t.internet)
            t.exchange = true;
    }
    return t;
}

namespace {

// Bytes of one mailbox. The parts can add up to more than the total: a 300-byte attachment sent by
// a listed user to one listed and one unlisted recipient adds 300 to all three.
struct Sums
{
    qint64 total = 0;
    qint64 exchange = 0;
    qint64 internet = 0;
};

} // namespace

bool BuildAttachmentsPerMailboxReport(CErrorInfo& error, const ReportRequest& request)
{
    IReportHost& host = *request.host;
    error.m_nCode = 0;
    host.PumpMessages();
    host.SetReportHeader(request.reportId, kGeneralReportsTag);
    CGridCtrl* grid = request.grid;
    ResetReportGrid(grid, 5);
    IMailboxSession* session = host.MailboxSession();
    if (session == nullptr)
        return false;
    const SettingsCopy copy = CopyServerSettings(*request.settings);
    if (copy.directoryServer.isEmpty())
        return false;
    if (!CheckDirectoryReachable(error, copy.directoryServer, copy.exchangeUser, copy.exchangePassword))
        return false;
    if (!OfferSetupWizard(request))
        return false;

    // Stays empty without a record set. No sender or recipient is then listed, so each row counts
    // as exchange.
    AddressBook book;
    if (request.recordSet != nullptr) {
        const int exchangeId = request.recordSet->LookupExchangeId(host.CurrentServer());
        if (ReportCancelled())
            return true;
        // A failed query is not reported: the lists keep what was read.
        request.recordSet->QueryTwoColumns(kAddressQuery, book.names, book.mails, {exchangeId});
        if (ReportCancelled())
            return true;
    }

    const CFilter* filter = request.filter;
    QString title = QStringLiteral("Attachments per mailbox");
    if (filter != nullptr && !filter->m_bAllDates)
        title += QStringLiteral(" from ") + filter->GetStartDate() + QStringLiteral(" to ") + filter->GetEndDate();
    QStringList names, mails, dns;
    DirectoryUserFilter users;
    if (filter != nullptr) {
        users.m_bAllUsers = filter->m_bAllUsers;
        users.m_arrUserNames = filter->m_arrUserNames;
    }
    const DirectoryAccount account = copy.DomainAccount();
    EnumerateMailboxUsers(names, mails, dns, request.settings, &users,
                          [&account](QString& domain) { return GetDomainShortName(account, domain); });
    if (request.filter != nullptr) {
        // Clears what an earlier report left in the filter; this builder adds nothing to either
        // list.
        request.filter->m_arrMailboxMarks.clear();
        request.filter->m_arrInaccessibleUsers.clear();
    }
    WriteTitleRow(grid, AddRows(grid), title, 4);
    const MailboxDateRange range =
        filter != nullptr ? MailboxDateRange{filter->m_bAllDates, filter->GetStartDate(), filter->GetEndDate()} : MailboxDateRange{};

    QStringList totalNames, totals, exchangeTotals, internetTotals;
    bool cancelled = false;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (ReportCancelled()) {
            cancelled = true;
            break;
        }
        host.PumpMessages();
        // Taken before the walk, because the heading is placed from this count. With 5 rows
        // present and none added by the walk, the two new rows are 5 and 6: row 5 stays blank and
        // the heading goes to 6.
        const int rowBefore = grid->GetRowCount();
        const QList<int> widths{165, 215, 195, 195, 200};
        for (int c = 0; c < widths.size(); ++c)
            grid->SetColumnWidth(c, widths.at(c));
        // Set only once a mailbox is reached, so an empty mailbox list leaves the code as the
        // opening left it.
        error.m_nCode = 1;
        // A new set per mailbox keeps the rows and sums of one mailbox out of the next.
        ChartSeriesSet set;
        MailboxReportOutput out;
        out.grid = grid;
        out.series = &set;
        const int opened = session->RunMailboxReport(names.at(i), dns.value(i), MailboxAttachments, out, range);
        AddRows(grid, 2);
        const int heading = rowBefore + 1;
        grid->MergeCells(heading, 0, heading, 2);
        // A mailbox that did not open gets its marked heading only: no column titles, and no line
        // in the totals table.
        if (!opened) {
            WriteWrappedCell(grid, heading, 0, names.at(i) + QStringLiteral(" (no access) "), 55, 21, 17, 700, false);
            MarkCell(grid, heading, 0, HEADING_GROUP);
            continue;
        }
        WriteWrappedCell(grid, heading, 0, names.at(i), 55, 20, 17, 700, false);
        MarkCell(grid, heading, 0, HEADING_GROUP);
        const int titles = AddRows(grid);
        const QStringList columnTitles{QStringLiteral("Date "), QStringLiteral("Attachment Name "), QStringLiteral("Attachment Size"),
                                       QStringLiteral("From"), QStringLiteral("To")};
        for (int c = 0; c < columnTitles.size(); ++c) {
            WriteCell(grid, titles, c, columnTitles.at(c), 13, 700, true);
            MarkCell(grid, titles, c, HEADING_COLUMN);
        }
        Sums sums;
        // Column1, the attachment names, sets the number of rows. The other columns are read with
        // value(), so a shorter list gives an empty cell, or size 0, instead of an access out of
        // range.
        for (qsizetype k = 0; k < set.Column1.size(); ++k) {
            if (ReportCancelled()) {
                cancelled = true;
                break;
            }
            host.PumpMessages();
            const int row = AddRows(grid);
            const qint64 size = set.Column2.value(k).toLongLong();
            WriteCell(grid, row, 0, set.Column0.value(k), 13, 400);
            WriteWrappedCell(grid, row, 1, set.Column1.at(k), 35, 16, 13, 400, false);
            WriteCell(grid, row, 2, ByteSize(size), 13, 400);
            WriteCell(grid, row, 3, set.Column3.value(k), 13, 400);
            WriteWrappedCell(grid, row, 4, set.Column4.value(k), 30, 16, 13, 400, false);
            sums.total += size;
            const AttachmentTraffic t = ClassifyAttachmentRow(book.names, book.mails, set.Column3.value(k), set.Column4.value(k));
            if (t.exchange)
                sums.exchange += size;
            if (t.internet)
                sums.internet += size;
        }
        // The four lists must grow together, as the totals table reads them by one index.
        totalNames << names.at(i);
        totals << ByteSize(sums.total);
        exchangeTotals << ByteSize(sums.exchange);
        internetTotals << ByteSize(sums.internet);
        if (cancelled)
            break;
    }

    if (!cancelled) {
        const int title = AddRows(grid, 4) + 3;
        grid->MergeCells(title, 0, title, 3);
        grid->SetTitleText(title, 0, QStringLiteral("Total Size per Mailbox"));
        grid->SetItemFormat(title, 0, DT_CENTER);
        MarkCell(grid, title, 0, HEADING_SECTION);
        // Adds a blank row, the headings row and the first data row, so each pass below fills an
        // existing row and adds the next. With the title in row 10, the headings are in 12; two
        // mailboxes fill 13 and 14, and 15 stays empty.
        const int headings = AddRows(grid, 3) + 1;
        const QStringList headingTexts{QStringLiteral("Mailbox Name"), QStringLiteral("Total Attachment Size"),
                                       QStringLiteral("Exchange Attachment Size "), QStringLiteral("Internet Attachment Size")};
        for (int c = 0; c < headingTexts.size(); ++c) {
            WriteCell(grid, headings, c, headingTexts.at(c), 13, 700, true);
            MarkCell(grid, headings, c, HEADING_COLUMN);
        }
        // The grid ends with one empty row after the totals.
        for (qsizetype j = 0; j < totalNames.size(); ++j) {
            const int row = headings + 1 + static_cast<int>(j);
            AddRows(grid);
            WriteWrappedCell(grid, row, 0, totalNames.at(j), 27, 16, 13, 400, false);
            WriteCell(grid, row, 1, totals.at(j), 13, 400);
            WriteCell(grid, row, 2, exchangeTotals.at(j), 13, 400);
            WriteCell(grid, row, 3, internetTotals.at(j), 13, 400);
        }
    }
    RedrawReportGrid(grid);
    return true;
}
