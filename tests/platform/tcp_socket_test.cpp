/*
 * Drives CTCPSocket through real connections on the loopback address, and checks the address
 * parser and the error classification beside it. TestSocket logs each entry call and passes it to
 * a test's hook, while Listener plays the far end with plain system calls. Socket events only
 * arrive when something calls Poll, so the tests start an operation and then run PollUntil, which
 * also hands queued lookup answers to the resolver. Everything a test asserts afterwards comes
 * from the log, the socket's state or the peer's handle. The message queue and resolver are shared
 * between tests, so the fixture clears or drains them around each one.
 */
#include "platform/net/tcp_socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "host/message_queue.h"
#include "host/messages.h"
#include "platform/net/net_errors.h"
#include "platform/net/resolver.h"
#include "support/test_host.h"

namespace {

// Kept in network byte order, so it goes into sockaddr_in and compares with GetRemoteAddress
// without conversion.
const uint32_t kLoopback = htonl(INADDR_LOOPBACK);

// A socket that writes every entry call into its log and runs a test's hook for it.
class TestSocket : public CTCPSocket {
 public:
  struct Call {
    int32_t entry;
    int32_t value;
  };

  // Closes while the log still exists: the base's destructor would call the closing entry on a
  // half-destroyed object.
  ~TestSocket() override {
    // Hooks capture test locals by reference, and those declared after the socket are destroyed
    // before it. Dropping the hook first keeps Close from calling into them, and also keeps a hook
    // that answers kResultHandled from leaving the socket open.
    hook = nullptr;
    Close();
  }

  // The callback parameters do not run in entry order: 4 is passed before 3. Each function logs
  // its own template number, so swapping the two here would record events under the wrong entry.
  gResult CreateRecording(uint16_t port = 0) {
    const gResult result = CreateWithCallbacks(&Entry<0>, &Entry<1>, &Entry<2>, &Entry<4>, &Entry<3>, &Entry<5>,
                                               &Entry<6>, &Entry<7>, port);
    // CreateWithCallbacks takes only entries 0 to 7; the rest are set one by one, with this socket
    // as the user pointer that Entry casts back.
    for (int32_t i = 8; i < kEntryCount; ++i) SetEntry(i, EntryFor(i), this);
    return result;
  }
  // Searches the whole log, so an old call still counts until the test clears the log.
  bool Saw(int32_t entry) const {
    for (const Call& call : log) {
      if (call.entry == entry) return true;
    }
    return false;
  }
  // Entry casts its user pointer to TestSocket, so a socket that inherits these entries has to be
  // a TestSocket as well.
  CTCPSocket* NewSocket() override { return new TestSocket; }

  std::vector<Call> log;
  // Its result becomes the entry's result, so a hook can steer the socket; without a hook each
  // entry answers kResultSuccess.
  std::function<gResult(int32_t entry, CTCPSocket* socket, int32_t value)> hook;

 private:
  // The callback signature carries no entry number, so each entry gets its own instance with the
  // number compiled in as N.
  template <int32_t N>
  static gResult Entry(CTCPSocket* socket, int32_t value, void* user) {
    auto* self = static_cast<TestSocket*>(user);
    // Logged before the hook runs, so calls nested inside the hook appear after the one that
    // caused them.
    self->log.push_back({N, value});
    return self->hook ? self->hook(N, socket, value) : kResultSuccess;
  }
  // Turns a run-time index into a template instance. Anything outside 8 to 10 gets Entry<11>, so a
  // further entry would need its own case to be logged under its own number.
  static CSocketEntry EntryFor(int32_t i) {
    switch (i) {
      case 8: return &Entry<8>;
      case 9: return &Entry<9>;
      case 10: return &Entry<10>;
      default: return &Entry<11>;
    }
  }
};

// A listening socket on 127.0.0.1 at a port of the system's choosing.
class Listener {
 public:
  Listener() {
    handle_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Zeroing the address leaves the port at 0, which asks the system to pick a free one.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = kLoopback;
    bind(handle_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // The backlog lets the kernel complete a client's connect before anyone calls Accept.
    listen(handle_, 8);
    socklen_t size = sizeof address;
    // The chosen port is known only after bind, so it is read back here, in network order.
    getsockname(handle_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  ~Listener() {
    if (handle_ >= 0) close(handle_);
  }
  uint16_t port() const { return port_; }
  int handle() const { return handle_; }
  // Passes ownership of the handle to the caller; the destructor then closes nothing. The port
  // stays readable, so a client can still be pointed at it.
  int Release() {
    const int handle = handle_;
    handle_ = -1;
    return handle;
  }
  // The next connection, waiting at most 5 s.
  int Accept() {
    pollfd entry{handle_, POLLIN, 0};
    // A timeout (0) and an error (-1) both end as -1. The accepted handle is blocking, which is
    // why the tests use MSG_DONTWAIT on it.
    if (poll(&entry, 1, 5000) != 1) return -1;
    return accept4(handle_, nullptr, nullptr, SOCK_CLOEXEC);
  }

 private:
  int handle_ = -1;
  uint16_t port_ = 0;
};

// A port where nothing listens.
uint16_t ClosedPort() {
  // The port is read while the listener is open, and the destructor closes it on return, so a
  // connect there is refused.
  Listener listener;
  return listener.port();
}

class TcpSocketTest : public lmtest::HeadlessTest {
 protected:
  // Earlier tests of the run loop may leave a quit pending, which every peek would meet first.
  void SetUp() override {
    HeadlessTest::SetUp();
    host::GetMessageQueue().Clear();
  }
  void TearDown() override {
    // Lookup answers still in the queue go to the resolver here, before the base class tears down.
    PumpLookups();
    HeadlessTest::TearDown();
  }
  // Hands the queued lookup answers to the resolver, as the message pump does.
  static void PumpLookups() {
    host::Message message;
    // The message range names only the lookup message, so other queued messages stay; the final
    // true removes what is found.
    while (host::GetMessageQueue().Peek(message, nullptr, host::kWmLookupDone, host::kWmLookupDone, true))
      CResolver::Get().OnLookupDone(message);
  }
  // Polls the sockets and pumps lookups until `done`, for at most 5 s. A test that waits for the
  // lookup message itself does not pump, or the pump could take the message first.
  static bool PollUntil(std::vector<CTCPSocket*> sockets, const std::function<bool()>& done,
                        bool pump_lookups = true) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The condition is tested before any polling, once per round, so it may do work of its own
    // such as a receive or a send. If it already holds, no socket is polled.
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      for (CTCPSocket* socket : sockets) socket->Poll();
      if (pump_lookups) PumpLookups();
      sched_yield();
    }
    return true;
  }
};

TEST_F(TcpSocketTest, DottedQuadConnectsWithoutLookup) {
  Listener listener;
  TestSocket socket;
  ASSERT_EQ(socket.CreateRecording(listener.port()), kResultSuccess);
  EXPECT_NE(socket.GetLocalAddress(), 0u);
  gCString host;
  host.SetAscii("127.0.0.1");
  // Port 0 means the port given at creation: the remote port checked below is the listener's.
  ASSERT_EQ(socket.ConnectByName(host, 0), kResultSuccess);
  EXPECT_EQ(CResolver::Get().GetPendingCount(), 0);
  EXPECT_EQ(socket.GetState(), CTCPSocket::kStateConnecting);
  ASSERT_TRUE(socket.Saw(CTCPSocket::kEntryLookupDone));
  ASSERT_TRUE(PollUntil({&socket}, [&] { return socket.Saw(CTCPSocket::kEntryWritable); }));
  EXPECT_EQ(socket.GetState(), CTCPSocket::kStateConnected);
  EXPECT_EQ(socket.IsConnected(), 1);
  EXPECT_EQ(socket.IsWritable(), 1);
  EXPECT_EQ(socket.GetRemoteAddress(), kLoopback);
  EXPECT_EQ(socket.GetRemotePort(), listener.port());
  // The connect came first, with success, then the writable event.
  ASSERT_GE(socket.log.size(), 3u);
  // Index 0 is the lookup-done entry, which ran inside ConnectByName before the first poll.
  EXPECT_EQ(socket.log[1].entry, CTCPSocket::kEntryConnected);
  EXPECT_EQ(socket.log[1].value, 1);
}

TEST_F(TcpSocketTest, HostNameResolvesThroughTheLookupMessage) {
  Listener listener;
  TestSocket socket;
  ASSERT_EQ(socket.CreateRecording(), kResultSuccess);
  gCString host;
  host.SetAscii("localhost");
  ASSERT_EQ(socket.ConnectByName(host, listener.port()), kResultSuccess);
  // Nothing connects until the answer is delivered; the socket stays idle although ConnectByName
  // succeeded.
  EXPECT_EQ(socket.GetState(), CTCPSocket::kStateIdle);
  EXPECT_EQ(CResolver::Get().GetPendingCount(), 1);
  // The answer arrives as 0x8001 in the queue.
  host::Message message;
  // The condition itself takes the message out of the queue, and the test then delivers it by hand
  // below.
  ASSERT_TRUE(PollUntil(
      {}, [&] { return host::GetMessageQueue().Peek(message, nullptr, host::kWmLookupDone, host::kWmLookupDone, true); },
      false));
  EXPECT_EQ(message.id, 0x8001u);
  EXPECT_EQ(CResolver::Get().OnLookupDone(message), kResultSuccess);
  EXPECT_EQ(CResolver::Get().GetPendingCount(), 0);
  EXPECT_TRUE(socket.Saw(CTCPSocket::kEntryLookupDone));
  ASSERT_TRUE(PollUntil({&socket}, [&] { return socket.GetState() == CTCPSocket::kStateConnected; }));
  EXPECT_EQ(socket.GetRemoteAddress(), kLoopback);
}

TEST_F(TcpSocketTest, FailedLookupsEndInStateFailed) {
  const char* const names[] = {
      "",           // no name: the lookup answers at once that there is no such host
      "1.2.3.300",  // a part above 255 is an invalid address, not 1.2.4.44
  };
  for (const char* name : names) {
    SCOPED_TRACE(name);
    TestSocket socket;
    ASSERT_EQ(socket.CreateRecording(80), kResultSuccess);
    gCString host;
    host.SetAscii(name);
    ASSERT_EQ(socket.ConnectByName(host, 0), kResultSuccess);
    ASSERT_TRUE(PollUntil({&socket}, [&] { return socket.Saw(CTCPSocket::kEntryLookupFailed); }));
    EXPECT_EQ(socket.GetState(), CTCPSocket::kStateFailed);
    EXPECT_FALSE(socket.Saw(CTCPSocket::kEntryLookupDone));
  }
  EXPECT_TRUE(headless().message_boxes().empty());
}

TEST_F(TcpSocketTest, RefusedConnectFailsAndCloses) {
  TestSocket socket;
  ASSERT_EQ(socket.CreateRecording(), kResultSuccess);
  // Success only means that the attempt has begun; the refusal shows up in a later poll.
  ASSERT_EQ(socket.Connect(kLoopback, ClosedPort()), kResultSuccess);
  ASSERT_TRUE(PollUntil({&socket}, [&] { return socket.Saw(CTCPSocket::kEntryConnected); }));
  // A successful connect reports 1, a failed one 0.
  EXPECT_EQ(socket.log.back().value, 0);
  EXPECT_EQ(socket.GetState(), CTCPSocket::kStateFailed);
  EXPECT_EQ(socket.GetHandle(), -1);
  // The error must survive the automatic close, since the handle is already gone when it is read.
  EXPECT_EQ(socket.GetLastError(), kWsaEConnRefused);
  EXPECT_TRUE(socket.Saw(CTCPSocket::kEntryClosing));
  EXPECT_EQ(GetErrFatality(socket.GetLastError()), kResultNetwork);
}

// Closing (here: deleting) a socket while its lookup runs: the answer arrives later and finds
// nothing to call.
TEST_F(TcpSocketTest, ClosingWhileLookingUpRunsNoCompletion) {
  auto* socket = new TestSocket;
  ASSERT_EQ(socket->CreateRecording(), kResultSuccess);
  gCString host;
  host.SetAscii("localhost");
  ASSERT_EQ(socket->ConnectByName(host, 9), kResultSuccess);
  ASSERT_EQ(CResolver::Get().GetPendingCount(), 1);
  delete socket;
  // Pumping delivers the late answer after the socket has been freed, so the resolver must drop
  // the request without touching its owner.
  ASSERT_TRUE(PollUntil({}, [] { return CResolver::Get().GetPendingCount() == 0; }));
}

TEST_F(TcpSocketTest, WouldBlockSendClearsWritableUntilTheNextEvent) {
  Listener listener;
  TestSocket socket;
  ASSERT_EQ(socket.CreateRecording(), kResultSuccess);
  ASSERT_EQ(socket.Connect(kLoopback, listener.port()), kResultSuccess);
  const int peer = listener.Accept();
  ASSERT_GE(peer, 0);
  ASSERT_TRUE(PollUntil({&socket}, [&] { return socket.IsWritable() == 1; }));
  // Cleared so that the writable entry found at the end can only stem from the event after the
  // blocked send.
  socket.log.clear();

  gResult result = kResultSuccess;
  int64_t sent = 0;
  // The peer reads nothing, so the kernel buffers fill and a send fails. The limit of 10000 blocks
  // of 65536 bytes only keeps the loop finite.
  for (int i = 0; i < 10000 && result == kResultSuccess; ++i) {
    CMemBlockT<uint8_t> block(65536, 1);
    // The count goes both ways: in as the bytes offered, out as the bytes taken, or -1 on failure.
    // A partial send is still a success and leaves the rest in the block.
    int32_t count = block.GetCount();
    result = socket.Send(count, block);
    if (result == kResultSuccess) {
      sent += count;
      EXPECT_EQ(block.GetCount(), 65536 - count) << "the unsent rest stays";
    } else {
      EXPECT_EQ(count, -1);
    }
  }
  EXPECT_EQ(result, kResultNetwork);
  EXPECT_EQ(socket.GetLastError(), kWsaEWouldBlock);
  EXPECT_EQ(socket.IsWritable(), 0);
  EXPECT_EQ(socket.GetBytesSent(), static_cast<uint32_t>(sent));

  // The peer drains everything; the socket becomes writable again.
  int64_t drained = 0;
  std::vector<char> sink(1 << 16);
  // Each round drains at most 65536 bytes. Waiting for exactly the sent total shows that nothing
  // counted as sent was lost.
  ASSERT_TRUE(PollUntil({&socket}, [&] {
    const ssize_t n = recv(peer, sink.data(), sink.size(), MSG_DONTWAIT);
    if (n > 0) drained += n;
    return drained == sent && socket.IsWritable() == 1;
  }));
  EXPECT_TRUE(socket.Saw(CTCPSocket::kEntryWritable));
  close(peer);
}

// The peer sends and closes at once: every byte is received before the close is reported.
TEST_F(TcpSocketTest, GracefulCloseDeliversPendingDataFirst) {
  Listener listener;
  TestSocket socket;
  ASSERT_EQ(socket.CreateRecording(), kResultSuccess);
  ASSERT_EQ(socket.Connect(kLoopback, listener.port()), kResultSuccess);
  const int peer = listener.Accept();
  ASSERT_GE(peer, 0);
  std::string data(200000, 'd');
  // A repeating alphabet instead of one letter lets the final comparison catch lost or reordered
  // pieces: byte 27 must be 'b'.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
  size_t written = 0;
  std::string received;
  CMemBlockT<uint8_t> block(1000, 0);
  // Each readable event takes at most the block's 1000 bytes, so the 200000 bytes need at least
  // 200 events, and many are still waiting when the peer shuts down.
  socket.hook = [&](int32_t entry, CTCPSocket*, int32_t) {
    if (entry == CTCPSocket::kEntryReadable) {
      int32_t count = block.GetCount();
      EXPECT_EQ(socket.Receive(count, block), kResultSuccess);
      received.append(reinterpret_cast<const char*>(block.GetData()), static_cast<size_t>(count));
    }
    if (entry == CTCPSocket::kEntryClosing) {
      EXPECT_EQ(received.size(), data.size()) << "closed before the data";
    }
    return kResultSuccess;
  };
  ASSERT_TRUE(PollUntil({&socket}, [&] {
    if (written < data.size()) {
      // Sender and receiver share this thread, so a blocking send would stall with nobody polling
      // the socket. MSG_NOSIGNAL turns a broken connection into an error instead of a SIGPIPE that
      // would end the test program.
      const ssize_t n = send(peer, data.data() + written, data.size() - written, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n > 0) written += static_cast<size_t>(n);
      // Runs once, in the round that writes the last byte, because later rounds skip the outer
      // branch. Shutting down the write side queues the end of stream behind the data.
      if (written == data.size()) shutdown(peer, SHUT_WR);
    }
    return socket.GetState() == CTCPSocket::kStateClosed;
  }));
  EXPECT_EQ(received, data);
  EXPECT_EQ(socket.GetBytesReceived(), data.size());
  EXPECT_EQ(socket.GetHandle(), -1);
  close(peer);
}

TEST_F(TcpSocketTest, ResetByThePeerEndsInClosedAfterError) {
  Listener listener;
  TestSocket socket;
  ASSERT_EQ(socket.CreateRecording(), kResultSuccess);
  ASSERT_EQ(socket.Connect(kLoopback, listener.port()), kResultSuccess);
  const int peer = listener.Accept();
  ASSERT_GE(peer, 0);
  ASSERT_TRUE(PollUntil({&socket}, [&] { return socket.IsConnected() == 1; }));
  // Lingering switched on with a time of zero makes close send a reset instead of an orderly end
  // of stream.
  linger hard{1, 0};
  setsockopt(peer, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  close(peer);
  ASSERT_TRUE(PollUntil({&socket}, [&] { return socket.GetHandle() < 0; }));
  EXPECT_EQ(socket.GetState(), CTCPSocket::kStateClosedError);
  EXPECT_EQ(socket.GetLastError(), kWsaEConnReset);
}

TEST_F(TcpSocketTest, ClosingEntryCanKeepTheSocketOpen) {
  TestSocket socket;
  ASSERT_EQ(socket.CreateRecording(), kResultSuccess);
  // A closing entry that answers kResultHandled vetoes the close: Close passes that result on and
  // the handle stays open.
  socket.hook = [](int32_t entry, CTCPSocket*, int32_t) {
    return entry == CTCPSocket::kEntryClosing ? kResultHandled : kResultSuccess;
  };
  EXPECT_EQ(socket.Close(), kResultHandled);
  EXPECT_GE(socket.GetHandle(), 0);
  socket.hook = nullptr;
  EXPECT_EQ(socket.Close(), kResultSuccess);
  EXPECT_EQ(socket.GetHandle(), -1);
  // A closed socket can be made again.
  EXPECT_EQ(socket.Create(0), kResultSuccess);
  EXPECT_GE(socket.GetHandle(), 0);
}

TEST_F(TcpSocketTest, CountsAreCheckedAgainstTheBuffer) {
  TestSocket socket;
  ASSERT_EQ(socket.CreateRecording(), kResultSuccess);
  CMemBlockT<uint8_t> block(16, 1);
  // One more than the block's 16 bytes. The socket is not connected, yet the answer is the
  // parameter error, not a network one.
  int32_t count = 17;
  EXPECT_EQ(socket.Send(count, block), kResultBadParameter);
  count = 17;
  EXPECT_EQ(socket.Receive(count, block), kResultBadParameter);
  // A rejected receive reports zero bytes, so a caller using the count reads nothing.
  EXPECT_EQ(count, 0);
  count = -1;
  EXPECT_EQ(socket.Send(count, block), kResultBadParameter);
  EXPECT_EQ(block.GetCount(), 16);
}

// A listening socket reports a waiting connection; Accept hands a connected socket with the
// listener's entries to entry 2.
TEST_F(TcpSocketTest, AcceptsAWaitingConnection) {
  Listener listener;
  TestSocket server;
  ASSERT_EQ(server.CreateRecording(), kResultSuccess);
  // The entries are set first, then the listening handle is adopted. Release gives up the
  // listener's claim, so the handle has one owner.
  ASSERT_EQ(server.AdoptHandle(listener.Release()), kResultSuccess);
  CTCPSocket* accepted = nullptr;
  server.hook = [&](int32_t entry, CTCPSocket* socket, int32_t) -> gResult {
    // Accept runs the accepted entry before it returns, so this hook is entered a second time from
    // within itself.
    if (entry == CTCPSocket::kEntryWaiting) return server.Accept();
    if (entry == CTCPSocket::kEntryAccepted) accepted = socket;
    return kResultSuccess;
  };
  TestSocket client;
  ASSERT_EQ(client.CreateRecording(), kResultSuccess);
  ASSERT_EQ(client.Connect(kLoopback, listener.port()), kResultSuccess);
  // Both ends need polling: the server to notice the waiting connection, the client to notice that
  // its connect finished.
  ASSERT_TRUE(PollUntil({&server, &client}, [&] { return accepted && client.IsConnected(); }));
  EXPECT_EQ(accepted->GetState(), CTCPSocket::kStateConnected);
  EXPECT_EQ(accepted->IsConnected(), 1);
  EXPECT_EQ(accepted->GetRemoteAddress(), kLoopback);
  EXPECT_EQ(accepted->GetEntry(CTCPSocket::kEntryReadable), server.GetEntry(CTCPSocket::kEntryReadable));
  // The functions are taken over from the listener but the user pointer is the new socket, so its
  // events go to its own log and not to the server's hook.
  EXPECT_EQ(accepted->GetEntryUser(CTCPSocket::kEntryReadable), accepted);
  delete accepted;
}

// The answer is 1 for an address, 0 for text that is not a dotted quad and may be a host name, and
// -1 for a quad with a part out of range. 4294967297 is 2^32 + 1, which would pass as 1 if it
// wrapped in 32 bits. A fifth part is ignored, but a sixth makes the text no quad.
TEST(SocketAddressTest, DottedQuads) {
  struct {
    const char* text;
    int32_t kind;
    const char* address;
  } const cases[] = {
      {"192.168.0.1", 1, "192.168.0.1"},
      {"1.2.3.4.5", 1, "1.2.3.4"},
      {"1.2.3.4.5.6", 0, nullptr},
      {"1.2.3", 0, nullptr},
      {"a.b.c.d", 0, nullptr},
      {"localhost", 0, nullptr},
      {"", 0, nullptr},
      {".1.2.3", 0, nullptr},
      {"1.2.3.300", -1, nullptr},
      {"1.2.-3.4", -1, nullptr},
      {"1.2.3.4294967297", -1, nullptr},
      {"0.0.0.0", 1, "0.0.0.0"},
      {"255.255.255.255", 1, "255.255.255.255"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    gCString text;
    text.SetAscii(c.text);
    uint32_t address = 0;
    EXPECT_EQ(ParseDottedQuad(text, address), c.kind);
    if (c.address) {
      EXPECT_STREQ(FormatDottedQuad(address).GetAscii(), c.address);
    }
  }
  uint32_t address = 0;
  gCString text;
  text.SetAscii("10.0.0.1");
  ASSERT_EQ(ParseDottedQuad(text, address), 1);
  // The result is in network order: the bytes in memory are 10, 0, 0, 1 on any machine.
  EXPECT_EQ(address, htonl(0x0A000001));
}

TEST(SocketAddressTest, HostAndPort) {
  struct {
    const char* text;
    const char* host;
    uint16_t port;
  } const cases[] = {
      {"host:8080", "host", 8080}, {"host", "host", 0}, {"host:0", "host", 0}, {"", "", 0}, {"a:1:2", "a", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    gCString text, host;
    text.SetAscii(c.text);
    // Starts at 1 so that the cases expecting 0 prove the port was written, even when the text has
    // none.
    uint16_t port = 1;
    SplitHostPort(text, host, port);
    EXPECT_STREQ(host.GetAscii(), c.host);
    EXPECT_EQ(port, c.port);
  }
}

class NetErrorTest : public lmtest::HeadlessTest {};

TEST_F(NetErrorTest, FatalityTable) {
  const int32_t fatal[] = {10004, 10013, 10014, 10022, 10024, 10037, 10041, 10043, 10044, 10045, 10047, 10050,
                           10056, 10091, 10092, 10093, 10101, 10105, 10112, 11003, 11004};
  const int32_t transient[] = {10035, 10036, 10038, 10048, 10049, 10051, 10052, 10053, 10054, 10055,
                               10057, 10058, 10060, 10061, 10064, 10065, 11001, 11002};
  for (const int32_t code : fatal) EXPECT_EQ(GetErrFatality(code), kResultNetworkFatal) << code;
  for (const int32_t code : transient) EXPECT_EQ(GetErrFatality(code), kResultNetwork) << code;
  // Checked before the unknown code below, so the single box counted afterwards can only come from
  // 10042, which is in neither list.
  EXPECT_TRUE(headless().message_boxes().empty());
  EXPECT_EQ(GetErrFatality(10042), kResultGenericFailure);
  ASSERT_EQ(headless().message_boxes().size(), 1u);
  EXPECT_EQ(headless().message_boxes()[0].text, u"Unknown net error detected by GetErrFatality (10042).");
  EXPECT_EQ(headless().message_boxes()[0].caption, u"Message");
}

// The errors Linux gives for ordinary network trouble all land in the table, so none of them
// raises the unknown-error box.
TEST_F(NetErrorTest, OrdinaryErrnoValuesAreKnown) {
  const int errors[] = {ECONNREFUSED, ETIMEDOUT, ECONNRESET, EAGAIN, EINPROGRESS, ENETUNREACH, EHOSTUNREACH,
                        EADDRINUSE, EPIPE, ENOTCONN, ECONNABORTED, ENOBUFS, ENOMEM, EMFILE, EBADF, EINTR};
  for (const int error : errors) {
    const gResult result = GetErrFatality(WsaErrorFromErrno(error));
    // Either class will do, since the point is only that the translated code is known; an unknown
    // one would give kResultGenericFailure.
    EXPECT_TRUE(result == kResultNetwork || result == kResultNetworkFatal) << error;
  }
  EXPECT_EQ(WsaErrorFromErrno(ECONNREFUSED), kWsaEConnRefused);
  EXPECT_EQ(WsaErrorFromErrno(EAGAIN), kWsaEWouldBlock);
  EXPECT_TRUE(headless().message_boxes().empty());
  EXPECT_EQ(WinSockStartup(), kResultSuccess);
  EXPECT_EQ(WinSockCleanup(), kResultSuccess);
}

}  // namespace
