#pragma once
// The ODBC engine: a connection through unixODBC's driver manager. Statements are passed to the
// driver unchanged; values are exchanged as UTF-16 text (wide functions), parameters are bound.

#include "platform/sqlserver/SqlEngine.h"

std::unique_ptr<ISqlConnection> ConnectOdbc(const QString& connectString, int loginTimeoutSeconds,
                                            int queryTimeoutSeconds);
