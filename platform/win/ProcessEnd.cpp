/*
 * Starts a detached thread that sleeps for the given time and then calls _exit.
 */
#include "platform/win/ProcessEnd.h"

#include <chrono>
#include <thread>

#include <unistd.h>

void EndProcessAfter(int milliseconds, int exitCode)
{
    std::thread([milliseconds, exitCode]() {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        ::_exit(exitCode);
    }).detach();
}
