#pragma once
// The program's message boxes: every message goes through one routine with the product name
// as caption and the MB_ icon flags 16 (error), 64 (information) and 36 (yes/no question).

#include "platform/win/WinTypes.h"

#include <QString>
#include <functional>

class QWidget;

// "Tolvane Tessarin": caption of every message and the application's title.
QString ProductName();

// Shows text in the product message box; returns IDOK, or IDYES/IDNO for questions.
// Safe on any thread: the box is shown on the GUI thread and the caller waits for the answer.
int ShowProductMessage(const QString& text, UINT style);

// The same box with an owner window and a caption of the caller's choice.
int ShowMessageBoxEx(QWidget* owner, const QString& text, const QString& caption, UINT style);

// The start-up failure of the object system; takes no text of the caller.
int ShowResourceMessage();

// Where messages go instead of a box. Scheduled runs send them to the schedule log, tests
// answer them. The sink returns the button that stands for the answer. An empty sink
// restores the box.
struct MessageRequest
{
    QString text;
    QString caption;
    UINT style = 0;
};
using MessageSink = std::function<int(const MessageRequest&)>;
void SetMessageSink(MessageSink sink);
// True while a sink takes the messages (no window may wait for a person).
bool HasMessageSink();

// The answer a sink gives when nobody can answer: IDNO for questions, IDOK otherwise.
int UnattendedAnswer(UINT style);
