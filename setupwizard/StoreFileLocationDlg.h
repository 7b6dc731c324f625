#pragma once
// "Information Store File Location": the EDB and STM file paths of one store, typed or
// browsed to; OK closes only when the paths pass their checks.

#include "platform/ui/Dialog.h"
#include "platform/win/SmbShare.h"

class QLabel;
class QLineEdit;

namespace volmira {

class CSelectInformationStoreFileLocation : public CDialog
{
public:
    CSelectInformationStoreFileLocation();

    void SetStoreFiles(const QString& name, const QString& edbPath, const QString& stmPath);
    // The server whose drive paths the store's files are, and the account for its shares.
    void SetServer(const QString& exchangeServer, const ShareAccount& account);
    QString GetStoreName() const { return m_strStoreName; }
    QString GetEdbPath() const { return m_strEdbPath; }
    QString GetStmPath() const { return m_strStmPath; }

    BOOL OnInitDialog() override;
    void OnOkButton();
    void OnBrowseEdb();
    void OnBrowseStm();

    QLabel* m_staticName;
    QLineEdit* m_editEdb;
    QLineEdit* m_editStm;
    QString m_strStoreName;
    QString m_strEdbPath;
    QString m_strStmPath;
    QString m_strExchangeServer;
    ShareAccount m_account;

    // Whether a path names an existing file where the scan will read it: a drive path on the
    // server's administrative share, mounted below the shares root or else over SMB.
    bool FileExists(const QString& path) const;
    // A drive path of the server or a share path: the forms the settings file keeps.
    static bool IsServerPath(const QString& path);
    QString NotOnTheServer(const QString& path) const;
    // The path ends in the extension, and that is its first occurrence (letter case as written).
    static bool HasOwnExtension(const QString& path, const QString& extension);

private:
    void Browse(QLineEdit* edit, const QString& current, const QString& extension, const QString& filter);
};

} // namespace volmira
