#pragma once
// Names of the Windows network that this computer's resolver may not know: the short names of
// domain controllers and Exchange servers, which a Windows network resolves by NetBIOS. The
// key "Hosts" below the program's key maps such a name to what reaches it: a host name, an
// address with an optional port, or for the directory the path of an LDIF export. Names are
// matched without regard to case; a name without an entry stands for itself.

#include <QString>

QString HostAliasesRegistryKey(); // "Software\Tolvane Tessarin\Hosts"

QString ResolveHostAlias(const QString& name);

// The host that the name's entry gives, without a port (one written for the directory is not
// another service's) and without the brackets of an IPv6 address; the name itself without an
// entry. What a server other than the directory is reached at.
QString ResolveHostAliasHost(const QString& name);
