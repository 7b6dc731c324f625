#pragma once
// "Enter Email Address": asks for one e-mail address and checks its form. Two modes, by what
// the caller handed in: with host, port and sender address set (SetSettings) OK sends a test
// mail to the address with those settings and says how it went; otherwise the accepted
// address is handed back (the report schedule's recipients).

#include "platform/ui/Dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The form check of an address: one at sign, not first; a full stop at least two places
// after it; first and last character ASCII letters or digits; inside, letters, digits, or one
// of "_-@." between two letters or digits.
bool IsValidEmailAddress(const QString& address);

class CDlgEmailAddress : public CDialog
{
public:
    explicit CDlgEmailAddress(QWidget* parent = nullptr);
    ~CDlgEmailAddress() override;

    void SetSettings(const QString& host, const QString& port, const QString& senderAddress, const QString& userName,
                     const QString& password, const QString& subject, int authentication, int ssl);
    BOOL OnInitDialog() override;
    void OnBnClickedOk();

    QString m_strEmailAddress;            // the accepted address (recipient mode)
    int m_nSubjectShow = SW_SHOWNORMAL;   // SW_HIDE hides the subject line
    QString m_strCaCertFile;              // the test mail's CA certificate file; empty: the setting's

    QLineEdit* m_pAddress;
    QLineEdit* m_pSubject;
    QLabel* m_pSubjectLabel;
    QPushButton* m_pOk;

private:
    bool IsTestMailMode() const;
    void SendTestMail(const QString& address);

    QString m_strHost, m_strPort, m_strUserName, m_strPassword, m_strSenderAddress, m_strSubject;
    int m_nSsl = 0;
    int m_nAuthentication = 0;
};
