#pragma once
// What the filter tests share: a host standing in for the main frame, views that record the
// messages they get, sheets driven by a script instead of a person, and the messages shown.

#include "filters/FilterHost.h"
#include "filters/FilterPropertySheet.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/View.h"
#include "support/ShownMessages.h"

#include <QMap>
#include <functional>
#include <vector>

// The offline directory of the tests.
inline QString DirectoryFixture()
{
    return QStringLiteral(TSN_LDIF_FIXTURE);
}

struct SentMessage
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A view that records what it is sent and answers UWM_FILTER_QUERY with a chosen report.
class RecordingView : public CView
{
public:
    explicit RecordingView(std::function<LRESULT(UINT, WPARAM, LPARAM)> answer = {}) : m_answer(std::move(answer)) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        m_sent.push_back({message, wParam, lParam});
        return m_answer ? m_answer(message, wParam, lParam) : 1;
    }
    std::vector<SentMessage> m_sent;

private:
    std::function<LRESULT(UINT, WPARAM, LPARAM)> m_answer;
};

class FakeFilterHost : public IFilterHost
{
public:
    FakeFilterHost()
    {
        m_settings.m_strExchangeServerName = QStringLiteral("EXCH1");
        m_settings.m_strDomainUserName = QStringLiteral("administrator");
        m_settings.m_strDomainUserPassword = QStringLiteral("Secret-Admin-1");
    }
    CFilter& CurrentFilter() override { return m_filter; }
    const ServerSettings& CurrentServerSettings() override { return m_settings; }
    QString DirectoryServerName() override { return m_strDirectoryServer; }
    QString CurrentDomainName() override { return m_strDomain; }
    QWidget* SheetParent() override { return nullptr; }
    CView* FindTagView(int tag) override { return m_views.value(tag); }
    CView* CurrentView() override { return m_pCurrentView; }
    void SetCurrentView(CView* view, int tag) override
    {
        m_pCurrentView = view;
        m_nCurrentTag = tag;
    }
    int SelectedReportId() override { return m_nSelectedReport; }
    void SetSelectedReportId(int id) override { m_nSelectedReport = id; }

    CFilter m_filter;
    ServerSettings m_settings;
    QString m_strDirectoryServer = DirectoryFixture();
    QString m_strDomain = QStringLiteral("TOLVANE");
    QMap<int, CView*> m_views;
    CView* m_pCurrentView = nullptr;
    int m_nCurrentTag = -1;
    int m_nSelectedReport = 0;
};

// While it lives, every sheet shown runs the script instead of waiting for a person; the
// script's result is the sheet's. Each sheet shown is counted.
class SheetScript
{
public:
    using Script = std::function<int(CFilterPropertySheet&)>;
    explicit SheetScript(Script script) : m_script(std::move(script))
    {
        CDialog::SetModalHook([this](CDialog& dialog) {
            ++m_nShown;
            auto* sheet = dynamic_cast<CFilterPropertySheet*>(&dialog);
            return sheet ? m_script(*sheet) : IDCANCEL;
        });
    }
    ~SheetScript() { CDialog::SetModalHook({}); }
    int m_nShown = 0;

private:
    Script m_script;
};

// Presses OK as a person would; true when the sheet then ended with IDOK.
inline bool PressOk(CFilterPropertySheet& sheet)
{
    sheet.setResult(0);
    sheet.OnCommand(IDOK, 0);
    return sheet.result() == IDOK;
}
