#pragma once
// Driving the set-up wizard in a test: a program folder whose directory settings point at one
// of the test directories, the Exchange server's shares, an echo check that answers for the
// known servers, recorded messages, and modal dialogs handed to the test's own steps.

#include "platform/directory/DirectoryTestEnv.h"
#include "platform/ui/Dialog.h"

#include <QStringList>
#include <functional>

class QPushButton;

namespace wiztest {

// Where the wizard's file-location defaults and stores of EXCH1 lie below the shares root.
extern const char* const kTrackingFolder;
extern const char* const kIisFolder;
extern const char* const kMailboxEdb;

// Sets the directory server (the backend's), the controllers' and the server's host names,
// the server's shares with its log folders and one store file, and the echo check.
void PrepareOrganisation(const TestHome& home, const QString& directoryServer);

// Records every message; questions get `answer`.
struct Messages
{
    Messages();
    ~Messages();
    QStringList texts;
    QList<UINT> styles;
    int answer = 6; // IDYES
};

// While it lives, every modal dialog runs `step` instead of a loop; the step returns the result.
struct ModalSteps
{
    explicit ModalSteps(std::function<int(CDialog&)> step);
    ~ModalSteps();
};

// Presses the child push button with the text of a dialog.
void Press(QWidget& dialog, const QString& text);

// The lines of a UTF-16LE settings file.
QStringList FileLines(const QString& path);

} // namespace wiztest
