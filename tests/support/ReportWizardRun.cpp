/*
 * Drives the wizard without a person: a modal hook receives each dialog and answers it, and a
 * message sink records each text and answers it. The hook is entered first for the sheet, whose
 * branch goes through the three pages in order, and again for the dialogs that open meanwhile. The
 * test's callbacks run on their page before the button that leaves it is pressed.
 */
#include "support/ReportWizardRun.h"

#include "platform/ui/MessageBox.h"
#include "scheduling/CredentialsDlg.h"
#include "scheduling/DlgEmailAddress.h"

#include <QLineEdit>

void WizardRun::Run()
{
    SetMessageSink([this](const MessageRequest& r) {
        messages << r.text;
        return (r.style & MB_YESNO) ? answer : IDOK;
    });
    ReportScheduleContext context;
    context.filter = &filter;
    context.exchangeServer = QStringLiteral("EX1");
    CScheduleReportSheet sheet(context);
    CScheduleReportInfo info;
    CScheduleReportTime time;
    CScheduleReportMail mail;
    sheet.AddPage(&info);
    sheet.AddPage(&time);
    sheet.AddPage(&mail);
    sheet.SetWizardMode();
    QStringList pending;
    CDialog::SetModalHook([&](CDialog& d) {
        if (&d == &sheet) {
            if (onInfo)
                onInfo(info);
            sheet.PressNext();
            // The pages count from 0 in the order they were added, so 1 is the time page. Any
            // other index means that the first page refused to be left, and the run is cancelled.
            if (sheet.GetActiveIndex() != 1)
                return IDCANCEL;
            if (onTime)
                onTime(time);
            sheet.PressNext();
            // Each recipient dialog takes one address from this copy, so recipientsToAdd keeps its
            // content for the test.
            pending = recipientsToAdd;
            for (int i = 0; i < recipientsToAdd.size(); ++i)
                mail.OnAddRecipient();
            if (onMail)
                onMail(mail);
            sheet.PressFinish();
            return sheet.result() == ID_WIZFINISH ? ID_WIZFINISH : IDCANCEL;
        }
        if (auto* a = dynamic_cast<CDlgEmailAddress*>(&d)) {
            a->m_pAddress->setText(pending.takeFirst());
            a->OnBnClickedOk();
            return a->result();
        }
        if (auto* c = dynamic_cast<CCredentialsDlg*>(&d)) {
            if (!giveAccount)
                return IDCANCEL;
            c->m_strUserName = QStringLiteral("CORP\\reports");
            c->m_strPassword = QStringLiteral("Pa55word");
            return IDOK;
        }
        return IDCANCEL;
    });
    result = sheet.DoModal();
    // The hook refers to locals of this call and the sink to this object, so both are replaced
    // before those can go.
    CDialog::SetModalHook({});
    SetMessageSink([](const MessageRequest& r) { return UnattendedAnswer(r.style); });
}
