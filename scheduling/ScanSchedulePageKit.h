#pragma once
// Small pieces the scan-schedule wizard's pages share: labels and group boxes placed by dialog
// units, the wait cursor, and the messages of the product message box.

#include "platform/ui/DialogUnits.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>

namespace scanwiz {

inline QLabel* Label(QWidget* parent, const QString& text, int x, int y, int cx, int cy)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(text.size() > 40);
    PlaceControl(l, x, y, cx, cy);
    return l;
}

inline QGroupBox* Group(QWidget* parent, const QString& text, int x, int y, int cx, int cy)
{
    auto* g = new QGroupBox(text, parent);
    PlaceControl(g, x, y, cx, cy);
    g->lower();
    return g;
}

class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// A refusal of a page: the text with the information icon; the page stays.
inline LRESULT Refuse(const QString& text)
{
    ShowProductMessage(text, MB_ICONINFORMATION);
    return -1;
}

// The same for the checks that answer TRUE or FALSE.
inline BOOL Refused(const QString& text)
{
    ShowProductMessage(text, MB_ICONINFORMATION);
    return FALSE;
}

} // namespace scanwiz
