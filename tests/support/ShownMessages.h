#pragma once
// The texts of the message boxes shown while it lives; nobody answers them (a question counts
// as answered "no", as in a run that nobody watches).

#include "platform/ui/MessageBox.h"

#include <QStringList>

class ShownMessages
{
public:
    ShownMessages()
    {
        SetMessageSink([this](const MessageRequest& r) {
            m_texts << r.text;
            return UnattendedAnswer(r.style);
        });
    }
    ~ShownMessages() { SetMessageSink([](const MessageRequest& r) { return UnattendedAnswer(r.style); }); }
    ShownMessages(const ShownMessages&) = delete;
    ShownMessages& operator=(const ShownMessages&) = delete;
    QStringList m_texts;
};
