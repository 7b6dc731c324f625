#pragma once
// The report connection may have dropped since the last query (the server restarted, the
// network went away). Before a request the query and report code try it and repair it in one
// way: "Select 1" on the connection; when that fails, the frame's connection from its stored
// settings; when that fails too, the server's settings read again and handed to the frame,
// and the connection once more.

#include <functional>

class CMorvikODBCRecordSet;

// connect opens the frame's connection (true when it is open); reloadSettings reads the
// current server's settings again and stores its connection values (false when the file
// cannot be read). False only when the settings were reloaded and the connection still
// failed: settings that cannot be read let the request go on and fail at its first query with
// the caller's own message.
bool RepairReportConnection(CMorvikODBCRecordSet& db, const std::function<bool()>& connect,
                            const std::function<bool()>& reloadSettings);
