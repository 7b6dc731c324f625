/*
 * Builds the two tab levels of the traffic reports: the outer container adds six categories, and
 * each category adds its own leaves. Every container works alike, creating its base first and then
 * adding its pages in display order. The positions start again at 0 in each container, while the
 * last argument is a tag by which a view is told from the others. For a leaf that tag must equal
 * the template argument of its class, or the view would be registered under one number and built
 * with another.
 */
#include "views/analysis/TrafficAnalysisView.h"

#include "platform/ui/ImageList.h"

// The base creation comes first because the tab window used next belongs to it; its failure is
// passed on as -1 before any page is added. The other containers follow the same rule.
int CTrafficAnalysisView::OnCreate()
{
    if (CCommonBaseView::OnCreate() != 0)
        return -1;
    // Only this outer strip is given pictures, 16 pixels wide with white as the mask colour.
    m_wndTabs->SetImageList(LoadBitmapResource(429), 16, Qt::white);
    AddView(RUNTIME_VIEW(CTrafficAnalysisUsersView), QStringLiteral("Users"), 0, 30);
    AddView(RUNTIME_VIEW(CTrafficAnalysisSubjectView), QStringLiteral("Email Subjects"), 1, 31);
    // The tag goes from 31 to 33 while the position goes from 1 to 2, so neither can be computed
    // from the other.
    AddView(RUNTIME_VIEW(CTrafficAnalysisToView), QStringLiteral("Receivers"), 2, 33);
    AddView(RUNTIME_VIEW(CTrafficAnalysisFromView), QStringLiteral("Senders"), 3, 34);
    AddView(RUNTIME_VIEW(CTrafficAnalysisDateView), QStringLiteral("Date Wise"), 4, 35);
    AddView(RUNTIME_VIEW(CTrafficAnalysisEMailSizeView), QStringLiteral("Size Wise"), 5, 36);
    return 0;
}

int CTrafficAnalysisUsersView::OnCreate()
{
    if (CCommonBaseView::OnCreate() != 0)
        return -1;
    // Tags 1 to 3 match CTrafficLeafView<1> to <3>.
    AddView(RUNTIME_VIEW(CTrafficAnalysisUsersSentMailCountView), QStringLiteral("Sent Emails"), 0, 1);
    AddView(RUNTIME_VIEW(CTrafficAnalysisUsersReceivedMailCountView), QStringLiteral("Received Emails"), 1, 2);
    AddView(RUNTIME_VIEW(CTrafficAnalysisUsersInteractionBWUsersView), QStringLiteral("Interaction between Users"), 2, 3);
    return 0;
}

int CTrafficAnalysisSubjectView::OnCreate()
{
    if (CCommonBaseView::OnCreate() != 0)
        return -1;
    // Even a single leaf sits in a container, so this category has the same two levels as the
    // rest.
    AddView(RUNTIME_VIEW(CTrafficAnalysisSubjectAllSubjectMailCountView), QStringLiteral("All Subject Emails"), 0, 4);
    return 0;
}

int CTrafficAnalysisToView::OnCreate()
{
    if (CCommonBaseView::OnCreate() != 0)
        return -1;
    // The leaf tags jump from 4 in the previous category to 9 here; they are identifiers, not a
    // running count.
    AddView(RUNTIME_VIEW(CTrafficAnalysisToWithinOrgMailCountView), QStringLiteral("Within Organization"), 0, 9);
    AddView(RUNTIME_VIEW(CTrafficAnalysisToOutsideOrgMailCountView), QStringLiteral("Outside Organization"), 1, 10);
    return 0;
}

int CTrafficAnalysisFromView::OnCreate()
{
    if (CCommonBaseView::OnCreate() != 0)
        return -1;
    AddView(RUNTIME_VIEW(CTrafficAnalysisFromWithinOrgMailCountView), QStringLiteral("Within Organization"), 0, 12);
    AddView(RUNTIME_VIEW(CTrafficAnalysisFromOutsideOrgMailCountView), QStringLiteral("Outside Organization"), 1, 13);
    return 0;
}

int CTrafficAnalysisDateView::OnCreate()
{
    if (CCommonBaseView::OnCreate() != 0)
        return -1;
    // The captions repeat those of the Users category, so only the tags 14 to 16 set these leaves
    // apart.
    AddView(RUNTIME_VIEW(CTrafficAnalysisDateSentMailCountView), QStringLiteral("Sent Emails"), 0, 14);
    AddView(RUNTIME_VIEW(CTrafficAnalysisDateReceivedMailCountView), QStringLiteral("Received Emails"), 1, 15);
    AddView(RUNTIME_VIEW(CTrafficAnalysisDateInteractionBWUsersView), QStringLiteral("Interaction between Users"), 2, 16);
    return 0;
}

int CTrafficAnalysisEMailSizeView::OnCreate()
{
    if (CCommonBaseView::OnCreate() != 0)
        return -1;
    AddView(RUNTIME_VIEW(CTrafficAnalysisMailSizeSentMailCountView), QStringLiteral("Sent Emails"), 0, 17);
    AddView(RUNTIME_VIEW(CTrafficAnalysisMailSizeReceivedMailCountView), QStringLiteral("Received Emails"), 1, 18);
    AddView(RUNTIME_VIEW(CTrafficAnalysisMailSizeInteractionBWUsersView), QStringLiteral("Interaction between Users"), 2, 19);
    return 0;
}
