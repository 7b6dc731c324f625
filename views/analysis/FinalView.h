#pragma once
// An analysis leaf of E-Mail Flow and the OWA Reports view: a view with its own tag.
// Its tree and report grid come with the analysis views.

#include "platform/ui/View.h"

class CFinalView : public CView
{
public:
    explicit CFinalView(int tag = -1, QWidget* parent = nullptr) : CView(parent), m_nViewTag(tag) {}
    const char* ViewClassName() const override { return "CFinalView"; }
    int GetViewTag() const { return m_nViewTag; }
    void SetViewTag(int tag) { m_nViewTag = tag; }

protected:
    int m_nViewTag;
};

// The OWA Reports tab (tag 52).
class COWAAnalysisView : public CFinalView
{
public:
    COWAAnalysisView() : CFinalView(52) {}
    const char* ViewClassName() const override { return "COWAAnalysisView"; }
};
