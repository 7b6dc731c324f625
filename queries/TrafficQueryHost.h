#pragma once
// What the traffic queries ask of the program around them while they run on a query worker:
// the current server, the report header and selected item of the node being shown, and the
// repair of a lost connection. The frame's implementation carries each call to the GUI
// thread and waits for it.

#include <QString>

class ITrafficQueryHost
{
public:
    virtual ~ITrafficQueryHost() = default;

    // The current Exchange server.
    virtual QString CurrentServer() = 0;
    // The filter's selected item (printed and exported with the report).
    virtual void SetSelectedItem(const QString& text) = 0;
    // The header of the report about to be shown (type: leaf tag or OWA node kind; tab 50 or 52).
    virtual void SetReportHeader(int type, int tabTag) = 0;
    // The frame's connection with its stored settings; false when it cannot be made.
    virtual bool EnsureConnection() = 0;
    // Reads the current server's settings file again and stores its connection settings;
    // false when the file cannot be read.
    virtual bool ReloadConnectionSettings() = 0;
};
