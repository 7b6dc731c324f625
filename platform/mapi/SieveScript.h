#pragma once
// The rules of a Sieve script (RFC 5228) as the mailbox store shows them: every top-level
// "if" (with its "elsif" and "else" branches) is one rule, and so is every other top-level
// action; "require", "stop", "keep" and "set" are no rules. A rule is named by the comment
// right above it, else "Rule <n>". Its actions are the action types of its commands in the
// order they stand (MailMappings.h), commands without a type left out.

#include <QList>
#include <QString>

struct SieveRule
{
    QString name;
    QList<int> actions;
};

QList<SieveRule> ParseSieveRules(const QString& script);
