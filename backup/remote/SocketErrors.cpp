// WinSock codes and texts.
#include "backup/remote/SocketErrors.h"

#include <algorithm>
#include <iterator>

namespace backup::remote {

namespace {

// Turns socket failures into the numbers and English texts that the packet client reports. A
// switch maps a Qt socket error to a WinSock number, and a search of a constant table maps a
// number to its text. The two steps share nothing but that number, so the client can also ask for
// the text of a code it raises itself, without a Qt error behind it. No state is kept, and the
// calls can come in any order.
struct CodeText
{
    int code;
    const char *text;
};

// The search goes from the top and stops at the first match, so the order of rows is free but a
// code should appear once. The texts are read as Latin-1.
constexpr CodeText kTexts[] = {
    {10004, "Interrupted system call"},
    {10009, "Bad file number"},
    {10013, "Permission denied"},
    {10014, "Bad address"},
    {10022, "Invalid argument"},
    {10024, "Too many open files"},
    {10035, "Operation would block"},
    {10036, "Operation now in progress"},
    {10037, "Operation already in progress"},
    {10038, "Socket operation on non-socket"},
    {10039, "Destination address required"},
    {10040, "Message too long"},
    {10041, "Protocol wrong type for socket"},
    {10042, "Protocol not available"},
    {10043, "Protocol not supported"},
    {10044, "Socket type not supported"},
    {10045, "Operation not supported on socket"},
    {10046, "Protocol family not supported"},
    {10047, "Address family not supported by protocol family"},
    {10048, "Address already in use"},
    {10049, "Can't assign requested address"},
    {10050, "Network is down"},
    {10051, "Network is unreachable"},
    {10052, "Network dropped connection on reset"},
    {10053, "Software caused connection abort"},
    {10054, "Connection reset by peer"},
    {10055, "No buffer space available"},
    {10056, "Socket is already connected"},
    {10057, "Socket is not connected"},
    {10058, "Can't send after socket shutdown"},
    {10059, "Too many references: can't splice"},
    {10060, "Connection timed out"},
    {10061, "Connection refused"},
    {10062, "Too many levels of symbolic links"},
    {10063, "File name too long"},
    {10064, "Host is down"},
    {10065, "No route to host"},
    {10066, "Directory not empty"},
    {10067, "Too many processes"},
    {10068, "Too many users"},
    {10069, "Disk quota exceeded"},
    {10070, "Stale NFS file handle"},
    {10071, "Too many levels of remote in path"},
    {10091, "Network sub-system is unusable"},
    {10092, "WinSock DLL cannot support this application"},
    {10093, "WinSock not initialized"},
    {11001, "Host not found"},
    {11002, "Non-authoritative host not found"},
    {11003, "Non-recoverable error"},
    {11004, "No Data"},
};

} // namespace

QString socketErrorText(int code)
{
    // For a code without a row the search ends at std::end, which must not be dereferenced; the
    // fallback text is taken instead. That happens for 20001 and for -1.
    const auto *found = std::find_if(std::begin(kTexts), std::end(kTexts),
                                     [code](const CodeText &entry) { return entry.code == code; });
    return QString::fromLatin1(found == std::end(kTexts) ? "Unkown error was encountered!" : found->text);
}

// Several Qt errors have no exact WinSock twin, so the nearest row is used: ConnectionRefusedError
// gives 10061, which reads "Connection refused".
int socketErrorCode(QAbstractSocket::SocketError error)
{
    switch (error) {
    // Zero is a signal to the caller and has no row in the table: socketFailed() stops on it and
    // leaves the rest to the `disconnected` signal.
    case QAbstractSocket::RemoteHostClosedError: return 0;
    case QAbstractSocket::ConnectionRefusedError: return 10061;
    case QAbstractSocket::HostNotFoundError: return 11001;
    case QAbstractSocket::SocketAccessError: return 10013;
    case QAbstractSocket::SocketResourceError: return 10055;
    case QAbstractSocket::SocketTimeoutError: return 10060;
    case QAbstractSocket::DatagramTooLargeError: return 10040;
    case QAbstractSocket::NetworkError: return 10050;
    case QAbstractSocket::AddressInUseError: return 10048;
    case QAbstractSocket::SocketAddressNotAvailableError: return 10049;
    case QAbstractSocket::UnsupportedSocketOperationError: return 10045;
    case QAbstractSocket::UnfinishedSocketOperationError: return 10037;
    case QAbstractSocket::OperationError: return 10022;
    // The one result that TPacketTCPClient::SocketError() does not answer by closing the
    // connection.
    case QAbstractSocket::TemporaryError: return kWouldBlock;
    default: return -1; // proxies, TLS and the unknown: "Unkown error was encountered!"
    }
}

} // namespace backup::remote
