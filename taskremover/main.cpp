// Kandrel: removes every scheduled task that starts the program, from the task store of the
// program folder it lies in (TESSARIN_HOME names another), and what started them once they are
// gone. Takes no arguments and prints nothing, except a line on standard error when the store
// cannot be read or the crontab line cannot be removed. An argument is a sign that someone
// expected another program or an option: Kandrel then says how it is used and removes nothing.

#include "taskremover/TaskRemover.h"

#include <cstdio>

namespace {

constexpr char kUsage[] =
    "Usage: kandrel\n"
    "Removes every scheduled task of Tessarin from the task store of its program folder (the folder\n"
    "Kandrel lies in, or TESSARIN_HOME), and with the last of them the crontab line and the logon\n"
    "entry that started them. The schedule files stay. Kandrel takes no arguments.\n";

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1) {
        std::fprintf(stderr, "kandrel: unknown argument '%s'\n%s", argv[1], kUsage);
        return 2;
    }
    QString failure;
    const HRESULT hr = RunTaskRemover(&failure);
    if (FAILED(hr))
        std::fprintf(stderr, "Error 0x%08X: %s\n", static_cast<unsigned>(hr), failure.toLocal8Bit().constData());
    return RemoverExitCode(hr);
}
