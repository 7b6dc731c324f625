#pragma once
// Stand-in for the kit's property sheet and pages: a modal dialog with one tab per page and the
// buttons OK and Cancel (the program removes Apply from every sheet, so there is none). A page's
// window, and with it its controls and its OnInitDialog, is made on its first activation, as the
// kit creates a page window only when it is first shown. OK runs the kit's standard handling:
// every page whose window exists is asked to apply (OnApply), in tab order; the first that
// refuses becomes the active page and the sheet stays open; when all agree it ends with IDOK.
// Showing the same sheet again makes every page window anew, as the kit does. The sheet is as
// large as its largest page from the start: each page reports its template's size (dialog
// units) before its window exists.

#include "platform/ui/Dialog.h"

#include <QList>
#include <QString>
#include <QWidget>

class CPropertySheet;
class QDialogButtonBox;
class QTabWidget;

class CPropertyPage : public CWndT<QWidget>
{
public:
    // The caption is the tab's; the size, in dialog units, that of the page's template.
    explicit CPropertyPage(const QString& caption, int widthDu = 0, int heightDu = 0);

    QString Caption() const { return m_strCaption; }
    // True once the page's window exists (from its first activation until the sheet goes).
    bool IsCreated() const { return m_bCreated; }
    CPropertySheet* GetParentSheet() const { return m_pSheet; }

    // After the controls exist, before the page is first shown.
    virtual BOOL OnInitDialog() { return TRUE; }
    // Validation on OK; the kit's own apply commits (OnOK) and agrees.
    virtual BOOL OnApply()
    {
        OnOK();
        return TRUE;
    }
    // Commit.
    virtual void OnOK() {}

    // At least the template's size, and what the page's controls need once they exist.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    // Makes the page's controls; runs once, right before OnInitDialog.
    virtual void CreateControls() {}

private:
    friend class CPropertySheet;
    void Create();
    // The page window goes with the sheet's window: its controls are removed, to be made anew.
    void Destroy();

    QSize TemplateSize() const;

    QString m_strCaption;
    int m_nWidthDu;
    int m_nHeightDu;
    CPropertySheet* m_pSheet = nullptr;
    bool m_bCreated = false;
};

class CPropertySheet : public CDialog
{
public:
    // The page with index selectPage is the first one shown.
    CPropertySheet(const QString& caption, QWidget* parent, int selectPage = 0);

    // Appends a tab for the page; the page object stays the caller's (usually a member).
    void AddPage(CPropertyPage* page);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int index) const { return m_pages.value(index); }
    int GetActiveIndex() const;
    CPropertyPage* GetActivePage() const { return GetPage(GetActiveIndex()); }
    // Shows the page, creating its window on first use; FALSE for an index out of range.
    BOOL SetActivePage(int index);

    // The sheet's buttons: IDOK runs the standard OK handling, IDCANCEL ends with IDCANCEL.
    // TRUE when the command was handled.
    virtual BOOL OnCommand(WPARAM id, LPARAM lParam);

    int DoModal() override;

protected:
    void reject() override { OnCommand(IDCANCEL, 0); }

private:
    QTabWidget* m_pTabs = nullptr;
    QDialogButtonBox* m_pButtons = nullptr;
    QList<CPropertyPage*> m_pages;
    int m_nStartPage = 0;
    bool m_bShownBefore = false;
};
