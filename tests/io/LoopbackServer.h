#pragma once
// A TCP server for the network tests. It listens on 127.0.0.1 only, at a
// port the system picks, and serves a fixed script of connections on its own
// thread. Every wait is bounded, so a test that goes wrong fails instead of
// hanging.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace loopback {

constexpr int kWaitMilliseconds = 3000;

// The loopback address, in network byte order.
inline sockaddr_in LoopbackAddress(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

inline bool WaitReadable(int descriptor, int milliseconds)
{
    pollfd entry{descriptor, POLLIN, 0};
    return poll(&entry, 1, milliseconds) > 0;
}

// Appends what arrives until the client closes or stays silent for the
// bounded wait.
inline void ReceiveUntilClosed(int descriptor, std::string& received)
{
    char buffer[4096];
    while (WaitReadable(descriptor, kWaitMilliseconds)) {
        const ssize_t n = recv(descriptor, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        received.append(buffer, size_t(n));
    }
}

// The length of a complete HTTP request at the start of the text (head and
// Content-Length body), or 0 while it is incomplete.
inline size_t CompleteRequestLength(const std::string& text)
{
    const size_t end = text.find("\r\n\r\n");
    if (end == std::string::npos)
        return 0;
    size_t body = 0;
    std::string head = text.substr(0, end);
    for (char& c : head)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    const size_t field = head.find("\r\ncontent-length:");
    if (field != std::string::npos)
        body = size_t(std::strtoul(head.c_str() + field + 17, nullptr, 10));
    return text.size() >= end + 4 + body ? end + 4 + body : 0;
}

inline void SendAll(int descriptor, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(descriptor, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += size_t(n);
    }
}

// One accepted connection of the script: gets the descriptor, appends what
// it receives.
using Handler = std::function<void(int descriptor, std::string& received)>;

// Reads one request (up to its end), sends the reply, closes its sending side
// and records whatever else arrives until the client closes.
inline Handler Reply(std::string reply)
{
    return [reply = std::move(reply)](int descriptor, std::string& received) {
        char buffer[4096];
        while (CompleteRequestLength(received) == 0 && WaitReadable(descriptor, kWaitMilliseconds)) {
            const ssize_t n = recv(descriptor, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            received.append(buffer, size_t(n));
        }
        SendAll(descriptor, reply);
        shutdown(descriptor, SHUT_WR);
        ReceiveUntilClosed(descriptor, received);
    };
}

// Sends bytes at once, without waiting for a request; then either closes or
// stays silent until the client closes.
inline Handler Send(std::string bytes, bool closeAfterwards)
{
    return [bytes = std::move(bytes), closeAfterwards](int descriptor, std::string& received) {
        SendAll(descriptor, bytes);
        if (closeAfterwards)
            return;
        ReceiveUntilClosed(descriptor, received);
    };
}

// Takes the request and never answers.
inline Handler Silent()
{
    return [](int descriptor, std::string& received) { ReceiveUntilClosed(descriptor, received); };
}

class Server {
public:
    explicit Server(std::vector<Handler> script) : fScript(std::move(script))
    {
        fListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = LoopbackAddress(0);
        if (fListener < 0 || bind(fListener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            listen(fListener, 8) != 0) {
            ADD_FAILURE() << "cannot listen on 127.0.0.1";
            return;
        }
        sockaddr_in bound{};
        socklen_t length = sizeof bound;
        getsockname(fListener, reinterpret_cast<sockaddr*>(&bound), &length);
        fPort = ntohs(bound.sin_port);
        fReceived.resize(fScript.size());
        fThread = std::thread([this] { Serve(); });
    }
    ~Server() { Join(); }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    uint16_t Port() const { return fPort; }

    // What each connection received, once the script has ended (the clients
    // must have closed their connections by then).
    const std::vector<std::string>& Received()
    {
        Join();
        return fReceived;
    }
    // The number of connections accepted.
    size_t Accepted()
    {
        Join();
        return fAccepted;
    }

private:
    void Serve()
    {
        for (size_t i = 0; i < fScript.size(); ++i) {
            if (!WaitReadable(fListener, kWaitMilliseconds))
                return;
            const int connection = accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                return;
            ++fAccepted;
            fScript[i](connection, fReceived[i]);
            close(connection);
        }
    }

    void Join()
    {
        if (fThread.joinable())
            fThread.join();
        if (fListener >= 0) {
            close(fListener);
            fListener = -1;
        }
    }

    std::vector<Handler> fScript;
    std::vector<std::string> fReceived;
    size_t fAccepted = 0;
    int fListener = -1;
    uint16_t fPort = 0;
    std::thread fThread;
};

// A loopback port that nothing listens on: bound once by the system's choice,
// then closed.
inline uint16_t ClosedPort()
{
    const int descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = LoopbackAddress(0);
    bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    getsockname(descriptor, reinterpret_cast<sockaddr*>(&bound), &length);
    close(descriptor);
    return ntohs(bound.sin_port);
}

} // namespace loopback
