/*
 * Fills a report's header from the filter, the report type and the view tag. FillReportHeader
 * first sets the fields common to all reports, then a switch on the tag adjusts title, users and
 * period; three of the tags look their title up in a table. Where no row or tag matches, the title
 * already in the header stays, since it is not cleared. Besides the header, only the public folder
 * path reached through the context is written.
 */
#include "app/ReportHeaderFill.h"

#include "data/Filter.h"
#include "data/ReportHeader.h"
#include "platform/win/LogonUser.h"

#include <QSysInfo>


namespace {

// One row of the leaf-tag tables. FindRow matches on type, so the numbers may have gaps and the
// order of rows does not matter.
struct Title
{
    int type;
    const char* text;
};

// Types without a row, such as 5 or 11, get no new title and keep the filter's user names as the
// users text.
const Title kEmailFlowTitles[] = {
    {1, "E-Mail Flow by Users - Sent emails"},
    {2, "E-Mail Flow by Users - Received emails"},
    {3, "E-Mail Flow by Users - Interaction between users"},
    {4, "E-Mail Flow by Email Subjects - All subject emails"},
    {9, "E-Mail Flow by Receivers - Within organization"},
    {10, "E-Mail Flow by Receivers - Outside organization"},
    {12, "E-Mail Flow by Senders - Within organization"},
    {13, "E-Mail Flow by Senders - Outside organization"},
    {14, "E-Mail Flow by Date wise - Sent emails"},
    {15, "E-Mail Flow by Date wise - Received emails"},
    {16, "E-Mail Flow by Date wise - Interaction between users"},
    {17, "E-Mail Flow by Size wise - Sent emails"},
    {18, "E-Mail Flow by Size wise - Received emails"},
    {19, "E-Mail Flow by Size wise - Interaction between users"},
};

const Title kOwaTitles[] = {
    {1, "OWA Report - User who used OWA"},
    {2, "OWA Report - Client computers used for OWA access"},
    {3, "OWA Report - Server computers used for OWA access"},
    {4, "OWA Report - User who used maximum OWA"},
    {5, "OWA Report - Maximun usage day item data"},
    {6, "OWA Report - Client computer which sent maximum OWA request"},
    {7, "OWA Report - Server computer which responded maximum OWA request"},
    {8, "OWA Report - Client computer which requested most for data download"},
    {9, "OWA Report - Client computer which downloded maximum data"},
};

// What a General Reports row does to the period and users fields after the common steps.
enum class Field { Keep, Empty, Last30Days };

// Here the key is called id, and period and users tell FillReportHeader what to do with texts it
// has already set: Keep leaves them, Empty clears them.
struct GeneralTitle
{
    int id;
    const char* text;
    Field period;
    Field users;
};

constexpr Field K = Field::Keep;
constexpr Field E = Field::Empty;
constexpr Field L = Field::Last30Days;

// Row 24, for example, is L and K: its period may become the 30-day text and its users stay. Row
// 1, with E and E, shows neither.
const GeneralTitle kGeneralTitles[] = {
    {1, "General Reports - Directory objects", E, E},
    {2, "General Reports - Distribution groups", E, E},
    {3, "General Reports - Recipient details", E, K},
    {4, "General Reports - Users with Mailbox", E, E},
    {5, "General Reports - Users' Details", E, K},
    {6, "General Reports - Message split by delivery time (graph)", K, E},
    {7, "General Reports - Message delivery details", K, E},
    {8, "General Reports - Message delivery status (graph)", K, E},
    {9, "General Reports - Permissions on mailbox folders", E, K},
    {10, "General Reports - E-Mail Rules per mailbox", E, K},
    {11, "General Reports - Folder size (graph)", E, K},
    {12, "General Reports - Items split by Age (graph)", E, K},
    {13, "General Reports - Items split by Size (graph)", E, K},
    {14, "General Reports - Mailbox content by folder", E, K},
    {15, "General Reports - Mailbox content by message", K, K},
    {16, "General Reports - Attachments per mailbox", K, K},
    {17, "General Reports - Actions performed on messages", E, K},
    {19, "General Reports - Daily traffic", K, E},
    {22, "General Reports - Mailbox by traffic level", K, K},
    {23, "General Reports - Traffic comparison", K, E},
    {24, "General Reports - Mailbox traffic growth (graph)", L, K},
    {26, "General Reports - Resource request details", K, K},
    {27, "General Reports -  OWA usage growth (graph)", L, K},
    {28, "General Reports -  Daily OWA User Usage (graph)", K, K},
    {29, "General Reports - Hourly OWA User Usage (graph)", K, K},
    {30, "General Reports - Access permissions on public folders", E, E},
    {31, "General Reports - Public folder contents", K, E},
    {32, "General Reports - Traffic per domain", K, E},
    {33, "General Reports - Traffic comparison by type (graph)", K, E},
    {34, "General Reports - Information store size (graph)", E, E},
    {35, "General Reports - Information store size growth (graph)", L, E},
    {36, "General Reports - Mailbox size growth (graph)", K, K},
    {37, "General Reports - Mailbox fluctuation (graph)", K, K},
    {41, "General Reports - Public Store Size (graph)", E, E},
    {42, "General Reports - Mailbox Size (graph)", E, K},
    {43, "General Reports - Public Store Size Growth (graph)", K, E},
    {44, "General Reports - Public Store Restrictions", E, E},
    {45, "General Reports - Mailbox Store Restrictions", E, E},
    {74, "General Reports - Chronological traffic activity", K, K},
    {76, "General Reports - Find message details", K, K},
    {77, "General Reports - General traffic", K, K},
    {81, "General Reports - Traffic between users", K, K},
};

// Takes the array by reference so that its length comes from the argument. It reads a member
// called type, which GeneralTitle lacks, hence FindGeneral.
template <class Row, std::size_t N>
const Row* FindRow(const Row (&rows)[N], int key)
{
    for (const Row& r : rows)
        if (r.type == key)
            return &r;
    return nullptr;
}

const GeneralTitle* FindGeneral(int id)
{
    for (const GeneralTitle& r : kGeneralTitles)
        if (r.id == id)
            return &r;
    return nullptr;
}

QString PeriodText(const CFilter& filter)
{
    if (filter.m_bAllDates)
        return QStringLiteral("All records");
    // Only the end date is tested: with it empty the period is blank even if a start date is set.
    if (!filter.GetEndDate().isEmpty())
        return filter.GetStartDate() + QStringLiteral(" to ") + filter.GetEndDate();
    return {};
}

// "Query Filter: " and the message conditions with readable column names.
QString QueryFilterText(const CFilter& filter)
{
    QStringList conditions = filter.GetConditionTexts();
    if (conditions.isEmpty())
        return {};
    // The list is this function's own copy, so the filter keeps its column names.
    for (QString& c : conditions) {
        if (c.contains(QLatin1String("SCAN_LOG_SUBJECT")))
            c.replace(QLatin1String("SCAN_LOG_SUBJECT"), QLatin1String("Subject"));
        else
            c.replace(QLatin1String("SCAN_LOG_TOTAL_BYTES"), QLatin1String("Message size(bytes)"));
    }
    return QStringLiteral("Query Filter: ") + conditions.join(QLatin1Char(','));
}

} // namespace

void FillReportHeader(ReportHeader& header, const CFilter& filter, int type, int viewTag, ReportHeaderContext& context)
{
    // Cleared here because only tag 52 and general report 76 fill it; otherwise an earlier
    // report's detail would show.
    header.m_strFilterDetail.clear();
    header.m_strGeneratedOn = context.computerName.left(256).toUpper();
    header.m_strServer = context.server.toUpper();
    header.m_strDomain = context.domain.toUpper();
    header.m_strGeneratedBy = context.userName.left(256);
    header.m_strPeriod = PeriodText(filter);
    header.m_nViewTag = viewTag;
    header.m_nReportType = type;

    switch (viewTag) {
    case 50:
        header.m_strUsers = filter.GetUserNamesText();
        if (const Title* t = FindRow(kEmailFlowTitles, type)) {
            header.m_strTitle = QString::fromLatin1(t->text);
            // The report by subject keeps the user names; every other listed type shows the
            // filter's selected item instead.
            if (type != 4)
                header.m_strUsers = filter.GetSelectedItem();
        }
        break;
    case 51:
        // The type argument is overridden: for this tag the folder kind is the report type.
        header.m_nReportType = context.folderKind;
        header.m_strUsers.clear();
        if (context.folderKind == 101) {
            header.m_strTitle = QStringLiteral("Mailbox Folders - Mailbox(es)");
        } else if (context.folderKind == 102) {
            if (context.publicFolderPath != nullptr) {
                // Changes the caller's string as well as the header: A?B becomes A\B in both. A
                // second call finds no question mark and changes nothing.
                context.publicFolderPath->replace(QLatin1Char('?'), QLatin1Char('\\'));
                header.m_strUsers = *context.publicFolderPath;
            }
            header.m_strTitle = QStringLiteral("Mailbox Folders - Public Folder(s)");
        }
        break;
    case 52:
        header.m_strUsers = filter.GetUserNamesText();
        header.m_strFilterDetail = filter.GetSelectedItem();
        if (const Title* t = FindRow(kOwaTitles, type))
            header.m_strTitle = QString::fromLatin1(t->text);
        break;
    case 56: {
        header.m_strUsers = filter.m_bAllUsers ? QStringLiteral("All Users") : filter.m_arrUserNames.join(QStringLiteral(", "));
        const GeneralTitle* t = FindGeneral(type);
        // An unknown id leaves with the users text and the common period already set, but with the
        // previous title.
        if (t == nullptr)
            break;
        header.m_strTitle = QString::fromLatin1(t->text);
        // Keep needs no branch. The 30-day text replaces only "All records"; if report 24 runs
        // with dates set, the period stays as PeriodText gave it.
        if (t->period == Field::Empty)
            header.m_strPeriod.clear();
        else if (t->period == Field::Last30Days && filter.m_bAllDates)
            header.m_strPeriod = QStringLiteral("All records(last 30 days)");
        if (t->users == Field::Empty)
            header.m_strUsers.clear();
        // Only this general report lists the message conditions; for the others the detail stays
        // empty.
        if (type == 76)
            header.m_strFilterDetail = QueryFilterText(filter);
        break;
    }
    // Any other tag keeps the old title and users, while the period, server and type are already
    // new.
    default:
        break;
    }
}

// The name comes uncut and in its own letter case; FillReportHeader shortens and upper-cases what
// it is given.
QString ComputerNameForHeader()
{
    return QSysInfo::machineHostName();
}

QString UserNameForHeader()
{
    return LogonUserName();
}
