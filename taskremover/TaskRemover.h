#pragma once
// Kandrel's work: every work item of the program folder's task store whose application is the
// program (see ProgramName.h) is deleted; the schedule files and everything else stay.

#include "platform/win/SystemErrors.h"

class ITaskScheduler;

// The number of names Kandrel fetches from the enumeration at a time.
constexpr DWORD kRemoverBatch = 5;

// Walks the store's items in batches, the names of a batch from the last to the first, and
// deletes the program's; items that cannot be read or deleted are skipped. S_OK after the
// whole enumeration; the HRESULT when the store cannot be enumerated.
HRESULT RemoveProgramTasks(ITaskScheduler& scheduler);

// The program: S_OK, or the failing HRESULT when the store cannot be opened or enumerated.
HRESULT RunTaskRemover();

// The exit status for a result: 0 after a complete run, 2 when the store failed (an exit
// status cannot carry an HRESULT).
int RemoverExitCode(HRESULT hr);
