#pragma once
// The network transport: an IPv4 TCP client presented as a byte stream.
// MNetEntity describes one end of a connection, MSocketStream is a stream
// over a socket descriptor, MTCPClient adds the remote end and the connect
// step. The HTTP stream builds on MTCPClient.
//
// No call waits without limit: connecting, sending and receiving each have a
// time-out (milliseconds, settable per stream), so a silent or stalled peer
// cannot hang the calling thread. A stream belongs to the one thread that
// opened it; there is no locking.

#include "core/MString.h"
#include "io/MStream.h"

#include <cstdint>

// One end point: host name, IPv4 address (network byte order) and port (host
// byte order).
class MNetEntity {
public:
    MNetEntity() = default;

    // The network-order address as dotted decimal, first byte first.
    static MString AddressToText(uint32_t address);
    // inet_addr on the text's 8-bit form: true with the address for a dotted
    // address, false otherwise (255.255.255.255 included, which is
    // inet_addr's error value).
    static bool ParseAddressText(const MString& text, uint32_t& address);

    // Sets the address; the name becomes the host name a reverse look-up
    // finds, or empty. Never fails.
    void SetAddress(uint32_t address);
    // Forward look-up of the name (IPv4): the first address and the canonical
    // name. Throws "Could not resolve network name \"{0}\"." (code 512).
    void ResolveName(const MString& name);
    // A dotted address is taken as it is (its text becomes the name, no
    // reverse look-up); any other text is looked up with ResolveName.
    void Resolve(const MString& text);
    // ResolveName on this machine's host name. Throws "Could not resolve host
    // network name." when there is none.
    void ResolveLocalHost();

    bool IsResolved() const { return fResolved != 0; }
    const MString& GetName() const { return fName; }
    uint32_t GetAddress() const { return fAddress; }
    uint16_t GetPort() const { return fPort; }
    void SetPort(uint16_t port) { fPort = port; }

protected:
    // Address and port as the system reports them, without any look-up.
    void SetEndPoint(uint32_t address, uint16_t port);

private:
    uint32_t fResolved = 0;
    MString fName;
    uint32_t fAddress = 0;
    uint16_t fPort = 0;
};

// A stream over a connected socket; the MNetEntity part is the local end.
// Only Write and Read are its own; the other stream services keep the
// defaults (a forward Seek reads, the rest are missing services).
class MSocketStream : public MStream, public MNetEntity {
public:
    static constexpr int32_t kDefaultConnectTimeout = 10000;
    static constexpr int32_t kDefaultSendTimeout = 10000;
    static constexpr int32_t kDefaultReceiveTimeout = 5000;

    MSocketStream() = default;
    // Closes the socket: the destructor is where a connection normally ends.
    ~MSocketStream() override;
    MSocketStream(const MSocketStream&) = delete;
    MSocketStream& operator=(const MSocketStream&) = delete;

    // Closes the descriptor when there is one.
    void Close();
    // Throws "The network socket stream has not been initialized." (code 512)
    // when there is no descriptor.
    void CheckInitialized() const;

    // Delivers every byte or throws (code 512): "Could not write to socket
    // stream." without a descriptor (also for a count of 0), "All data were
    // not sent before target disconnected." when the connection fails before
    // the first byte, "Not all data have been sent." when it fails later, and
    // "Timed out sending data to the network." when the peer takes nothing
    // for the send time-out.
    void Write(const void* bytes, int32_t count) override;
    // Waits until count bytes have arrived. Fewer come back when the peer
    // closed the connection, when nothing arrived for the receive time-out or
    // the read deadline passed (HasTimedOut() then tells), or after a socket
    // error (IsDisconnected() then tells); -1 for an error before any byte.
    int32_t Read(void* buffer, int32_t count) override;

    // Time-outs in milliseconds; values below 1 count as 1.
    void SetConnectTimeout(int32_t milliseconds);
    void SetSendTimeout(int32_t milliseconds);
    // The longest silence a Read waits through.
    void SetReceiveTimeout(int32_t milliseconds);
    int32_t GetConnectTimeout() const { return fConnectTimeout; }
    int32_t GetSendTimeout() const { return fSendTimeout; }
    int32_t GetReceiveTimeout() const { return fReceiveTimeout; }
    // A moment, milliseconds from now, after which Read waits no longer even
    // while data trickles in (a whole reply head); ClearReadDeadline lifts it.
    void SetReadDeadline(int32_t millisecondsFromNow);
    void ClearReadDeadline() { fReadDeadline = 0; }

    // Whether the last Read stopped at the receive time-out or the deadline.
    bool HasTimedOut() const { return fTimedOut; }
    // False after a successful connect, true again after a socket error.
    bool IsDisconnected() const { return fDisconnected != 0; }
    int64_t GetSocket() const { return fSocket; }

protected:
    // Waits until the descriptor is ready for events (POLLIN or POLLOUT) or
    // reports an error; false when the time-out passed first.
    bool WaitFor(int16_t events, int32_t milliseconds) const;

    int64_t fSocket = -1;
    uint32_t fDisconnected = 1;

private:
    // How long a Read may wait now: the receive time-out, shortened to what
    // is left before the deadline.
    int32_t ReceiveWait() const;

    int32_t fConnectTimeout = kDefaultConnectTimeout;
    int32_t fSendTimeout = kDefaultSendTimeout;
    int32_t fReceiveTimeout = kDefaultReceiveTimeout;
    int64_t fReadDeadline = 0; // steady-clock milliseconds; 0 when none
    bool fTimedOut = false;
};

// A TCP client: the socket stream with the server end and the connect step.
class MTCPClient : public MSocketStream {
public:
    MTCPClient() = default;
    ~MTCPClient() override;

    // A new non-blocking TCP socket in place of any open one. Throws "Could
    // not retrieve TCP protocol info." or "Could not create TCP socket."
    // (code 512).
    void CreateSocket();
    // Connects to the remote address at the port (0: the port stored by the
    // previous Connect). Throws "Could not connect to a TCP server (host {0},
    // port {1}, code {2})." when the connection is refused or fails, and
    // "Connecting to a TCP server timed out (host {0}, port {1})." when it is
    // not made within the connect time-out (code 512). On success the local
    // end holds the local address and port.
    void Connect(uint16_t port);

    MNetEntity& GetRemote() { return fRemote; }
    const MNetEntity& GetRemote() const { return fRemote; }

private:
    [[noreturn]] void ThrowConnectFailure() const;

    MNetEntity fRemote;
};
