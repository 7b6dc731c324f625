#pragma once
// One run of the report-schedule wizard: the pages as a person fills them, the messages it
// shows, and the answers to its questions and dialogs (the recipient dialog, the account
// dialog). The schedule is for the server "EX1".

#include "data/Filter.h"
#include "scheduling/ScheduleReportWizard.h"

#include <QStringList>
#include <functional>

struct WizardRun
{
    CFilter filter;
    QStringList messages;
    int answer = IDYES;              // to the replace question
    bool giveAccount = true;         // the credentials dialog: OK with an account, or Cancel
    QStringList recipientsToAdd;
    std::function<void(CScheduleReportInfo&)> onInfo;
    std::function<void(CScheduleReportTime&)> onTime;
    std::function<void(CScheduleReportMail&)> onMail;
    int result = 0;

    void Run();
};
