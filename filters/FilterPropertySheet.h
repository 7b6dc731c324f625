#pragma once
// The modal filter dialog. A builder makes one for a single request, adds the pages the report
// can use, loads it from the current filter, shows it and, after OK, copies the sheet's values
// into the filter. The pages read the value members below to set up their controls and write
// their results into them; the filter itself is changed only by the builder.

#include "data/Filter.h"
#include "filters/PageBarGraphOption.h"
#include "filters/PageDateFilter.h"
#include "filters/PageMessageCondition.h"
#include "filters/PageMailboxProp.h"
#include "filters/PageUserFilter.h"
#include "platform/ui/PropertySheet.h"

#include <QFont>

class QLabel;

// The pages a sheet can have after its description page.
enum class FilterPage { Date, Users, Intervals, Properties, Message };

// The first tab: one text that says what the report shows.
class CPageQueryDescription : public CPropertyPage
{
public:
    CPageQueryDescription();
    void SetText(const QString& text) { m_strText = text; }
    QString Text() const { return m_strText; }
    BOOL OnInitDialog() override;

    QLabel* m_pText = nullptr;

protected:
    void CreateControls() override;

private:
    QString m_strText;
    QFont m_font;
};

class CFilterPropertySheet : public CPropertySheet
{
public:
    CFilterPropertySheet(const QString& caption, QWidget* parent, int selectPage = 0);

    // Adds the description page (the first tab) with its text.
    void AddDescriptionPage(const QString& text);
    // The sheet's page object of a kind.
    CPropertyPage* PageOf(FilterPage page);

    // Takes the filter's dates, users and report-6 buckets, and keeps pointers to the lists the
    // pages read from it; the filter must outlive the sheet and stay unchanged while it is open.
    void LoadFromFilter(CFilter& filter);
    // The bucket lists of the report being filtered (6, 12 or 13).
    void SetBucketLists(const QStringList& values, const QStringList& units);
    // The account the user page reads the directory with; held in memory only.
    void SetDirectoryAccount(const QString& exchangeServer, const QString& user, const QString& password);
    // Where the user page looks: the directory server and the current domain of the login.
    void SetDirectoryLocation(const QString& directoryServer, const QString& domainName);

    QString GetServerName() const { return m_strServerName; }
    QString GetDirectoryUser() const { return m_strDirectoryUser; }
    QString GetDirectoryPassword() const { return m_strDirectoryPassword; }
    QString GetDirectoryServer() const { return m_strDirectoryServer; }
    QString GetDomainName() const { return m_strDomainName; }
    QString GetStartDate() const { return m_strStartDate; }
    QString GetEndDate() const { return m_strEndDate; }

    // The date page's commit.
    void SetDateSelection(bool allDates, const QString& start, const QString& end);
    // The property page's commit: titles replaced, non-empty pairs added to the map.
    void SetMailboxProperties(const QStringList& titles, const QMap<QString, QString>& attributes);

    // OK: every page but the user page is activated, validated and committed in tab order;
    // the first refusal keeps the sheet open on that page. Then the standard handling runs the
    // apply step once more over every page whose window exists, the user page included when it
    // was opened.
    BOOL OnCommand(WPARAM id, LPARAM lParam) override;
    BOOL OnInitDialog() override;

    CPageQueryDescription m_pageDescription;
    CPageDateFilter m_pageDate;
    CPageUserFilter m_pageUsers;
    CPageBarGraphOption m_pageBuckets;
    CPageMailboxProp m_pageProperties;
    CPageFilterSpecificMessage m_pageMessage;

    bool m_bAllDates = true;
    QString m_strStartDate;
    QString m_strEndDate;
    QString m_strServerName;
    QString m_strDirectoryUser;
    QString m_strDirectoryPassword;
    QString m_strDirectoryServer;
    QString m_strDomainName;
    bool m_bAllUsers = true;
    QStringList m_arrUserNames;
    QStringList m_arrAccountNames;
    int m_nReportId = 0;
    QStringList m_arrPropertyTitles;
    QMap<QString, QString> m_mapPropertyAttributes;
    QList<MessageCondition> m_arrConditions;
    const QStringList* m_pFilterPropertyTitles = nullptr;
    const QStringList* m_pFilterUserNames = nullptr;
    QStringList m_arrBucketValues;
    QStringList m_arrBucketUnits;
    const QStringList* m_pFilterDeliveryValues = nullptr;
    const QStringList* m_pFilterDeliveryUnits = nullptr;
    const QList<MessageCondition>* m_pFilterConditions = nullptr;
};
