/*
 * Chains the probe and the two callbacks so that a live connection costs one query and calls
 * neither callback.
 */
#include "data/ConnectionRepair.h"

#include "data/MorvikODBCRecordSet.h"

bool RepairReportConnection(CMorvikODBCRecordSet& db, const std::function<bool()>& connect,
                            const std::function<bool()>& reloadSettings)
{
    if (db.ExecuteSQL(QStringLiteral("Select 1")) || connect())
        return true;
    if (!reloadSettings())
        return true;
    return connect();
}
