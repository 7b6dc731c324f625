/*
 * Maps a row kind to the columns that a bulk fetch binds and to the buffer width of each.
 * ColumnsOfKind picks the columns, and the BulkColumnBytes overrides reduce them to widths for the
 * kind held in m_nKind. Position is what ties a width to a column of the select list, so a kind's
 * column order must match its statement.
 */
#include "data/BulkRecordSets.h"

namespace {

// Widths are bytes with the terminator included: 256 holds 127 UTF-16 units of text, 2000 holds
// 999. Dates and numbers are fetched as text too, in 100 bytes, which is 49 units.
const BulkColumn kSender{"[SCAN_LOG_SENDER_ADD_ID]", 256};
const BulkColumn kRecipient{"[SCAN_LOG_RECIP_ADD_ID]", 256};
const BulkColumn kSubject{"[SCAN_LOG_SUBJECT]", 2000};
const BulkColumn kEntryDate{"[SCAN_LOG_ENTRY_DATE]", 100};
const BulkColumn kTotalBytes{"[SCAN_LOG_TOTAL_BYTES]", 100};
const BulkColumn kTotalCount{"[SCAN_LOG_TOTAL_COUNT]", 100};
const BulkColumn kMessageId{"[SCAN_LOG_MSG_ID]", 256};

const BulkColumn kAccessTime{"[OWA_ACCESS_DATE_TIME]", 100};
const BulkColumn kClientIp{"[OWA_CLIENT_IP_ID]", 100};
const BulkColumn kBytesRequested{"[OWA_BYTE_REQUESTED]", 100};
const BulkColumn kBytesSent{"[OWA_BYTE_SENT]", 100};
const BulkColumn kMethod{"[OWA_METHOD]", 510};
const BulkColumn kServerIp{"[OWA_SERVER_IP_ID]", 100};
const BulkColumn kUserName{"[OWA_USER_NAME_ID]", 256};
const BulkColumn kResource{"[OWA_ACCESS_URl_STEAM_ID]", 2000};

// Keeps the order of the columns; kind 16 of the mail rows gives 256, 256, 2000, 100, 100, 256.
QVector<int> Bytes(const QVector<BulkColumn>& columns)
{
    QVector<int> out;
    for (const BulkColumn& c : columns)
        out.append(c.bytes);
    return out;
}

} // namespace

CEMailFlowRecords::~CEMailFlowRecords() = default;

QVector<BulkColumn> CEMailFlowRecords::ColumnsOfKind(int kind)
{
    switch (kind) {
    case 1: case 2: case 3: case 4: case 9: case 10: case 12: case 13: case 14: case 15: case 17: case 18: case 19:
        return {kSender, kRecipient, kSubject, kEntryDate, kTotalBytes};
    case 16:
        return {kSender, kRecipient, kSubject, kEntryDate, kTotalBytes, kMessageId};
    case 74:
        return {kEntryDate, kSubject};
    case 76: case 77:
        return {kEntryDate, kSubject, kTotalBytes, kSender};
    case 81:
        return {kEntryDate, kSubject, kTotalBytes};
    case 111: case 112: case 114: case 115: case 116: case 117:
        return {kSender, kTotalCount};
    case 113:
        return {kSubject, kTotalCount};
    case 118: case 119:
        return {kEntryDate, kTotalCount};
    case 120: case 121:
        return {kSender, kTotalBytes};
    default:
        return {};
    }
}

// m_nKind must be set before this is called; its initial -1 gives no widths at all.
QVector<int> CEMailFlowRecords::BulkColumnBytes() const
{
    return Bytes(ColumnsOfKind(m_nKind));
}

CCustomOWARecords::~CCustomOWARecords() = default;

QVector<BulkColumn> CCustomOWARecords::ColumnsOfKind(int kind, bool userNameFallback)
{
    // Kinds 1 to 3 bind seven columns each but differ in which address or user name stands second
    // and sixth, so they cannot share a case.
    switch (kind) {
    case 1:
        return {kAccessTime, kClientIp, kBytesRequested, kBytesSent, kMethod, kServerIp, kResource};
    case 2:
        return {kAccessTime, kUserName, kBytesRequested, kBytesSent, kMethod, kServerIp, kResource};
    case 3:
        return {kAccessTime, kClientIp, kBytesRequested, kBytesSent, kMethod, kUserName, kResource};
    case 4: case 6: case 7: case 8: case 9:
        return {kAccessTime, kClientIp, kBytesRequested, kBytesSent, kMethod, kServerIp, kUserName, kResource};
    case 26:
        return {kResource, kMethod, kAccessTime};
    default:
        return {userNameFallback ? kUserName : kClientIp};
    }
}

// Must list the same kinds as the cases of ColumnsOfKind. Kind 5 is in neither and falls to the
// single default column.
bool CCustomOWARecords::CopiesKind(int kind)
{
    return (kind >= 1 && kind <= 4) || (kind >= 6 && kind <= 9) || kind == 26;
}

QVector<int> CCustomOWARecords::BulkColumnBytes() const
{
    return Bytes(ColumnsOfKind(m_nKind, m_bUserNameFallback != 0));
}
