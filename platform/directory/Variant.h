#pragma once
// Stand-in for the COM VARIANT in the shape the directory code reads it: a type tag (vt) and
// the value of that type. Arrays of variants (VT_ARRAY | VT_VARIANT) hold their elements,
// byte arrays (VT_ARRAY | VT_UI1) their bytes, and VT_DISPATCH holds a directory object with
// one reference, released by VariantClear or when the variant goes.

#include "platform/win/WinTypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <vector>

class IADs;

using VARTYPE = unsigned short;
using VARIANT_BOOL = short;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R8 = 5,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UI1 = 17,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_ARRAY = 0x2000,
};

struct VARIANT
{
    VARIANT() = default;
    VARIANT(const VARIANT& other);
    VARIANT& operator=(const VARIANT& other);
    ~VARIANT();

    VARTYPE vt = VT_EMPTY;
    QString bstrVal;          // VT_BSTR
    qint32 lVal = 0;          // VT_I4, VT_I2, VT_UI4, VT_ERROR (the code)
    qint64 llVal = 0;         // VT_I8 (directory large integers)
    VARIANT_BOOL boolVal = 0; // VT_BOOL
    double dblVal = 0;        // VT_R8
    QDateTime date;           // VT_DATE, in UTC
    QByteArray bytes;         // VT_ARRAY | VT_UI1
    std::vector<VARIANT> array; // VT_ARRAY | VT_VARIANT
    IADs* pdispVal = nullptr; // VT_DISPATCH, one reference held
};

void VariantInit(VARIANT* v);
// Empties the variant and releases what it holds.
void VariantClear(VARIANT* v);

inline QString V_BSTR(const VARIANT* v) { return v->bstrVal; }
inline qint32 V_I4(const VARIANT* v) { return v->lVal; }
inline VARIANT_BOOL V_BOOL(const VARIANT* v) { return v->boolVal; }
inline IADs* V_DISPATCH(const VARIANT* v) { return v->pdispVal; }
inline VARTYPE V_VT(const VARIANT* v) { return v->vt; }
