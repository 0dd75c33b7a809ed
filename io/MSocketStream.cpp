/*
 * Implements IPv4 end-point resolution and a non-blocking TCP byte stream in which every wait goes
 * through poll with a time-out. MNetEntity converts, parses and looks up addresses.
 * MTCPClient::CreateSocket makes the descriptor, and Connect then joins it to the remote end and
 * records the local end. Write and Read then move bytes; each retries on EINTR and waits in
 * WaitFor while the socket would block. fDisconnected is set by CreateSocket, cleared by a
 * successful Connect and set again by a socket error in Write or Read. Time-outs and the read
 * deadline use the steady clock, so changes to the wall clock do not move them.
 */
#include "io/MSocketStream.h"

#include "core/MBuffer.h"
#include "core/MException.h"
#include "core/MStringFormatter.h"
#include "core/MTranslate.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

// Never returns: the message goes out with the socket error code.
[[noreturn]] void ThrowSocket(const char* message)
{
    MThrow(message, MException::kSocket);
}

// The steady clock is monotonic, so a deadline computed from it never jumps when the system time
// is set.
int64_t NowMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Keeps 0 and negative time-outs from reaching WaitFor, which gives up before the first poll when
// no time is left; for example -5 becomes 1.
int32_t AtLeastOne(int32_t milliseconds)
{
    return milliseconds < 1 ? 1 : milliseconds;
}

// Some systems give EAGAIN and EWOULDBLOCK different values, so both are checked.
bool IsWouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

// A zero-terminated UTF-8 text from a system call as text.
MString FromSystemText(const char* text)
{
    // Copies strlen bytes without the terminator, then decodes them as UTF-8.
    MCHARBuffer bytes;
    bytes.CopyFrom(text, int32_t(std::strlen(text)));
    MString result;
    result.AssignFromUTF8(bytes);
    return result;
}

} // namespace

// --- MNetEntity --------------------------------------------------------------

MString MNetEntity::AddressToText(uint32_t address)
{
    // The address is in network order, so memory order is octet order: the byte at the lowest
    // address prints first.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&address);
    return MStringFormatter::Format("{0}.{1}.{2}.{3}", unsigned(bytes[0]), unsigned(bytes[1]), unsigned(bytes[2]),
                                    unsigned(bytes[3]));
}

bool MNetEntity::ParseAddressText(const MString& text, uint32_t& address)
{
    // A text with no bytes gives a null pointer, which is replaced by an empty text that inet_addr
    // cannot parse as an address.
    const MCHARBuffer bytes = text.ToCHARBuffer(true);
    const in_addr_t parsed = inet_addr(bytes.GetBytes() ? bytes.GetBytes() : "");
    if (parsed == INADDR_NONE)
        return false;
    address = parsed;
    return true;
}

void MNetEntity::SetEndPoint(uint32_t address, uint16_t port)
{
    // Marks the end resolved and leaves the name alone; Resolve and Connect supply the name or
    // keep the old one.
    fResolved = 1;
    fAddress = address;
    fPort = port;
}

void MNetEntity::SetAddress(uint32_t address)
{
    // The address counts as resolved even when the reverse look-up below finds no name.
    fResolved = 1;
    fAddress = address;
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_addr.s_addr = address;
    char host[NI_MAXHOST];
    // NI_NAMEREQD makes getnameinfo fail instead of returning the digits, so an address without a
    // name leaves the name empty rather than numeric.
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&socketAddress), sizeof socketAddress, host, sizeof host,
                    nullptr, 0, NI_NAMEREQD) == 0)
        fName = FromSystemText(host);
    else
        fName.Clear();
}

void MNetEntity::ResolveName(const MString& name)
{
    // getaddrinfo rather than gethostbyname: it keeps no process-wide result,
    // so two threads may resolve at once.
    const MCHARBuffer bytes = name.ToUTF8(true);
    // IPv4 stream entries only; AI_CANONNAME asks for the canonical name in the first entry.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    // An empty name is refused before any query. A successful call that returns no entry is
    // treated as a failure, and any list is freed before the throw.
    if (name.IsEmpty() || getaddrinfo(bytes.GetBytes(), nullptr, &hints, &found) != 0 || !found) {
        if (found)
            freeaddrinfo(found);
        MThrowUntranslated(MStringFormatter::Format(MTranslateMessage("Could not resolve network name \"{0}\"."), name),
                           MException::kSocket);
    }
    // With AF_INET hints, ai_addr is a sockaddr_in; only the first entry is used.
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    fAddress = address->sin_addr.s_addr;
    // The canonical name is copied before freeaddrinfo releases the memory it points into; a
    // missing one gives an empty name.
    const MString canonicalName = FromSystemText(found->ai_canonname ? found->ai_canonname : "");
    freeaddrinfo(found);
    fName = canonicalName;
    fResolved = 1;
}

void MNetEntity::Resolve(const MString& text)
{
    uint32_t address = 0;
    if (ParseAddressText(text, address)) {
        // A reverse look-up here would be a name-service query without any
        // time-out of ours, and nothing reads its result.
        SetEndPoint(address, fPort);
        fName = text;
        return;
    }
    ResolveName(text);
}

void MNetEntity::ResolveLocalHost()
{
    char host[256];
    if (gethostname(host, sizeof host) != 0)
        ThrowSocket("Could not resolve host network name.");
    // gethostname need not terminate a name it truncates, so the last byte is forced to zero.
    host[sizeof host - 1] = 0;
    const MString name = FromSystemText(host);
    // The plain host name stays stored if ResolveName throws; on success the canonical name
    // replaces it.
    fName = name;
    ResolveName(name);
}

// --- MSocketStream -----------------------------------------------------------

MSocketStream::~MSocketStream()
{
    Close();
}

void MSocketStream::Close()
{
    // -1 marks "no descriptor". Resetting it makes a second Close, or the destructor after Close,
    // do nothing.
    if (fSocket != -1) {
        ::close(int(fSocket));
        fSocket = -1;
    }
}

void MSocketStream::CheckInitialized() const
{
    if (fSocket == -1)
        ThrowSocket("The network socket stream has not been initialized.");
}

void MSocketStream::SetConnectTimeout(int32_t milliseconds)
{
    fConnectTimeout = AtLeastOne(milliseconds);
}

void MSocketStream::SetSendTimeout(int32_t milliseconds)
{
    fSendTimeout = AtLeastOne(milliseconds);
}

void MSocketStream::SetReceiveTimeout(int32_t milliseconds)
{
    fReceiveTimeout = AtLeastOne(milliseconds);
}

void MSocketStream::SetReadDeadline(int32_t millisecondsFromNow)
{
    // An absolute steady-clock moment; for example 3000 at now = 100000 gives 103000. AtLeastOne
    // keeps it after now.
    fReadDeadline = NowMilliseconds() + AtLeastOne(millisecondsFromNow);
}

bool MSocketStream::WaitFor(int16_t events, int32_t milliseconds) const
{
    // The end is fixed once, so a poll interrupted by EINTR resumes with only the time left. For
    // example, after 2000 of 5000 ms the next poll waits about 3000.
    const int64_t end = NowMilliseconds() + milliseconds;
    for (;;) {
        // Rebuilt on each pass so that revents from an interrupted poll are not carried over.
        pollfd entry{int(fSocket), events, 0};
        const int64_t left = end - NowMilliseconds();
        if (left <= 0)
            return false;
        // left never exceeds the int32 milliseconds, so the cast cannot overflow.
        const int result = poll(&entry, 1, int(left));
        if (result > 0)
            return true; // ready, or an error the next call reports
        if (result == 0)
            return false;
        if (errno != EINTR)
            return true; // let the socket call report the failure
    }
}

int32_t MSocketStream::ReceiveWait() const
{
    if (fReadDeadline == 0)
        return fReceiveTimeout;
    const int64_t left = fReadDeadline - NowMilliseconds();
    // For example, a deadline 1200 ms away with a 5000 ms receive time-out gives 1200. A past
    // deadline gives 0, which Read treats as a time-out without polling.
    return left <= 0 ? 0 : left < fReceiveTimeout ? int32_t(left) : fReceiveTimeout;
}

void MSocketStream::Write(const void* bytes, int32_t count)
{
    // The descriptor is checked before the count, so even a count of 0 throws on an unopened
    // stream.
    if (fSocket == -1)
        ThrowSocket("Could not write to socket stream.");
    if (count <= 0)
        return;
    const auto* data = static_cast<const char*>(bytes);
    int32_t sent = 0;
    while (sent < count) {
        // MSG_NOSIGNAL: a peer that has gone away gives an error, not SIGPIPE.
        const ssize_t result = ::send(int(fSocket), data + sent, size_t(count - sent), MSG_NOSIGNAL);
        if (result > 0) {
            sent += int32_t(result);
            continue;
        }
        if (result < 0 && errno == EINTR)
            continue;
        // The kernel buffer is full. Each stall may wait up to the send time-out, so the limit
        // applies per wait, not to the whole Write.
        if (result < 0 && IsWouldBlock(errno)) {
            if (!WaitFor(POLLOUT, fSendTimeout))
                ThrowSocket("Timed out sending data to the network.");
            continue;
        }
        // An error after some bytes breaks out of the loop, and the check below throws "Not all
        // data have been sent."
        if (result < 0) {
            fDisconnected = 1;
            if (sent == 0)
                ThrowSocket("All data were not sent before target disconnected.");
        }
        // A send returning 0 also ends here, then counts as an incomplete send.
        break;
    }
    if (sent < count)
        ThrowSocket("Not all data have been sent.");
}

int32_t MSocketStream::Read(void* buffer, int32_t count)
{
    CheckInitialized();
    // Reset on every call, so HasTimedOut describes only the latest Read.
    fTimedOut = false;
    if (count <= 0)
        return 0;
    auto* data = static_cast<char*>(buffer);
    int32_t received = 0;
    // Unlike a single recv, this keeps waiting until the whole count is filled.
    while (received < count) {
        const ssize_t result = ::recv(int(fSocket), data + received, size_t(count - received), 0);
        if (result > 0) {
            received += int32_t(result);
            continue;
        }
        // An orderly close returns what was gathered. A result of 0 means closed with nothing,
        // unlike -1 for an error.
        if (result == 0)
            return received; // the peer closed the connection
        if (errno == EINTR)
            continue;
        if (IsWouldBlock(errno)) {
            // A wait of 0 means the deadline has passed; poll is not called.
            const int32_t wait = ReceiveWait();
            if (wait <= 0 || !WaitFor(POLLIN, wait)) {
                fTimedOut = true;
                return received;
            }
            continue;
        }
        // Any other errno is a broken connection; the bytes already received are still returned.
        fDisconnected = 1;
        return received > 0 ? received : -1;
    }
    return received;
}

// --- MTCPClient --------------------------------------------------------------

MTCPClient::~MTCPClient() = default;

void MTCPClient::CreateSocket()
{
    // Closes a previous descriptor so re-creating does not leak it.
    Close();
    protoent entry{};
    protoent* found = nullptr;
    char scratch[1024];
    // The re-entrant form stores the entry's strings in scratch rather than in shared static
    // storage.
    if (getprotobyname_r("tcp", &entry, scratch, sizeof scratch, &found) != 0 || !found)
        ThrowSocket("Could not retrieve TCP protocol info.");
    // Non-blocking throughout: every wait goes through poll with a time-out.
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, found->p_proto);
    if (descriptor == -1)
        ThrowSocket("Could not create TCP socket.");
    fSocket = descriptor;
    // Not yet connected; only a successful Connect clears this.
    fDisconnected = 1;
    // The local end is filled in by Connect from the connected socket; a host
    // name look-up here would make every connection depend on this machine's
    // own name resolving.
}

void MTCPClient::ThrowConnectFailure() const
{
    // The code placeholder is always filled with -1; errno is not reported.
    MThrowUntranslated(
        MStringFormatter::Format(MTranslateMessage("Could not connect to a TCP server (host {0}, port {1}, code {2})."),
                                 MNetEntity::AddressToText(fRemote.GetAddress()), unsigned(fRemote.GetPort()), -1),
        MException::kSocket);
}

void MTCPClient::Connect(uint16_t port)
{
    // 0 keeps the stored port, as set by a previous Connect or SetPort.
    if (port != 0)
        fRemote.SetPort(port);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    // Only the port needs converting; the stored address is already in network order.
    server.sin_port = htons(fRemote.GetPort());
    server.sin_addr.s_addr = fRemote.GetAddress();
    // Requires the descriptor from CreateSocket. A non-blocking connect normally fails with
    // EINPROGRESS; after EINTR the connection also carries on in the background.
    if (::connect(int(fSocket), reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0) {
        if (errno != EINPROGRESS && errno != EINTR)
            ThrowConnectFailure();
        // The socket becomes writable once the attempt ends, whether it succeeded or failed.
        if (!WaitFor(POLLOUT, GetConnectTimeout())) {
            MThrowUntranslated(
                MStringFormatter::Format(MTranslateMessage("Connecting to a TCP server timed out (host {0}, port {1})."),
                                         MNetEntity::AddressToText(fRemote.GetAddress()),
                                         unsigned(fRemote.GetPort())),
                MException::kSocket);
        }
        int error = 0;
        socklen_t length = sizeof error;
        // SO_ERROR holds the outcome of the attempt; any non-zero value, such as a refused
        // connection, is a failure.
        if (getsockopt(int(fSocket), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            ThrowConnectFailure();
    }
    fDisconnected = 0;
    sockaddr_in local{};
    socklen_t length = sizeof local;
    // If getsockname fails, the local end keeps its previous values and nothing is thrown.
    if (getsockname(int(fSocket), reinterpret_cast<sockaddr*>(&local), &length) == 0)
        SetEndPoint(local.sin_addr.s_addr, ntohs(local.sin_port));
}
