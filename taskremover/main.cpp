// Kandrel: removes every scheduled task that starts the program, from the task store of the
// program folder it lies in (TESSARIN_HOME names another), and what started them once they are
// gone. Takes no arguments and prints nothing, except a line on standard error when the store
// cannot be read or the crontab line cannot be removed.

#include "taskremover/TaskRemover.h"

#include <cstdio>

int main()
{
    QString failure;
    const HRESULT hr = RunTaskRemover(&failure);
    if (FAILED(hr))
        std::fprintf(stderr, "Error 0x%08X: %s\n", static_cast<unsigned>(hr), failure.toLocal8Bit().constData());
    return RemoverExitCode(hr);
}
