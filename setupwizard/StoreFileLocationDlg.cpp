/*
 * Lets the user type or browse to the database files of one store and gives the paths back once
 * they pass the checks. The caller supplies the paths and the server before the dialog runs,
 * because OnInitDialog copies the stored paths into the edits and the checks need the server name.
 * Browsing changes just an edit; OnOkButton moves the text of both edits into the members that the
 * getters return. Paths are kept in the server's form and become local ones for the file dialog
 * alone.
 */
#include "setupwizard/StoreFileLocationDlg.h"

#include "platform/ui/DialogUnits.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/UncPath.h"
#include "setupwizard/ExchangeDirectory.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace volmira {

CSelectInformationStoreFileLocation::CSelectInformationStoreFileLocation()
{
    setWindowTitle(QStringLiteral("Information Store File Location"));
    SetDialogSize(this, 316, 103);
    auto label = [this](const char* text, int x, int y, int cx, int cy) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        PlaceControl(l, x, y, cx, cy);
        return l;
    };
    label("Information Store Name :", 25, 19, 83, 10);
    // The text is a placeholder that OnInitDialog replaces with the store's name, so the label is
    // kept in a member.
    m_staticName = label("Static", 135, 20, 153, 8);
    label("EDB file location :", 25, 39, 65, 10);
    m_editEdb = new QLineEdit(this);
    PlaceControl(m_editEdb, 119, 35, 137, 14);
    auto* browseEdb = new QPushButton(QStringLiteral("Browse"), this);
    PlaceControl(browseEdb, 259, 34, 35, 14);
    label("STM file location :", 25, 59, 63, 10);
    m_editStm = new QLineEdit(this);
    PlaceControl(m_editStm, 119, 54, 137, 14);
    auto* browseStm = new QPushButton(QStringLiteral("Browse"), this);
    PlaceControl(browseStm, 259, 54, 35, 14);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    PlaceControl(ok, 190, 79, 50, 14);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    PlaceControl(cancel, 244, 79, 50, 14);
    connect(browseEdb, &QPushButton::clicked, this, [this] { OnBrowseEdb(); });
    connect(browseStm, &QPushButton::clicked, this, [this] { OnBrowseStm(); });
    // OK goes to OnOkButton and not straight to OnOK, which would close the dialog without the
    // checks.
    connect(ok, &QPushButton::clicked, this, [this] { OnOkButton(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

// Fills members and leaves the controls alone; the values reach the edits in OnInitDialog, so this
// has to be called before the dialog is shown.
void CSelectInformationStoreFileLocation::SetStoreFiles(const QString& name, const QString& edbPath,
                                                        const QString& stmPath)
{
    m_strStoreName = name;
    m_strEdbPath = edbPath;
    m_strStmPath = stmPath;
}

BOOL CSelectInformationStoreFileLocation::OnInitDialog()
{
    m_staticName->setText(m_strStoreName);
    m_editEdb->setText(m_strEdbPath);
    m_editStm->setText(m_strStmPath);
    return TRUE;
}

bool CSelectInformationStoreFileLocation::IsServerPath(const QString& path)
{
    return IsDrivePath(path) || IsUncPath(path);
}

// Both places in one arg call are filled in a single pass, so a "%2" inside the path itself is not
// replaced by the server name.
QString CSelectInformationStoreFileLocation::NotOnTheServer(const QString& path) const
{
    // The scan reads store files on the server, and the settings file cannot hold a local path.
    return QStringLiteral("The file \"%1\" is not on the server: give its path on %2 (C:\\...) or on one of its "
                          "shares (\\\\%2\\C$\\...).")
        .arg(path, m_strExchangeServer);
}

void CSelectInformationStoreFileLocation::SetServer(const QString& exchangeServer, const ShareAccount& account)
{
    m_strExchangeServer = exchangeServer;
    m_account = account;
}

bool CSelectInformationStoreFileLocation::FileExists(const QString& path) const
{
    return IsAdministrativePathReachable(m_strExchangeServer, path, m_account);
}

bool CSelectInformationStoreFileLocation::HasOwnExtension(const QString& path, const QString& extension)
{
    // "priv1.edb" is found at 5 and 9 - 4 = 5, so it passes; "a.edb.edb" is found at 1, not 5, and
    // fails. The test for at >= 0 matters for short text: "edb" gives -1 for not found and also 3
    // - 4 = -1.
    const qsizetype at = path.indexOf(extension);
    return at >= 0 && at == path.size() - extension.size();
}

void CSelectInformationStoreFileLocation::Browse(QLineEdit* edit, const QString& current, const QString& extension,
                                                 const QString& filter)
{
    QFileDialog dialog(nullptr);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The suffix comes without its dot here, while HasOwnExtension is given it with the dot.
    dialog.setDefaultSuffix(extension);
    dialog.setNameFilter(filter);
    if (!current.isEmpty())
        dialog.selectFile(ToLocalPath(AdministrativeSharePath(m_strExchangeServer, current)));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog gives the share's mount; the settings keep the server's path.
    const QString path = ServerPathOfLocalPath(dialog.selectedFiles().value(0));
    if (path.isEmpty())
        return;
    // A file that cannot be reached leaves the edit as it was.
    if (!FileExists(path)) {
        ShowProductMessage(QStringLiteral("File ") + path + QStringLiteral(" does not exist.\nVerify than correct file path was given."),
                           MB_ICONINFORMATION);
        return;
    }
    // The members stay untouched until OK, so Cancel drops a browsed path.
    edit->setText(path);
}

void CSelectInformationStoreFileLocation::OnBrowseEdb()
{
    // The dialog starts from the stored path, which takes over the edit's text when OK is pressed.
    Browse(m_editEdb, m_strEdbPath, QStringLiteral("edb"), QStringLiteral("EDB Files (*.edb)"));
}

void CSelectInformationStoreFileLocation::OnBrowseStm()
{
    Browse(m_editStm, m_strStmPath, QStringLiteral("stm"), QStringLiteral("STM Files (*.stm)"));
}

void CSelectInformationStoreFileLocation::OnOkButton()
{
    // Typed text gets the same conversion as a browsed file, so a path below a share's mount is
    // checked in its server form. The members change before the checks run; callers should read
    // the getters after the dialog has closed with OK.
    m_strEdbPath = ServerPathOfLocalPath(m_editEdb->text());
    m_strStmPath = ServerPathOfLocalPath(m_editStm->text());
    QString error;
    // The first check that fails decides the message. The form is tested before existence, so a
    // local path is reported as not being on the server instead of as not found. The STM file is
    // optional: when it is empty, its three checks are skipped.
    if (m_strEdbPath.isEmpty())
        error = QStringLiteral("Please provide a valid edb file or cancel to exit.");
    else if (!IsServerPath(m_strEdbPath))
        error = NotOnTheServer(m_strEdbPath);
    else if (!FileExists(m_strEdbPath))
        error = QStringLiteral("Edb file \"") + m_strEdbPath + QStringLiteral("\" not found");
    else if (!HasOwnExtension(m_strEdbPath, QStringLiteral(".edb")))
        error = QStringLiteral("Not a valid edb file.");
    else if (!m_strStmPath.isEmpty() && !IsServerPath(m_strStmPath))
        error = NotOnTheServer(m_strStmPath);
    else if (!m_strStmPath.isEmpty() && !FileExists(m_strStmPath))
        error = QStringLiteral("Stm file \"") + m_strStmPath + QStringLiteral("\" not found");
    else if (!m_strStmPath.isEmpty() && !HasOwnExtension(m_strStmPath, QStringLiteral(".stm")))
        error = QStringLiteral("Please provide a valid stm file or cancel to exit.");
    if (!error.isEmpty()) {
        ShowProductMessage(error, MB_ICONERROR);
        return;
    }
    OnOK();
}

} // namespace volmira
