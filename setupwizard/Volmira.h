#pragma once
// The interface of Volmira, the set-up wizard library. Tessarin constructs a CVolmira on its
// own stack, sets the server and the flags, runs one of the three wizards and reads the
// chosen server back. The members, in this order and with these types, are part of the
// interface between the two deliverables.

#include <QString>

#if defined(VOLMIRA_BUILD)
#define VOLMIRA_API __attribute__((visibility("default")))
#else
#define VOLMIRA_API
#endif

class VOLMIRA_API CVolmira
{
public:
    CVolmira();
    ~CVolmira();

    void SetFromAdd();
    void ShowSQLServerConfig();
    // The server whose settings file the wizard loads first; "abc" (any case) or an empty
    // name lets the user choose the server in the wizard.
    void SetExchangeSrvr(const QString& server);
    void SetExchangeSrvr(const wchar_t* server);
    QString GetExchangeSrvr();

    // Each shows its wizard modally; true only when the user pressed Finish.
    bool Scan();
    bool AddExchangeServer();
    bool ConfigureSQLServer();

    int m_bFromAdd;
    int m_bShowSQLServerConfig;
    QString m_strExchangeServer;
    int m_bSetAsDefault;
};
