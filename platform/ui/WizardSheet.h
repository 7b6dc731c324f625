#pragma once
// Wizards: property sheets in wizard mode, their pages shown one at a time with Back, Next, Finish and
// Cancel. A page's OnInitDialog runs once, when it is first shown; OnSetActive each time it
// becomes current. OnWizardNext and OnWizardBack return 0 to move on and -1 to stay;
// OnWizardFinish returns FALSE to stay. DoModal returns ID_WIZFINISH after Finish and
// IDCANCEL otherwise.

#include "platform/ui/Dialog.h"

#include <QList>
#include <QString>

class QLabel;
class QPushButton;
class QStackedWidget;

constexpr int ID_WIZBACK = 12323;
constexpr int ID_WIZNEXT = 12324;

constexpr DWORD PSWIZB_BACK = 0x1;
constexpr DWORD PSWIZB_NEXT = 0x2;
constexpr DWORD PSWIZB_FINISH = 0x4;
constexpr DWORD PSWIZB_DISABLEDFINISH = 0x8;

class CWizardSheet;

class CWizardPage : public CWndT<QWidget>
{
public:
    // The caption is the page's title; the size, in dialog units, that of its template.
    CWizardPage(const QString& caption, int widthDu, int heightDu);

    QString Caption() const { return m_strCaption; }
    CWizardSheet* GetParentSheet() const { return m_pSheet; }

    virtual BOOL OnInitDialog() { return TRUE; }
    virtual BOOL OnSetActive() { return TRUE; }
    virtual LRESULT OnWizardNext() { return 0; }
    virtual LRESULT OnWizardBack() { return 0; }
    virtual BOOL OnWizardFinish() { return TRUE; }

    int TemplateWidth() const { return m_nWidthDu; }
    int TemplateHeight() const { return m_nHeightDu; }

private:
    friend class CWizardSheet;
    QString m_strCaption;
    int m_nWidthDu;
    int m_nHeightDu;
    bool m_bInitDone = false;
    CWizardSheet* m_pSheet = nullptr;
};

class CWizardSheet : public CDialog
{
public:
    explicit CWizardSheet(const QString& caption = QString(), QWidget* parent = nullptr);
    ~CWizardSheet() override;

    // The pages stay the caller's; a page must outlive the sheet's use of it.
    void AddPage(CWizardPage* page);
    void SetWizardMode() { m_bWizard = true; }
    // Which of Back, Next and Finish are offered; Finish takes the place of Next.
    void SetWizardButtons(DWORD flags);
    // Renames Finish, shows it alone and hides Back and Next.
    void SetFinishText(const QString& text);

    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    int GetActiveIndex() const { return m_nActive; }
    CWizardPage* GetActivePage() const;
    bool SetActivePage(int index);

    // The buttons, as a user presses them.
    void PressBack();
    void PressNext();
    void PressFinish();
    void PressCancel();
    QPushButton* BackButton() const { return m_pBack; }
    QPushButton* NextButton() const { return m_pNext; }
    QPushButton* FinishButton() const { return m_pFinish; }
    QPushButton* CancelButton() const { return m_pCancel; }

protected:
    BOOL OnInitDialog() override;

private:
    void FitToPages();

    QString m_strCaption;
    bool m_bWizard = false;
    QList<CWizardPage*> m_pages;
    int m_nActive = -1;
    QLabel* m_pTitle = nullptr;
    QStackedWidget* m_pStack = nullptr;
    QPushButton* m_pBack = nullptr;
    QPushButton* m_pNext = nullptr;
    QPushButton* m_pFinish = nullptr;
    QPushButton* m_pCancel = nullptr;
};
