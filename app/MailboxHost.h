#pragma once
// The program's answers to what the mailbox sessions ask of it: a server's settings, the run
// mode and the schedule log.

#include "mapi/ExchangeSessions.h"

MailboxServices DefaultMailboxServices();
