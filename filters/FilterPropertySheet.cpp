/*
 * Runs a modal filter dialog whose pages are members of the sheet and use its value members as
 * their shared working copy. A builder adds the pages, then LoadFromFilter copies dates, users and
 * buckets and stores pointers to lists of the filter. On OK, OnCommand walks the pages so that one
 * the user never opened is committed too, the user page excepted. Copying the results back into
 * the filter is left to the builder.
 */
#include "filters/FilterPropertySheet.h"

#include <QLabel>
#include <QVBoxLayout>

CPageQueryDescription::CPageQueryDescription()
    : CPropertyPage(QStringLiteral("Description")), m_font(QStringLiteral("Tahoma"), 10)
{
}

void CPageQueryDescription::CreateControls()
{
    m_pText = new QLabel(this);
    m_pText->setWordWrap(true);
    m_pText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pText);
}

BOOL CPageQueryDescription::OnInitDialog()
{
    m_pText->setFont(m_font);
    m_pText->setText(m_strText);
    return TRUE;
}

CFilterPropertySheet::CFilterPropertySheet(const QString& caption, QWidget* parent, int selectPage)
    : CPropertySheet(caption, parent, selectPage)
{
}

void CFilterPropertySheet::AddDescriptionPage(const QString& text)
{
    AddPage(&m_pageDescription);
    // The text may follow AddPage because the label receives it only in OnInitDialog; SetText
    // alone does not change a label that is already filled.
    m_pageDescription.SetText(text);
}

CPropertyPage* CFilterPropertySheet::PageOf(FilterPage page)
{
    switch (page) {
    case FilterPage::Date:
        return &m_pageDate;
    case FilterPage::Users:
        return &m_pageUsers;
    case FilterPage::Intervals:
        return &m_pageBuckets;
    case FilterPage::Properties:
        return &m_pageProperties;
    case FilterPage::Message:
        return &m_pageMessage;
    }
    // Reached only for a value outside the enumeration.
    return nullptr;
}

void CFilterPropertySheet::LoadFromFilter(CFilter& filter)
{
    m_bAllDates = filter.m_bAllDates;
    m_strStartDate = filter.GetStartDate();
    m_pFilterDeliveryValues = &filter.m_arrDeliveryTimeValues;
    m_pFilterPropertyTitles = &filter.m_arrPropertyTitles;
    m_pFilterConditions = &filter.m_arrConditions;
    m_strEndDate = filter.GetEndDate();
    m_pFilterDeliveryUnits = &filter.m_arrDeliveryTimeUnits;
    m_pFilterUserNames = &filter.m_arrUserNames;
    m_bAllUsers = filter.m_bAllUsers;
    m_arrAccountNames = filter.m_arrAccountNames;
    m_arrUserNames = filter.m_arrUserNames;
    // The buckets start as the delivery-time lists, which suit report 6. For report 12 or 13
    // SetBucketLists has to run after this call, or the copy made here would overwrite its lists.
    m_arrBucketValues = filter.m_arrDeliveryTimeValues;
    m_arrBucketUnits = filter.m_arrDeliveryTimeUnits;
}

void CFilterPropertySheet::SetBucketLists(const QStringList& values, const QStringList& units)
{
    m_arrBucketValues = values;
    m_arrBucketUnits = units;
}

void CFilterPropertySheet::SetDirectoryAccount(const QString& exchangeServer, const QString& user,
                                               const QString& password)
{
    m_strServerName = exchangeServer;
    m_strDirectoryUser = user;
    m_strDirectoryPassword = password;
}

void CFilterPropertySheet::SetDirectoryLocation(const QString& directoryServer, const QString& domainName)
{
    m_strDirectoryServer = directoryServer;
    m_strDomainName = domainName;
}

void CFilterPropertySheet::SetDateSelection(bool allDates, const QString& start, const QString& end)
{
    m_bAllDates = allDates;
    m_strStartDate = start;
    m_strEndDate = end;
}

void CFilterPropertySheet::SetMailboxProperties(const QStringList& titles, const QMap<QString, QString>& attributes)
{
    m_arrPropertyTitles = titles;
    MergePropertyAttributes(m_mapPropertyAttributes, attributes);
}

BOOL CFilterPropertySheet::OnCommand(WPARAM id, LPARAM lParam)
{
    if (id != IDOK)
        return CPropertySheet::OnCommand(id, lParam);
    for (int i = 0; i < GetPageCount(); ++i) {
        CPropertyPage* page = GetPage(i);
        // Activating the user page would read the directory; it is validated only when the
        // user opened it, by the standard pass below.
        if (page == &m_pageUsers)
            continue;
        // The page is made active before it is checked, so a refusal leaves the user on the page
        // that needs correcting. Returning TRUE then keeps the standard OK handling from running,
        // and the sheet stays open.
        SetActivePage(i);
        if (!page->OnApply())
            return TRUE;
        page->OnOK();
    }
    return CPropertySheet::OnCommand(id, lParam);
}

BOOL CFilterPropertySheet::OnInitDialog()
{
    const BOOL result = CPropertySheet::OnInitDialog();
    raise();
    activateWindow();
    return result;
}
