#pragma once
// The program's executable name, the one thing Tessarin, Kandrel and the launcher agree on:
// a task runs the program when its application's file name is that name.

#include <QString>

// "tessarin", set once by the build.
QString ProgramExecutableName();
// "tessarin-launcher": the program the crontab line runs.
QString LauncherExecutableName();

// The program that a task made here starts: the running executable when it is the program,
// else the program installed beside it (as for Kandrel, the launcher and the tests, which lie in
// the program's own folder). Never derived from the program folder, which TESSARIN_HOME may
// place elsewhere.
QString ProgramFilePath();

// Whether a task's application is the program: the file name after the last "/" or "\" of the
// application with its enclosing double quotes removed, compared without regard to case, with
// a trailing ".exe" ignored. So "/opt/t/tessarin", "\"C:\\T\\TESSARIN.EXE\"" are the program;
// "tessarin.bak" and "/opt/tessarin/other" are not.
bool IsProgramApplication(const QString& application);
