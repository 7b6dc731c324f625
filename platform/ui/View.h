#pragma once
// A view: a child window of a frame or tab host that the framework gives an initial update
// (WM_INITIALUPDATE) once it is in place.

#include "platform/win/WindowMessages.h"

#include <QWidget>

class IViewHost;

class CView : public CWndT<QWidget>
{
public:
    explicit CView(QWidget* parent = nullptr) : CWndT<QWidget>(parent)
    {
        OnMessage(WM_INITIALUPDATE, [this](WPARAM, LPARAM) {
            OnInitialUpdate();
            return LRESULT(0);
        });
    }
    virtual void OnInitialUpdate() {}
    // Stand-in for the run-time class name, for "is this a CExchDashView?" tests.
    virtual const char* ViewClassName() const { return "CView"; }

    // The program around the view; null for a view on its own (as in a test).
    IViewHost* ViewHost() const { return m_pViewHost; }
    void SetViewHost(IViewHost* host) { m_pViewHost = host; }

private:
    IViewHost* m_pViewHost = nullptr;
};

// Creation by class, as the tab hosts add their tabs: RUNTIME_VIEW(T) names a factory.
using ViewFactory = CView* (*)();
template <class T> CView* CreateViewOf() { return new T(); }
#define RUNTIME_VIEW(T) (&CreateViewOf<T>)
