/*
 * Sets up the surroundings of a wizard test and replaces what would need a user or a network.
 * PrepareOrganisation writes settings and share files into the test's folder, while Messages and
 * ModalSteps each hold a process-wide hook from construction to destruction. Both must therefore
 * exist before the wizard starts, and only one of each can be in effect at a time.
 */
#include "WizardTestSupport.h"

#include "platform/ui/MessageBox.h"
#include "platform/win/HostAliases.h"
#include "platform/win/Registry.h"
#include "platform/win/Utf16Text.h"
#include "setupwizard/ExchangeInfoPage.h"

#include <QFile>
#include <QPushButton>

namespace wiztest {

const char* const kTrackingFolder =
    "Shares/exch1/c$/Program Files/Microsoft/Exchange Server/TransportRoles/Logs/MessageTracking/x.log";
const char* const kIisFolder = "Shares/exch1/c$/inetpub/logs/LogFiles/W3SVC1/x.log";
const char* const kMailboxEdb = "Shares/exch1/c$/Program Files/Microsoft/Exchange Server/Mailbox/First Storage Group/Mailbox Database.edb";

void PrepareOrganisation(const TestHome& home, const QString& directoryServer)
{
    WriteRegistryString(SettingsRegistryKey(), QStringLiteral("DefaultDirectoryServer"), directoryServer);
    // An export answers for the controllers it names; a server on the network needs their
    // names resolved, as the README's Hosts section does.
    if (!directoryServer.endsWith(QLatin1String(".ldif")))
        for (const char* dc : {"DC1", "DC2"})
            WriteRegistryString(HostAliasesRegistryKey(), QString::fromLatin1(dc), directoryServer);
    // The content does not matter to the set-up; these files also bring their folders into being.
    for (const char* file : {kTrackingFolder, kIisFolder, kMailboxEdb})
        home.WriteFile(QString::fromLatin1(file), "x");
    // Only EXCH1 answers, in any case of letters. The function is not reset afterwards; each call
    // sets it anew.
    volmira::CDomainExchangeInfoPage::SetPingFunction([](const QString& host, QString& reason) {
        reason.clear();
        return host.compare(QLatin1String("EXCH1"), Qt::CaseInsensitive) == 0;
    });
}

Messages::Messages()
{
    SetMessageSink([this](const MessageRequest& r) {
        texts << r.text;
        styles << r.style;
        // Only a style with the MB_YESNO bits gets `answer`; other messages are confirmed with OK.
        return (r.style & MB_YESNO) ? answer : IDOK;
    });
}

Messages::~Messages()
{
    SetMessageSink(MessageSink());
}

ModalSteps::ModalSteps(std::function<int(CDialog&)> step)
{
    CDialog::SetModalHook(std::move(step));
}

ModalSteps::~ModalSteps()
{
    CDialog::SetModalHook({});
}

void Press(QWidget& dialog, const QString& text)
{
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->text() == text) {
            // Returns after the first match, because the click can close the dialog.
            b->click();
            return;
        }
    ADD_FAILURE() << "no button " << text.toStdString();
}

QStringList FileLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = DecodeUtf16Le(f.readAll()).split(QLatin1Char('\n'));
    // A final line feed leaves an empty piece after the split: "a\nb\n" gives two lines, not
    // three. Empty lines before it stay.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace wiztest
