#pragma once
// The messages of a server's mailbox users, read by one statement for all of them, for the
// reports that list each user's own messages: a sent message is its sender's, a received one
// its recipient's. The statement reads the table in the order its rows lie (an index's order
// with a look-up of every row costs several times as much); the report's order is made here.

#include "reports/usage/TrafficSteps.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>

#include <cstddef>
#include <vector>

class CMorvikODBCRecordSet;

// The digits of a date-time in the stored form as one number, which orders such texts as
// their texts order; false for any other text.
bool DateDigits(QByteArrayView text, quint64& digits);

// The places of users in a list of their EXCHANGE_USER_IDs (the first, when one is listed
// twice); an id that is no number is no user (the per-user statements took it as 0).
QHash<qint64, int> PlacesOfUsers(const QStringList& userIds);
// The addresses of the server that belong to a user of the list: address id -> the user's
// place, from the places of the users' EXCHANGE_USER_IDs; false when the read failed.
bool ReadAddressOwners(CMorvikODBCRecordSet& db, int exchangeId, const QHash<qint64, int>& placeOfUser,
                       QHash<qint64, int>& ownerOfAddress);

class UserMessages
{
public:
    // The users of the report (their EXCHANGE_USER_IDs in list order) and which of them the
    // report is for.
    UserMessages(const QStringList& userIds, const std::vector<bool>& selected);

    // What a report reads of each message after its origination time: the select-list items
    // (T-SQL over the tracking table, its texts the program's own), and a condition of its
    // own (" AND ..." with its values bound).
    struct Columns
    {
        QString items;
        int count = 0;
        QString condition;
        SqlParams conditionParams;
        // The last item takes few values among many messages (an address): each value is
        // kept once.
        bool lastRepeats = false;
    };
    // Reads the period's messages of the server that belong to selected users; false with the
    // record set's last error when a statement failed.
    bool Read(CMorvikODBCRecordSet& db, IReportHost& host, int exchangeId, const TrafficPeriod& period,
              const Columns& columns, QString& error);

    // The messages of a user's side lie at the places [first, last), oldest first; of the
    // same time, as the user's addresses come in the order of their ids, then as stored.
    void Of(int user, bool sent, std::size_t& first, std::size_t& last) const;
    // A text of the message at a place as stored (UTF-8): 0 the origination time, then the
    // columns' items; valid as long as the messages.
    QByteArrayView Text(std::size_t i, int field) const;

private:
    struct Entry
    {
        quint64 when; // the digits of the date in the stored form, 0 for a date in another
        qsizetype at; // the texts in m_texts
        int key; // user place * 2, + 1 for a received message
        int address; // the user's own address
        int read; // the place in the order read
        int repeated; // the last item's place in m_repeated, or -1
    };
    bool Before(const Entry& x, const Entry& y) const;
    std::size_t Place(int key) const;

    QHash<qint64, int> m_place; // EXCHANGE_USER_ID -> place in the list
    std::vector<bool> m_selected;
    int m_fields = 0; // the texts of a message kept in m_texts
    QList<QByteArray> m_repeated;
    QHash<QByteArray, int> m_repeatedPlace;
    std::vector<Entry> m_entries;
    std::vector<int> m_lengths; // m_fields per entry, in the order read
    QByteArray m_texts;
};
