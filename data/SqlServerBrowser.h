#pragma once
// The SQL Server Browser of the network: every SQL Server computer answers a one-byte request
// on UDP port 1434 with the list of its instances (the SQL Server Resolution Protocol). The
// wizards ask the local segment by broadcast, wait a short time, and list what answered
// beside the configured servers.

#include <QByteArray>
#include <QString>
#include <QStringList>

struct SqlBrowserTarget
{
    QString address; // a broadcast address, or one computer
    quint16 port = 1434;
    int timeoutMs = 1000; // 0: do not ask
};

// The settings "SqlBrowserAddress" (default 255.255.255.255, the local segment),
// "SqlBrowserPort" (1434) and "SqlBrowserTimeout" (milliseconds, 1000; 0 turns discovery off)
// below the program's settings key.
SqlBrowserTarget ConfiguredSqlBrowserTarget();

// Sends the request and collects the instances of every answer that arrives within the
// time-out, as the names a connection takes ("HOST" for a default instance, "HOST\NAME").
QStringList DiscoverSqlServerInstances(const SqlBrowserTarget& target);

// The instance names in one answer datagram (type 5, 16-bit length, then
// "ServerName;H;InstanceName;I;...;;" records); empty for anything else.
QStringList ParseSqlBrowserAnswer(const QByteArray& datagram);
