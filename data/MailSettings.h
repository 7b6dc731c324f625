#pragma once
// The mail settings file, Settings/MailSettings.ini in the program folder: one section
// "Email Settings" with eight keys in a fixed order, and a ninth, "CA Certificate File", where
// one is named; the user name and the password are scrambled. Written whole (other sections
// and keys go), created for this user alone.

#include <QString>

struct MailSettings
{
    QString host, port, user, password, email, subject, authentication, enableSsl; // user and password in clear
    QString caFile; // the SMTP server's CA certificate (PEM); empty: the system's certificates

    int Port() const { return port.toInt(); }
    int Authentication() const { return authentication.toInt(); }
    int EnableSsl() const { return enableSsl.toInt(); }
    void WipePassword();
};

QString MailSettingsPath(); // <program folder>Settings/MailSettings.ini

// False, with `out` unchanged, when the file is missing, cannot be read or lacks the section.
// A missing key reads as empty.
bool ReadMailSettingsFile(const QString& path, MailSettings& out);

// Writes the file (the folder is made when missing); false with the old file kept on failure,
// `error` then holding the reason.
bool WriteMailSettingsFile(const QString& path, const MailSettings& settings, QString* error = nullptr);
