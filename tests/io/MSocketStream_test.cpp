/*
 * Checks the socket layer against a loopback server that runs one handler per accepted connection
 * and records what each connection received. MNetEntity's parsing of dotted addresses is checked
 * against inet_addr, and name resolution against the loopback address. The stream and client tests
 * cover calls without a socket, reads ending on peer close, receive time-out or read deadline,
 * writes to a closed or stalled peer, and refused or timed-out connects. Each connection follows
 * the order CreateSocket, resolve the remote, then Connect, as ConnectTo does. Timing bounds are
 * loose, so the checks depend on which limit ends a call, not on exact durations.
 */
#include "io/MSocketStream.h"

#include "LoopbackServer.h"
#include "StreamTestSupport.h"

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using loopback::Server;

// Connect needs the socket created and the remote resolved first; ConnectWithoutSocketFails shows
// that skipping CreateSocket throws.
void ConnectTo(MTCPClient& client, uint16_t port)
{
    client.CreateSocket();
    client.GetRemote().Resolve("127.0.0.1");
    client.Connect(port);
}

struct AddressCase {
    const char* text;
    bool isAddress;
    const char* dotted; // AddressToText of the parsed address
};

const AddressCase kAddressCases[] = {
    {"10.0.0.1", true, "10.0.0.1"},
    {"192.168.1.2", true, "192.168.1.2"},
    {"127.0.0.1", true, "127.0.0.1"},
    {"0.0.0.0", true, "0.0.0.0"},
    {"255.255.255.255", false, nullptr}, // inet_addr's error value
    {"localhost", false, nullptr},
    {"", false, nullptr},
    {"1.2.3.4.5", false, nullptr},
};

TEST(MNetEntity, ParsesDottedAddressesAsInetAddrDoes)
{
    for (const AddressCase& c : kAddressCases) {
        // A marker value shows that a failed parse leaves the output untouched.
        uint32_t address = 0x5A5A5A5A;
        EXPECT_EQ(MNetEntity::ParseAddressText(c.text, address), c.isAddress) << c.text;
        if (!c.isAddress) {
            EXPECT_EQ(address, 0x5A5A5A5Au) << c.text;
            continue;
        }
        // Comparing with inet_addr checks that the parsed address is in network byte order.
        EXPECT_EQ(address, inet_addr(c.text)) << c.text;
        EXPECT_EQ(Text(MNetEntity::AddressToText(address)), c.dotted);
    }
}

TEST(MNetEntity, ResolveTakesADottedAddressWithoutLookUp)
{
    MNetEntity entity;
    EXPECT_FALSE(entity.IsResolved());
    entity.Resolve("10.0.0.1");
    EXPECT_TRUE(entity.IsResolved());
    EXPECT_EQ(entity.GetAddress(), inet_addr("10.0.0.1"));
    EXPECT_EQ(Text(entity.GetName()), "10.0.0.1");
}

TEST(MNetEntity, ResolveLooksUpNames)
{
    MNetEntity entity;
    entity.Resolve("localhost");
    EXPECT_EQ(entity.GetAddress(), htonl(INADDR_LOOPBACK));
    EXPECT_FALSE(entity.GetName().IsEmpty());

    // Not a dotted address for inet_addr, so it goes to the name look-up,
    // which reads it as a numeric address.
    MNetEntity broadcast;
    broadcast.Resolve("255.255.255.255");
    EXPECT_EQ(broadcast.GetAddress(), 0xFFFFFFFFu);
}

TEST(MNetEntity, UnresolvableNameThrows)
{
    MNetEntity entity;
    // An empty name fails the lookup with a kSocket code, and the entity stays unresolved.
    const MException thrown = Thrown([&] { entity.ResolveName(""); });
    EXPECT_EQ(Text(thrown.GetMessage()), "Could not resolve network name \"\".");
    EXPECT_EQ(thrown.GetCode(), MException::kSocket);
    EXPECT_FALSE(entity.IsResolved());
}

TEST(MSocketStream, WithoutSocket)
{
    MSocketStream stream;
    char byte = 0;
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* message;
    };
    // Without a socket, a write fails with a write message even for 0 bytes, while a read fails
    // with a separate not-initialized message.
    const Case cases[] = {
        {"write 0", [&] { stream.Write(&byte, 0); }, "Could not write to socket stream."},
        {"write 1", [&] { stream.Write(&byte, 1); }, "Could not write to socket stream."},
        {"read 0", [&] { stream.Read(&byte, 0); }, "The network socket stream has not been initialized."},
        {"read 1", [&] { stream.Read(&byte, 1); }, "The network socket stream has not been initialized."},
    };
    for (const Case& c : cases) {
        const MException thrown = Thrown(c.call);
        EXPECT_EQ(Text(thrown.GetMessage()), c.message) << c.what;
        EXPECT_EQ(thrown.GetCode(), MException::kSocket) << c.what;
    }
    // Position is not supported on a socket stream at all, socket or not.
    EXPECT_EQ(Text(Thrown([&] { stream.GetPosition(); }).GetMessage()),
              "Service \"get stream position\" is not implemented.");
}

TEST(MSocketStream, ReadReturnsAtOnceWhenThePeerCloses)
{
    // The handler sends ten bytes and closes its end.
    Server server({loopback::Send("0123456789", true)});
    MTCPClient client;
    ConnectTo(client, server.Port());
    EXPECT_FALSE(client.IsDisconnected());
    EXPECT_EQ(client.GetAddress(), htonl(INADDR_LOOPBACK)); // the local end
    EXPECT_NE(client.GetPort(), 0);

    char buffer[100] = {};
    // A zero-length read returns 0 at once; the next read returns the ten bytes, and the one after
    // returns 0 because the peer closed. HasTimedOut stays false, since no time-out ended either
    // read.
    EXPECT_EQ(client.Read(buffer, 0), 0);
    EXPECT_EQ(client.Read(buffer, 100), 10);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    EXPECT_FALSE(client.HasTimedOut());
    EXPECT_EQ(client.Read(buffer, 100), 0);
    EXPECT_FALSE(client.HasTimedOut());
}

TEST(MSocketStream, ReadReturnsWhatCameAfterTheReceiveTimeOut)
{
    // Sends ten bytes but keeps the connection open, so only the 100 ms receive time-out can end
    // the read.
    Server server({loopback::Send("0123456789", false)});
    {
        MTCPClient client;
        ConnectTo(client, server.Port());
        client.SetReceiveTimeout(100);
        char buffer[100];
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(client.Read(buffer, 100), 10);
        EXPECT_TRUE(client.HasTimedOut());
        EXPECT_FALSE(client.IsDisconnected());
        // The two-second bound shows the read gave up after the time-out rather than waiting for
        // more data.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        // The client is destroyed at the end of this block before the server's first connection is
        // checked for the bytes it was sent.
        client.Write("bye", 3);
    }
    EXPECT_EQ(server.Received()[0], "bye");
}

TEST(MSocketStream, ReadDeadlineStopsATrickle)
{
    // One byte every 10 ms: never silent for the receive time-out, but the
    // deadline ends the read.
    Server server({[](int descriptor, std::string&) {
        for (int i = 0; i < 300; ++i) {
            if (send(descriptor, "x", 1, MSG_NOSIGNAL) != 1)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }});
    MTCPClient client;
    ConnectTo(client, server.Port());
    client.SetReceiveTimeout(1000);
    // Bytes keep arriving more often than the 1000 ms receive time-out, so only the 100 ms
    // deadline can end the read, after about ten bytes.
    client.SetReadDeadline(100);
    std::vector<char> buffer(4000);
    const int32_t received = client.Read(buffer.data(), 4000);
    EXPECT_GT(received, 0);
    EXPECT_LT(received, 4000);
    EXPECT_TRUE(client.HasTimedOut());
    client.Close();
}

TEST(MSocketStream, WriteOfNothingOnAnOpenSocketSendsNothing)
{
    Server server({loopback::Silent()});
    {
        MTCPClient client;
        ConnectTo(client, server.Port());
        client.Write("", 0);
        client.Write("abc", 3);
    }
    // The server got exactly "abc", so the empty write added no bytes.
    EXPECT_EQ(server.Received()[0], "abc");
}

TEST(MSocketStream, WriteToAClosedPeerThrowsWithoutSignal)
{
    Server server({loopback::Send("", true)});
    MTCPClient client;
    ConnectTo(client, server.Port());
    char byte = 0;
    EXPECT_EQ(client.Read(&byte, 1), 0); // the peer has closed
    const std::vector<char> block(65536, 'x');
    bool thrown = false;
    // Early writes may only fill local buffers before the closed peer's refusal shows up, so up to
    // 100 blocks of 64 KiB are tried until one throws.
    for (int i = 0; i < 100 && !thrown; ++i) {
        try {
            client.Write(block.data(), int32_t(block.size()));
        } catch (const MException& exception) {
            thrown = true;
            EXPECT_EQ(exception.GetCode(), MException::kSocket);
        }
    }
    EXPECT_TRUE(thrown);
    EXPECT_TRUE(client.IsDisconnected());
}

TEST(MSocketStream, WriteTimesOutWhenThePeerTakesNothing)
{
    // The server reads nothing until the client has given up.
    std::atomic<bool> done{false};
    Server server({[&done](int, std::string&) {
        for (int i = 0; i < 600 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }});
    MTCPClient client;
    ConnectTo(client, server.Port());
    client.SetSendTimeout(50);
    const int size = 1024;
    // A 1024-byte send buffer fills quickly while the server reads nothing, so a write soon blocks
    // past the 50 ms send time-out.
    setsockopt(int(client.GetSocket()), SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    const std::vector<char> block(65536, 'x');
    std::string message;
    for (int i = 0; i < 2000 && message.empty(); ++i) {
        try {
            client.Write(block.data(), int32_t(block.size()));
        } catch (const MException& exception) {
            message = Text(exception.GetMessage());
        }
    }
    // Lets the server handler return early instead of sleeping its full three seconds.
    done = true;
    EXPECT_EQ(message, "Timed out sending data to the network.");
    client.Close();
}

TEST(MTCPClient, RefusedConnectionNamesHostPortAndCode)
{
    // A port with no listener, so the connect is refused; the message carries host, port and code
    // -1.
    const uint16_t port = loopback::ClosedPort();
    MTCPClient client;
    client.CreateSocket();
    client.GetRemote().Resolve("127.0.0.1");
    const MException thrown = Thrown([&] { client.Connect(port); });
    EXPECT_EQ(Text(thrown.GetMessage()),
              "Could not connect to a TCP server (host 127.0.0.1, port " + std::to_string(port) + ", code -1).");
    EXPECT_EQ(thrown.GetCode(), MException::kSocket);
    EXPECT_TRUE(client.IsDisconnected());
}

TEST(MTCPClient, ConnectTimesOutWhenTheServerTakesNoMoreConnections)
{
    // A listener with the shortest queue that never accepts: once the queue
    // is full, the system leaves further connection attempts unanswered.
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback::LoopbackAddress(0);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &length);
    const uint16_t port = ntohs(bound.sin_port);

    std::vector<std::unique_ptr<MTCPClient>> clients;
    std::string message;
    // The clients are kept alive so their pending connections keep the queue full; the loop stops
    // at the first time-out or after eight tries.
    for (int i = 0; i < 8 && message.empty(); ++i) {
        clients.push_back(std::make_unique<MTCPClient>());
        clients.back()->SetConnectTimeout(100);
        try {
            ConnectTo(*clients.back(), port);
        } catch (const MException& exception) {
            message = Text(exception.GetMessage());
        }
    }
    close(listener);
    EXPECT_EQ(message, "Connecting to a TCP server timed out (host 127.0.0.1, port " + std::to_string(port) + ").");
}

TEST(MTCPClient, PortZeroReusesTheStoredPort)
{
    // One handler for each accepted connection: the first sends "a", the second sends "b".
    Server server({loopback::Send("a", true), loopback::Send("b", true)});
    MTCPClient client;
    ConnectTo(client, server.Port());
    char byte = 0;
    EXPECT_EQ(client.Read(&byte, 1), 1);
    EXPECT_EQ(byte, 'a');
    // A new socket, then port 0, connects again to the port stored by the first Connect, reaching
    // the second handler.
    client.CreateSocket();
    client.Connect(0);
    EXPECT_EQ(client.GetRemote().GetPort(), server.Port());
    EXPECT_EQ(client.Read(&byte, 1), 1);
    EXPECT_EQ(byte, 'b');
    client.Close();
    EXPECT_EQ(server.Accepted(), 2u);
}

TEST(MTCPClient, ConnectWithoutSocketFails)
{
    MTCPClient client;
    client.GetRemote().Resolve("127.0.0.1");
    // The remote is resolved, but without CreateSocket the connect throws with a kSocket code.
    EXPECT_EQ(Thrown([&] { client.Connect(80); }).GetCode(), MException::kSocket);
}

} // namespace
