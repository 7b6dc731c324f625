#include "platform/tasks/SecretBuffer.h"

void WipeSecret(QString& text)
{
    // A shared copy is another owner's to wipe; writing to it would first copy it.
    if (text.isDetached() && !text.isEmpty())
        ::explicit_bzero(text.data(), static_cast<size_t>(text.size()) * sizeof(QChar));
    text.clear();
}
