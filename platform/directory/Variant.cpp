/*
 * Copies and empties variants while keeping the reference count of a held directory object
 * balanced: the copy constructor goes through the assignment, and clearing assigns an empty
 * variant.
 */
#include "platform/directory/Variant.h"

#include "platform/directory/Adsi.h"

VARIANT::VARIANT(const VARIANT& other)
{
    *this = other;
}

VARIANT& VARIANT::operator=(const VARIANT& other)
{
    if (this == &other)
        return *this;
    // Taken before the old reference is released, since both may be the same object.
    if (other.pdispVal)
        other.pdispVal->AddRef();
    IADs* old = pdispVal;
    vt = other.vt;
    bstrVal = other.bstrVal;
    lVal = other.lVal;
    llVal = other.llVal;
    boolVal = other.boolVal;
    dblVal = other.dblVal;
    date = other.date;
    bytes = other.bytes;
    array = other.array;
    pdispVal = other.pdispVal;
    if (old)
        old->Release();
    return *this;
}

VARIANT::~VARIANT()
{
    if (pdispVal)
        pdispVal->Release();
}

void VariantInit(VARIANT* v)
{
    VariantClear(v);
}

void VariantClear(VARIANT* v)
{
    if (!v)
        return;
    *v = VARIANT();
}
