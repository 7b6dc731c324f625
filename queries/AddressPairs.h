#pragma once
// The traffic of a period between every pair of addresses of a server, read in one grouped
// pass over the tracking table, and what the interaction trees take from it: the users, and
// the partners of a user's addresses on one side with the number of records or their bytes.
//
// The partners come in the order in which the database ranks one user's grouped partners:
// largest value first, equal values by the partner's text as the database sorts it (its
// collation, read once with the addresses), so that a tree built from these pairs shows what
// one statement per user would have shown.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class CErrorInfo;
class CMorvikODBCRecordSet;
struct FilterPeriod;

class AddressPairs
{
public:
    // What a partner's value is: the number of records, or the sum of their bytes.
    enum class Value
    {
        Count,
        Bytes,
    };

    // Reads the sent (1027) and received (1028) records of the period, grouped by event,
    // sender and recipient, and the texts of the addresses. False with the record set's last
    // error when a statement fails.
    bool Read(CErrorInfo& error, CMorvikODBCRecordSet& db, int exchangeId, const FilterPeriod& period, Value value);

    // The senders of the sent records (sent) or the recipients of the received records, each
    // address once, in the database's order of their texts; empty texts and "*****" left out.
    QStringList Users(bool sent) const;

    // The partners of the addresses on one side: the recipients of what they sent (sent) or
    // the senders of what they received, each partner once with its value summed over the
    // addresses. A sum over records without a size counts 0 and ranks below every other.
    void Partners(const QList<qint64>& ids, bool sent, QStringList& partners, QList<qint64>& values) const;

private:
    struct Group
    {
        qint64 own;     // the sender of a sent record, the recipient of a received one
        qint64 partner; // the other side
        qint64 value;
        bool hasValue;
    };
    struct Address
    {
        QString text;
        int rank; // place in the database's order of the texts
    };
    const Address& AddressOf(qint64 id) const;

    QHash<qint64, Address> m_addresses;
    std::vector<Group> m_groups[2]; // sent, received; each by own id
};

// Joins a user's received side into the sent side. Each received partner, in order, adds its
// value to the first partner of the sent side (those merged in before it included) that it
// matches: the same text, the sent partner's text is the received one's key, or the received
// partner's text is the sent one's key. A partner without a match is appended, as its key
// (appendKey) or as it is. A cancel ends the joining.
void MergeSides(QStringList& partners, QList<qint64>& values, const QStringList& received,
                const QList<qint64>& receivedValues, const std::function<QString(const QString&)>& key, bool appendKey);
