#pragma once
// The directory server over LDAP v3 with OpenLDAP's libldap.
//
// Connections: "host", "host:port"; LDAPS when ADS_USE_SSL is asked for or the port is 636 or
// 3269, otherwise the plain port with StartTLS whenever the server offers it. The CA
// certificates are the system's, or the file of the setting "DirectoryCaCertFile".
//
// Binds:
//   - no user: as the running user with SASL GSSAPI (the Kerberos ticket); when there is no
//     ticket or no GSSAPI support, the session stays anonymous and the server decides what
//     may be read;
//   - an account whose name is a DN: a simple bind, only over TLS;
//   - any other account name: SASL DIGEST-MD5 when the server offers it, else a simple bind
//     over TLS.
//   A password never goes out in clear: without TLS a simple bind is refused
//   (ERROR_DS_STRONG_AUTH_REQUIRED) unless the server is a loopback address and the setting
//   "DirectoryClearBindOnLoopback" (default 1) allows it.
//
// Searches always carry the paged-results control, so every row arrives whatever the server's
// size limit; the page size is the caller's, at most the setting "DirectoryPageSize" (default
// 1000, the usual server maximum). Referrals are not chased.
//
// Every wait is bounded: the connection and its TLS handshake by the setting
// "DirectoryConnectTimeout" (default 10 seconds), each answer after it (StartTLS, a bind, a page
// of a search) by "DirectoryTimeout" (default 30 seconds) or a search's own time-out. A server
// that does not answer in time fails the call with HRESULT_DS_TIMEOUT and an extended error
// that names the server.

#include "platform/directory/DirectoryBackend.h"

// Opens and binds a connection; fills the extended error (ADsGetLastError) on failure.
HRESULT OpenLdapBackend(const QString& server, const QString& user, const QString& password, DWORD flags,
                        std::shared_ptr<CDirectoryBackend>* backend);

// The HRESULT that ADSI gives for an LDAP result code (server codes and libldap's own
// negative codes): invalid credentials become ERROR_LOGON_FAILURE (0x8007052E), an
// unreachable server ERROR_DS_SERVER_DOWN (0x8007203A), the rest their ERROR_DS_ codes.
HRESULT LdapResultToHResult(int ldapCode);

// Whether the host (with or without a port) is a loopback address.
bool IsLoopbackHost(const QString& server);

// For tests: whether clear simple binds to a loopback address are allowed (the setting by
// default). Passing -1 returns to the setting.
void SetClearBindOnLoopbackOverride(int allowed);
