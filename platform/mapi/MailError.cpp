/*
 * Cuts the text first, so that what() holds the same text.
 */
#include "platform/mapi/MailError.h"

namespace {
constexpr qsizetype kMaxErrorText = 499;
}

MailError::MailError(const QString& text, Kind kind)
    : m_text(text.left(kMaxErrorText)), m_what(m_text.toUtf8()), m_kind(kind)
{
}
