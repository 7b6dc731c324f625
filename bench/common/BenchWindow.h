#pragma once
// What the benches that start the program's window share: the environment the window needs,
// and the plain main window of Qt that a start is set against.

#include <QTemporaryDir>

#include <memory>

// Before the application object exists: Qt's offscreen platform unless another is named, and
// a runtime folder of the bench's own, which lasts as long as the folder returned.
std::unique_ptr<QTemporaryDir> PrepareWindowEnvironment();

// The seconds a plain main window of Qt takes, made and shown in this process, its first paint
// done.
double PlainMainWindowSeconds();
