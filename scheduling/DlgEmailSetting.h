#pragma once
// "E-mail Settings": the SMTP server that mails the scheduled reports. OK checks the entries
// and writes Settings/MailSettings.ini (user name and password scrambled); "Send a test mail"
// tries the entries through the recipient dialog without writing anything. With SSL the
// server's certificate is checked, against the CA certificate file named here when there is one.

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
    void SetCaCertFile(const QString& caFile) { m_strCaFile = caFile; }
    BOOL OnInitDialog() override;
    void OnBnClickedOk();
    void OnBnClickedSendTestMail();
    void OnBnClickedAuthentication();
    void OnBnClickedSsl();
    void OnBnClickedBrowseCaFile();

    QLineEdit* m_pHost;
    QLineEdit* m_pPort;
    QLineEdit* m_pUserName;
    QLineEdit* m_pPassword;
    QLineEdit* m_pSenderAddress;
    QLineEdit* m_pSubject; // hidden: carries the stored subject through OK
    QCheckBox* m_pAuthentication;
    QCheckBox* m_pSsl;
    QLineEdit* m_pCaFile;   // enabled with SSL
    QPushButton* m_pCaBrowse;
    QPushButton* m_pSendTest;

private:
    // The CA certificate file as it will be used: a relative name taken in the program folder,
    // checked when SSL is ticked. False, after saying why, for a file that cannot serve.
    bool ReadCaFile(QString& caFile);

    QString m_strHost, m_strPort, m_strUserName, m_strPassword, m_strSenderAddress, m_strSubject, m_strCaFile;
    int m_nSsl = 0;
    int m_nAuthentication = 0;
};

// The frame's command: the stored settings in the dialog, true when it ended with OK.
bool RunMailSettingsDialog(QWidget* parent);
// The host and port of the stored settings; false when there are none.
bool ReadMailServer(QString& host, QString& port);
