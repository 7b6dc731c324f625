// Kandrel: removes every scheduled task that starts the program, from the task store of the
// program folder it lies in (TESSARIN_HOME names another). Takes no arguments and prints
// nothing, except a line on standard error when the store cannot be read.

#include "taskremover/TaskRemover.h"

#include <cstdio>

int main()
{
    const HRESULT hr = RunTaskRemover();
    if (FAILED(hr))
        std::fprintf(stderr, "Error 0x%08X: the scheduled tasks cannot be read.\n", static_cast<unsigned>(hr));
    return RemoverExitCode(hr);
}
