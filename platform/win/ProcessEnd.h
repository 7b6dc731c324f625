#pragma once
// Ending the process from outside its own course (ExitProcess from another thread).

// Ends the process with the exit code once the time has passed, unless it has ended by then.
// For a program whose window has gone: whatever its threads still wait for (a server that does
// not answer), it does not stay on unseen. Nothing is freed and no destructor runs, so a thread
// that is still busy never meets an object that has gone; files written by replacement keep
// their old or their new content.
void EndProcessAfter(int milliseconds, int exitCode);
