#pragma once
// The print job's state as the print loop hands it to the printing code: the page being
// printed, the page range and the rectangle the current band draws in.

#include "gridctrl/GridTypes.h"

class CPrintInfo
{
public:
    void SetMinPage(UINT nMinPage) { m_nMinPage = nMinPage; }
    void SetMaxPage(UINT nMaxPage) { m_nMaxPage = nMaxPage; }
    UINT GetMinPage() const { return m_nMinPage; }
    UINT GetMaxPage() const { return m_nMaxPage; }

    // The page being printed, from 1.
    UINT m_nCurPage = 1;
    // True while printing for the preview.
    BOOL m_bPreview = FALSE;
    // Where the current band (header, footer) is drawn, in the page's logical units.
    CGridRect m_rectDraw;

private:
    UINT m_nMinPage = 1;
    UINT m_nMaxPage = 0xFFFF;
};
