#pragma once
// The window that shows the files shipped beside the program: the help (an HTML file) and the
// licence agreement (plain text), in the program's HTML view. Links inside the help move
// within it; nothing is fetched from elsewhere.

#include "platform/ui/Dialog.h"

class CHtmlView;

class CHelpViewer : public CDialog
{
public:
    explicit CHelpViewer(QWidget* parent = nullptr);
    // Shows the file (".txt" as plain text, anything else as HTML); false when it cannot be read.
    bool Open(const QString& path);
    CHtmlView* View() const { return m_pView; }

private:
    CHtmlView* m_pView;
};

// A file shipped with the program: in the program folder, else beside the executable; empty
// when neither holds it.
QString FindShippedFile(const QString& name);

// The help file's name: "Tolvane Tessarin.html".
QString HelpFileName();
// The licence agreement's name: "license.txt".
QString LicenseFileName();
