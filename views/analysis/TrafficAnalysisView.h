/*
 * Declares the containers and leaves of the traffic reports as types that can be created without
 * arguments. The containers differ in their class name and in the OnCreate that fills them, so a
 * macro writes their declarations. The leaves differ by a number alone, so they are aliases of one
 * template. The outer container's OnCreate adds the categories, and each category's OnCreate adds
 * its leaves through these aliases.
 */
#pragma once
// The E-Mail Flow tab: six category tabs, each a tab host of analysis leaves that differ
// only in their view tag.

#include "views/CommonBaseView.h"
#include "views/analysis/FinalView.h"

// The outermost container; it is written out by hand but has the same shape as the classes that
// the macro below produces.
class CTrafficAnalysisView : public CCommonBaseView
{
public:
    const char* ViewClassName() const override { return "CTrafficAnalysisView"; }
protected:
    int OnCreate() override;
};

// The stringized name keeps ViewClassName equal to the class name. OnCreate is only declared, so a
// category added here also needs a definition in the source file.
#define TSN_CONTAINER(Name)                                                     \
    class Name : public CCommonBaseView                                         \
    {                                                                           \
    public:                                                                     \
        const char* ViewClassName() const override { return #Name; }            \
    protected:                                                                  \
        int OnCreate() override;                                                \
    };
TSN_CONTAINER(CTrafficAnalysisUsersView)
TSN_CONTAINER(CTrafficAnalysisSubjectView)
TSN_CONTAINER(CTrafficAnalysisToView)
TSN_CONTAINER(CTrafficAnalysisFromView)
TSN_CONTAINER(CTrafficAnalysisDateView)
TSN_CONTAINER(CTrafficAnalysisEMailSizeView)
#undef TSN_CONTAINER

// The fourteen leaves: a CFinalView with the leaf's tag.
template <int Tag>
class CTrafficLeafView : public CFinalView
{
public:
    // Each tag makes a distinct type, so the tag is fixed at compile time and the leaf needs no
    // constructor argument. Two aliases with the same number would be the same type.
    CTrafficLeafView() : CFinalView(Tag) {}
};
using CTrafficAnalysisUsersSentMailCountView = CTrafficLeafView<1>;
using CTrafficAnalysisUsersReceivedMailCountView = CTrafficLeafView<2>;
using CTrafficAnalysisUsersInteractionBWUsersView = CTrafficLeafView<3>;
using CTrafficAnalysisSubjectAllSubjectMailCountView = CTrafficLeafView<4>;
using CTrafficAnalysisToWithinOrgMailCountView = CTrafficLeafView<9>;
using CTrafficAnalysisToOutsideOrgMailCountView = CTrafficLeafView<10>;
using CTrafficAnalysisFromWithinOrgMailCountView = CTrafficLeafView<12>;
using CTrafficAnalysisFromOutsideOrgMailCountView = CTrafficLeafView<13>;
using CTrafficAnalysisDateSentMailCountView = CTrafficLeafView<14>;
using CTrafficAnalysisDateReceivedMailCountView = CTrafficLeafView<15>;
using CTrafficAnalysisDateInteractionBWUsersView = CTrafficLeafView<16>;
using CTrafficAnalysisMailSizeSentMailCountView = CTrafficLeafView<17>;
using CTrafficAnalysisMailSizeReceivedMailCountView = CTrafficLeafView<18>;
using CTrafficAnalysisMailSizeInteractionBWUsersView = CTrafficLeafView<19>;
