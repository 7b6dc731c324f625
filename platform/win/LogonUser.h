#pragma once
// The account the program runs as, as the system knows it (the user database, not the
// environment, which a scheduled or service start may leave without $USER).

#include <QString>

// The account's name, at most 256 characters; $USER only when the system has no entry.
QString LogonUserName();
