/*
 * Holds the catalogue of reports that can be scheduled and answers questions about them. One table
 * ties each report to a category, an id and a title; the wizard picks by category and position,
 * and GetScheduledReportNames turns that pair into the id. The remaining functions take the id, or
 * a frequency, and tell which filter pages, periods and file formats go with it. Everything here
 * is constant, so the answers depend on the arguments alone.
 */
#include "scheduling/ScheduledReports.h"

#include <QList>

namespace {

// The order within a category is part of the contract, since a report is chosen by its position
// there and ids do not follow it: category 0, position 1 is id 4. Inserting a row shifts those
// after it, and the time page relies on category 0, position 3 being id 5. A new id also has to be
// entered in the lists further down.
const ScheduledReportRow kRows[] = {
    {0, 1, "Directory Objects"},
    {0, 4, "Users with Mailbox"},
    {0, 2, "Distribution Groups"},
    {0, 5, "Users' Details"},
    {1, 6, "Message split by delivery time (graph)"},
    {1, 7, "Message delivery details"},
    {1, 8, "Message delivery status (graph)"},
    {2, 9, "Permissions on mailbox folders"},
    {2, 10, "E-Mail Rules per mailbox"},
    {2, 11, "Folder size (graph)"},
    {2, 12, "Items split by Age (graph)"},
    {2, 13, "Items split by Size (graph)"},
    {2, 14, "Mailbox content by folder"},
    {2, 15, "Mailbox content by message"},
    {2, 16, "Attachments per mailbox"},
    {2, 17, "Actions performed on messages"},
    {2, 45, "Mailbox store restrictions"},
    {3, 74, "Chronological traffic activity"},
    {3, 19, "Daily traffic"},
    {3, 76, "Find message details"},
    {3, 77, "General traffic"},
    {3, 22, "Mailbox by traffic level"},
    {3, 23, "Traffic comparison"},
    {3, 24, "Mailbox traffic growth (graph)"},
    {3, 81, "Traffic between users"},
    {4, 26, "Resource request details"},
    {4, 27, "OWA usage growth (graph)"},
    {4, 28, "Daily OWA User Usage (graph)"},
    {4, 29, "Hourly OWA User Usage (graph)"},
    {5, 30, "Access permissions on public folders"},
    {5, 31, "Public folder contents"},
    {5, 41, "Public store size (graph)"},
    {5, 43, "Public store size growth (graph)"},
    {5, 44, "Public store restrictions"},
    {6, 32, "Traffic per domain"},
    {6, 33, "Traffic comparison by type (graph)"},
    {7, 34, "Information store size (graph)"},
    {7, 35, "Information store size growth (graph)"},
    {7, 42, "Mailbox size (graph)"},
    {7, 36, "Mailbox size growth (graph)"},
};

bool In(int id, std::initializer_list<int> ids)
{
    for (int i : ids)
        if (i == id)
            return true;
    return false;
}

} // namespace

const QStringList& ScheduledReportCategories()
{
    // The position of a title is the category number used in kRows, so new titles belong at the
    // end.
    static const QStringList titles = {
        QStringLiteral("Directory Reports"),      QStringLiteral("Message Delivery Reports"),
        QStringLiteral("Mailbox Information Reports"), QStringLiteral("Mailbox Traffic Reports"),
        QStringLiteral("Outlook Web Access"),     QStringLiteral("Public Folder Reports"),
        QStringLiteral("Server Traffic Reports"), QStringLiteral("Storage Reports"),
    };
    return titles;
}

QList<ScheduledReportRow> ScheduledReportsOf(int category)
{
    QList<ScheduledReportRow> out;
    // Keeps the table's order, which gives the positions their meaning. An unknown category yields
    // an empty list.
    for (const ScheduledReportRow& r : kRows)
        if (r.category == category)
            out << r;
    return out;
}

QString ScheduledReportListTitle(const ScheduledReportRow& row)
{
    // Report 42 is shown in the list without the space before "(graph)", while
    // GetScheduledReportNames returns the title from the table. Do not look up a report by its
    // displayed text.
    return row.id == 42 ? QStringLiteral("Mailbox size(graph)") : QString::fromLatin1(row.title);
}

void GetScheduledReportNames(int category, int reportIndex, QString& categoryTitle, QString& reportTitle, int& reportId)
{
    // Outputs are written only as far as the indexes are valid: a bad category changes none, a bad
    // report index sets just the category title. Callers must initialise them. Category 7 with
    // index 2 gives "Mailbox size (graph)" and id 42.
    if (category < 0 || category >= ScheduledReportCategories().size())
        return;
    categoryTitle = ScheduledReportCategories().at(category);
    const QList<ScheduledReportRow> rows = ScheduledReportsOf(category);
    if (reportIndex < 0 || reportIndex >= rows.size())
        return;
    reportTitle = QString::fromLatin1(rows[reportIndex].title);
    reportId = rows[reportIndex].id;
}

bool ReportHasFilterPages(int id)
{
    return In(id, {5, 6, 9, 10, 11, 12, 13, 14, 15, 16, 17, 22, 26, 27, 28, 29, 36, 42, 74, 76, 77, 81});
}

bool ReportOffersPeriod(int id)
{
    // Independent of the filter pages: report 19 has a period but no pages, report 5 has pages but
    // no period.
    return In(id, {6, 7, 8, 15, 16, 19, 22, 23, 24, 26, 27, 28, 29, 31, 32, 33, 35, 36, 43, 74, 76, 77, 81});
}

bool ReportHasAnyFilterSheet(int id)
{
    // Lists the exceptions instead of the members, so an unknown id, 0 included, gives true here
    // but false in the two functions above.
    return !In(id, {1, 2, 4, 30, 34, 41, 44, 45});
}

QStringList ReportFormats(int id)
{
    if (In(id, {1, 2, 4, 5, 7, 9, 10, 14, 15, 16, 17, 19, 22, 23, 26, 30, 31, 32, 44, 45, 74, 76, 77, 81}))
        return {QStringLiteral("Word"), QStringLiteral("Html"), QStringLiteral("Csv"), QStringLiteral("Pdf")};
    // These are the reports whose titles end in "(graph)"; they lack Csv. An id found in neither
    // list gets no format at all.
    if (In(id, {6, 8, 11, 12, 13, 27, 28, 29, 34, 35, 36, 41, 42, 43, 24, 33}))
        return {QStringLiteral("Word"), QStringLiteral("Html"), QStringLiteral("Pdf")};
    return {};
}

QStringList DurationsOf(ScheduleFrequency frequency)
{
    switch (frequency) {
    case ScheduleFrequency::Daily:
        // The first entry becomes the preselected one on the time page, and the chosen text itself
        // is stored as the schedule's duration.
        return {QStringLiteral("Today"), QStringLiteral("Last Day")};
    case ScheduleFrequency::Weekly:
        return {QStringLiteral("Last Week"), QStringLiteral("Last 7 Days")};
    case ScheduleFrequency::Monthly:
        return {QStringLiteral("Last Month"), QStringLiteral("Last 30 Days")};
    case ScheduleFrequency::OneTime:
        // Leaves the switch for the full list below: all the periods above plus "Custom Period",
        // whose text the time page compares by name.
        break;
    }
    return {QStringLiteral("Today"),     QStringLiteral("Last Day"),     QStringLiteral("Last Week"),
            QStringLiteral("Last 7 Days"), QStringLiteral("Last Month"), QStringLiteral("Last 30 Days"),
            QStringLiteral("Custom Period")};
}
