/*
 * Shows a text or HTML file in a dialog and finds such files on disk. FindShippedFile turns a bare
 * name, such as HelpFileName or LicenseFileName returns, into a path, and Open loads that path
 * into the view the constructor laid out. A search that found nothing gives an empty path, for
 * which Open returns false.
 */
#include "app/HelpViewer.h"

#include "platform/ui/HtmlView.h"
#include "platform/win/ModuleFolder.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

CHelpViewer::CHelpViewer(QWidget* parent) : CDialog(parent), m_pView(new CHtmlView(this))
{
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pView, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QObject::connect(buttons->button(QDialogButtonBox::Close), &QPushButton::clicked, this, [this]() { OnCancel(); });
    layout->addWidget(buttons);
    // The help's table of contents points at its own sections.
    QObject::connect(m_pView, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        // Only a bare fragment such as "#setup" scrolls; a link with a scheme or a path does
        // nothing here.
        if (url.isRelative() && url.path().isEmpty() && url.hasFragment())
            m_pView->scrollToAnchor(url.fragment());
    });
    resize(760, 640);
}

bool CHelpViewer::Open(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (QFileInfo(path).suffix().compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0) {
        m_pView->Clear();
        m_pView->setPlainText(QString::fromUtf8(file.readAll()));
    } else {
        // For HTML the open only proved that the file can be read; Navigate loads it again by its
        // path.
        file.close();
        m_pView->Navigate(path);
    }
    const QString title = m_pView->documentTitle();
    // Without a document title the file name minus its last extension is used, so "license.txt"
    // shows as "license".
    setWindowTitle(title.isEmpty() ? QFileInfo(path).completeBaseName() : title);
    return true;
}

QString FindShippedFile(const QString& name)
{
    // The program folder may be another than the program's own (TESSARIN_HOME); the files are
    // installed beside the program, and a copy in the program folder comes first.
    for (const QString& folder : {GetModuleFolder(), QCoreApplication::applicationDirPath() + QLatin1Char('/')}) {
        // The name is joined without a separator, so each folder must end in a slash.
        if (QFileInfo::exists(folder + name))
            return folder + name;
    }
    return {};
}

QString HelpFileName()
{
    return QStringLiteral("Tolvane Tessarin.html");
}

QString LicenseFileName()
{
    return QStringLiteral("license.txt");
}
