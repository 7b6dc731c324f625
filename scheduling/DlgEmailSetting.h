#pragma once
// "E-mail Settings": the SMTP server that mails the scheduled reports. OK checks the entries
// and writes Settings/MailSettings.ini (user name and password scrambled); "Send a test mail"
// tries the entries through the recipient dialog without writing anything.

#include "platform/ui/Dialog.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

class CDlgEmailSetting : public CDialog
{
public:
    explicit CDlgEmailSetting(QWidget* parent = nullptr);
    ~CDlgEmailSetting() override;

    void SetSettings(const QString& host, const QString& port, const QString& userName, const QString& password,
                     const QString& senderAddress, const QString& subject, int ssl, int authentication);
    BOOL OnInitDialog() override;
    void OnBnClickedOk();
    void OnBnClickedSendTestMail();
    void OnBnClickedAuthentication();

    QLineEdit* m_pHost;
    QLineEdit* m_pPort;
    QLineEdit* m_pUserName;
    QLineEdit* m_pPassword;
    QLineEdit* m_pSenderAddress;
    QLineEdit* m_pSubject; // hidden: carries the stored subject through OK
    QCheckBox* m_pAuthentication;
    QCheckBox* m_pSsl;
    QPushButton* m_pSendTest;

private:
    QString m_strHost, m_strPort, m_strUserName, m_strPassword, m_strSenderAddress, m_strSubject;
    int m_nSsl = 0;
    int m_nAuthentication = 0;
};

// The frame's command: the stored settings in the dialog, true when it ended with OK.
bool RunMailSettingsDialog(QWidget* parent);
// The host and port of the stored settings; false when there are none.
bool ReadMailServer(QString& host, QString& port);
