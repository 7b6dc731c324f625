#pragma once
// The tab host: a view that creates child views as tabs, gives each a view tag, registers it
// with the application, and passes the report messages that reach it down to its active tab
// with LPARAM replaced by that tab's tag.

#include "platform/ui/View.h"
#include "views/analysis/MorvikTabClass.h"

#include <QList>


class CCommonBaseView : public CView
{
public:
    explicit CCommonBaseView(QWidget* parent = nullptr);
    ~CCommonBaseView() override;
    const char* ViewClassName() const override { return "CCommonBaseView"; }

    // Creates a view of the class as a new tab with caption, image and tag, registers it.
    BOOL AddView(ViewFactory viewClass, const QString& caption, int image, int tag);
    int GetTabTag(int index) const { return m_wndTabs->GetTabTag(index); }

    CMorvikTabClass* GetTabWnd() const { return m_wndTabs; }
    const QList<CView*>& ChildViews() const { return m_lstViews; }
    QWidget* GetServerBar() const { return m_pServerBar; }
    bool HasServerBar() const { return m_bServerBar != 0; }

    // As narrow as the host can be with every tab caption, the buttons beside the tabs and the
    // server bar whole, its nested tab hosts' strips included.
    QSize minimumSizeHint() const override;

protected:
    // The window-creation step: the tab strip. Subclasses add their tabs after calling it.
    virtual int OnCreate();
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void LayoutChildren();

    QList<CView*> m_lstViews;
    CMorvikTabClass* m_wndTabs = nullptr;
    int m_bServerBar = 0;
    // The bar above the tabs, when the host has one (the main view's server bar).
    QWidget* m_pServerBar = nullptr;

private:
    LRESULT ForwardToActiveTab(UINT message, WPARAM wParam);
    bool m_bCreated = false;

    friend class CMorvikTessarinView;
};
