#pragma once
// The sheet page on which the user chooses which mailbox properties the users' details report
// shows, and in which order: the available titles and the chosen titles, with buttons that move
// titles between them.

#include "platform/ui/PropertySheet.h"

#include <QMap>
#include <QStringList>

class CFilterPropertySheet;
class QListWidget;
class QPushButton;

class CPageMailboxProp : public CPropertyPage
{
public:
    CPageMailboxProp();

    BOOL OnInitDialog() override;
    BOOL OnApply() override;
    void OnOK() override;
    void OnAdd();
    void OnRemove();

    // The titles chosen when the filter has none.
    static QStringList DefaultTitles();

    QListWidget* m_pAvailable = nullptr; // 1113
    QPushButton* m_pAdd = nullptr;       // 1017
    QPushButton* m_pRemove = nullptr;    // 1041
    QListWidget* m_pChosen = nullptr;    // 1114
    QStringList m_arrPropertyTitles;
    QMap<QString, QString> m_mapPropertyAttributes;

protected:
    void CreateControls() override;

private:
    CFilterPropertySheet* Sheet() const;
};
