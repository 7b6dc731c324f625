/*
 * Turns error codes into text and keeps a last error for each thread. SystemErrorText looks a
 * Windows error code up in a fixed table of English sentences, and Win32ErrorFromErrno turns an
 * errno value into such a code, so the two can be chained: ENOENT becomes 2, which becomes "The
 * system cannot find the file specified." ADsSetLastError and ADsGetLastError store and return a
 * code with its text and provider. That record is thread-local, so it must be read on the thread
 * that set it, and it uses neither the table nor errno.
 */
#include "platform/win/SystemErrors.h"

#include <cerrno>

namespace {

// One row of the table: the code to match and its sentence without a line end, which
// SystemErrorText adds. The text is read as Latin-1, so characters outside that set cannot be
// written here.
struct ErrorText { DWORD code; const char* text; };

// The texts of the system error codes that the program's own operations can meet.
const ErrorText kTexts[] = {
    {0, "The operation completed successfully."},
    {1, "Incorrect function."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {4, "The system cannot open the file."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough storage is available to process this command."},
    {13, "The data is invalid."},
    {14, "Not enough storage is available to complete this operation."},
    {15, "The system cannot find the drive specified."},
    {19, "The media is write protected."},
    {21, "The device is not ready."},
    {29, "The system cannot write to the specified device."},
    {30, "The system cannot read from the specified device."},
    {32, "The process cannot access the file because it is being used by another process."},
    {33, "The process cannot access the file because another process has locked a portion of the file."},
    {38, "Reached the end of the file."},
    {39, "The disk is full."},
    {50, "The request is not supported."},
    {51, "Windows cannot find the network path. Verify that the network path is correct and the destination computer is not busy or turned off. If Windows still cannot find the network path, contact your network administrator."},
    {52, "You were not connected because a duplicate name exists on the network."},
    {53, "The network path was not found."},
    {54, "The network is busy."},
    {58, "The specified server cannot perform the requested operation."},
    {59, "An unexpected network error occurred."},
    {64, "The specified network name is no longer available."},
    {65, "Network access is denied."},
    {67, "The network name cannot be found."},
    {80, "The file exists."},
    {82, "The directory or file cannot be created."},
    {86, "The specified network password is not correct."},
    {87, "The parameter is incorrect."},
    {110, "The system cannot open the device or file specified."},
    {112, "There is not enough space on the disk."},
    {121, "The semaphore timeout period has expired."},
    {122, "The data area passed to a system call is too small."},
    {123, "The filename, directory name, or volume label syntax is incorrect."},
    {145, "The directory is not empty."},
    {161, "The specified path is invalid."},
    {183, "Cannot create a file when that file already exists."},
    {206, "The filename or extension is too long."},
    {258, "The wait operation timed out."},
    {267, "The directory name is invalid."},
    {1008, "An attempt was made to reference a token that does not exist."},
    {1056, "An instance of the service is already running."},
    {1062, "The service has not been started."},
    {1203, "The network path was either typed incorrectly, does not exist, or the network provider is not currently available. Please try retyping the path or contact your network administrator."},
    {1219, "Multiple connections to a server or shared resource by the same user, using more than one user name, are not allowed. Disconnect all previous connections to the server or shared resource and try again."},
    {1222, "The network is not present or not started."},
    {1231, "The network location cannot be reached. For information about network troubleshooting, see Windows Help."},
    {1311, "There are currently no logon servers available to service the logon request."},
    {1317, "The specified account does not exist."},
    {1326, "The user name or password is incorrect."},
    {1327, "Account restrictions are preventing this user from signing in."},
    {1330, "The password for this account has expired."},
    {1331, "This user can't sign in because this account is currently disabled."},
    {1355, "The specified domain either does not exist or could not be contacted."},
    {1385, "Logon failure: the user has not been granted the requested logon type at this computer."},
    {1396, "The target account name is incorrect."},
    {1460, "This operation returned because the timeout period expired."},
    {1722, "The RPC server is unavailable."},
    {1726, "The remote procedure call failed."},
    {1753, "There are no more endpoints available from the endpoint mapper."},
    {1909, "The referenced account is currently locked out and may not be logged on to."},
    {2250, "This network connection does not exist."},
    {8202, "The specified directory service attribute or value does not exist."},
    {8203, "The attribute syntax specified to the directory service is invalid."},
    {8204, "The attribute type specified to the directory service is not defined."},
    {8205, "The specified directory service attribute or value already exists."},
    {8206, "The directory service is busy."},
    {8207, "The directory service is unavailable."},
    {8212, "The requested operation did not satisfy one or more constraints associated with the class of the object."},
    {8213, "The directory service can perform the requested operation only on a leaf object."},
    {8214, "The directory service cannot perform the requested operation on the RDN attribute of an object."},
    {8215, "The directory service detected an attempt to modify the object class of an object."},
    {8224, "An operations error occurred."},
    {8225, "A protocol error occurred."},
    {8226, "The time limit for this request was exceeded."},
    {8227, "The size limit for this request was exceeded."},
    {8228, "The administrative limit for this request was exceeded."},
    {8229, "The compare response was false."},
    {8230, "The compare response was true."},
    {8231, "The requested authentication method is not supported by the server."},
    {8232, "A more secure authentication method is required for this server."},
    {8233, "Inappropriate authentication."},
    {8234, "The authentication mechanism is unknown."},
    {8235, "A referral was returned from the server."},
    {8236, "The server does not support the requested critical extension."},
    {8237, "This request requires a secure connection."},
    {8238, "Inappropriate matching."},
    {8239, "A constraint violation occurred."},
    {8240, "There is no such object on the server."},
    {8241, "There is an alias problem."},
    {8242, "An invalid dn syntax has been specified."},
    {8243, "The object is a leaf object."},
    {8244, "There is an alias dereferencing problem."},
    {8245, "The server is unwilling to process the request."},
    {8246, "A loop has been detected."},
    {8247, "There is a naming violation."},
    {8248, "The result set is too large."},
    {8249, "The operation affects multiple DSAs."},
    {8250, "The server is not operational."},
    {8251, "A local error has occurred."},
    {8252, "An encoding error has occurred."},
    {8253, "A decoding error has occurred."},
    {8254, "The search filter cannot be recognized."},
    {8255, "One or more parameters are illegal."},
    {8256, "The specified method is not supported."},
    {8257, "No results were returned."},
    {8258, "The specified control is not supported by the server."},
    {8259, "A referral loop was detected by the client."},
    {8260, "The preset referral limit was exceeded."},
    {10060, "A connection attempt failed because the connected party did not properly respond after a period of time, or established connection failed because connected host has failed to respond."},
    {10061, "No connection could be made because the target machine actively refused it."},
    {10065, "A socket operation was attempted to an unreachable host."},
    {11001, "No such host is known."},
};

// The record of the thread's last error. Each thread starts with 0 and two empty strings, and a
// value set on one thread is never seen on another.
thread_local DWORD t_adsError = 0;
thread_local QString t_adsText;
thread_local QString t_adsProvider;

} // namespace

// Searches the table from the top, one row at a time. The order of the rows therefore does not
// matter, and of two rows with the same code only the first would be found.
QString SystemErrorText(DWORD code)
{
    // The line end follows the form of Windows' own message texts: code 5 gives "Access is
    // denied." and then CR LF. A caller that puts the text inside a sentence has to trim it.
    for (const ErrorText& e : kTexts)
        if (e.code == code)
            return QString::fromLatin1(e.text) + QStringLiteral("\r\n");
    // A code without a row gives a null string with no line end, so a caller can tell it from
    // every code in the table, 0 included.
    return QString();
}

// Works on the value passed in and does not read errno itself, so a caller must save errno before
// another call changes it. Several errno values share one code, so the original value cannot be
// recovered from the result.
DWORD Win32ErrorFromErrno(int err)
{
    switch (err) {
    case 0: return 0;
    // ENOENT is also what the system reports when a folder on the way is missing, so 2 does not
    // prove that the folder exists; StatServerPath looks at the parent folder to tell the two
    // apart.
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    // Both refusals become 5 here, while ShareError in SmbShare.cpp keeps EPERM apart as a refused
    // logon.
    case EACCES:
    case EPERM: return 5;
    case EROFS: return 19;
    case EBADF: return 6;
    case ENOMEM: return 8;
    case EBUSY: return 32;
    // A full disk, an exhausted quota and a file beyond the size limit all read as "There is not
    // enough space on the disk."
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return 112;
    // Running out of descriptors, in the process (EMFILE) or the whole system (ENFILE), is told as
    // a file that cannot be opened.
    case EMFILE:
    case ENFILE: return 4;
    case ETXTBSY: return 32;
    case EEXIST: return 80;
    case EINVAL: return 87;
    case ENAMETOOLONG: return 206;
    case ENOTEMPTY: return 145;
    case EISDIR: return 267;
    // This is the socket timeout code; ShareError gives 121 for the same errno on a share.
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case EHOSTUNREACH:
    case ENETUNREACH: return 10065;
    case EIO: return 30;
    default: return 31; // a device attached to the system is not functioning
    }
}

// Replaces all three values together, so no text or provider of an earlier error stays beside a
// new code. Passing 0 and empty strings clears the record.
void ADsSetLastError(DWORD error, const QString& errorText, const QString& provider)
{
    t_adsError = error;
    t_adsText = errorText;
    t_adsProvider = provider;
}

// Copies the record out without clearing it, so a second call gives the same answer and an old
// error remains until the next ADsSetLastError on this thread. The result is S_OK even when an
// error is recorded.
HRESULT ADsGetLastError(DWORD* error, QString* errorText, QString* provider)
{
    // Each output may be null when the caller does not want it.
    if (error)
        *error = t_adsError;
    if (errorText)
        *errorText = t_adsText;
    if (provider)
        *provider = t_adsProvider;
    return S_OK;
}
