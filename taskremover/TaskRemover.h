#pragma once
// Kandrel's work: every work item of the program folder's task store whose application is the
// program (see ProgramName.h) is deleted; the schedule files and everything else stay. What
// started the tasks goes with them: the crontab line once the store holds no item, the logon
// entry once no item starts at logon. A folder without a store is left as it is.

#include "platform/win/SystemErrors.h"

#include <QString>

class ITaskScheduler;

// The number of names Kandrel fetches from the enumeration at a time.
constexpr DWORD kRemoverBatch = 5;

// Walks the store's items in batches, the names of a batch from the last to the first, and
// deletes the program's; items that cannot be read or deleted are skipped. S_OK after the
// whole enumeration; the HRESULT when the store cannot be enumerated.
HRESULT RemoveProgramTasks(ITaskScheduler& scheduler);

// The program: S_OK, or the failing HRESULT, with what failed in *failure, when the store
// cannot be opened or enumerated, or the crontab line or logon entry that is no longer needed
// cannot be removed.
HRESULT RunTaskRemover(QString* failure);

// The exit status for a result: 0 after a complete run, 2 when the store failed (an exit
// status cannot carry an HRESULT).
int RemoverExitCode(HRESULT hr);
