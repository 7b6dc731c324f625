#pragma once
// "Account Information": the account a report task runs under. OK proves the account by
// binding to the directory with it (there is no Windows logon here) and closes the dialog only
// for a valid one; the caller then reads the user name and the password.

#include "platform/ui/Dialog.h"
#include "platform/win/WinTypes.h"

#include <QString>

class QLineEdit;

// Binds to the directory server with the account (a user-principal name, DOMAIN\user or a
// DN, as typed): 0 when it is valid, else the Win32 code of the refusal (1326 for a wrong name
// or password, an empty password included; 1311 when no directory answers). An accepted
// account whose password the directory could not check (an LDIF export) fills the notice
// that says so. The password is never logged.
DWORD CheckAccountCredentials(const QString& directoryServer, const QString& user, const QString& password,
                              QString* notice = nullptr);

class CCredentialsDlg : public CDialog
{
public:
    // `directoryServer`: where the account is checked (the current server's directory).
    explicit CCredentialsDlg(const QString& directoryServer, QWidget* parent = nullptr);
    ~CCredentialsDlg() override;
    BOOL OnInitDialog() override;
    void OnOKClicked();

    QString m_strUserName;
    QString m_strPassword;
    QLineEdit* m_pUserName;
    QLineEdit* m_pPassword;

private:
    QString m_strDirectoryServer;
};
