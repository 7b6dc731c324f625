/*
 * Looks the name up by effective user id, so a set-user-id start reports that account.
 */
#include "platform/win/LogonUser.h"

#include <pwd.h>
#include <unistd.h>

QString LogonUserName()
{
    if (const passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_name != nullptr)
        return QString::fromLocal8Bit(pw->pw_name).left(256);
    return QString::fromLocal8Bit(qgetenv("USER")).left(256);
}
