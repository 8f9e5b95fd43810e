// The HTTP session against real peers on the loopback: nginx as the server for the client's
// plain, sized, chunked and ranged bodies, curl as the client of the server side, and bare
// sockets for the exact request bytes, refusals, closes and time-outs. Every test bounds its
// time and stops what it started by pid.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/files/file_ref.h"
#include "host/message_queue.h"
#include "host/messages.h"
#include "platform/net/http_session.h"
#include "platform/http_test_support.h"
#include "platform/net/resolver.h"
#include "support/resource_test_files.h"
#include "support/test_host.h"

// POSIX leaves this declaration to the program. Spawn passes it on so that children inherit the
// test's environment.
extern char** environ;

namespace {

using lmtest::BodyText;
using lmtest::SessionLog;
using lmtest::Text;

// Already in network byte order, so it goes into sin_addr without another conversion.
const uint32_t kLoopback = htonl(INADDR_LOOPBACK);

// The i / 251 term keeps the bytes from repeating every 256: byte 0 is 0, while byte 256 is (1792
// + 1) & 0xFF = 1. A block that is lost, doubled or moved by 256 bytes therefore shows up in a
// comparison.
std::string Pattern(size_t size) {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return data;
}

// A file that cannot be opened reads as an empty string, with no error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
}

// A listening socket on 127.0.0.1 that never blocks.
int ListenOnLoopback(uint16_t& port) {
  // The port in the zeroed address is 0, so the kernel picks a free one and getsockname reads it
  // back. Clients can connect as soon as listen has run, even if nobody accepts.
  const int handle = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = kLoopback;
  bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(handle, 16);
  socklen_t size = sizeof address;
  getsockname(handle, reinterpret_cast<sockaddr*>(&address), &size);
  port = ntohs(address.sin_port);
  return handle;
}

// The socket is closed before the return, so nothing holds the port. nginx binds such a port next,
// and the refused connection test needs one where nobody listens.
uint16_t FreePort() {
  uint16_t port = 0;
  close(ListenOnLoopback(port));
  return port;
}

// Starts a program with its output in `output`; answers its pid (0 when it did not start).
pid_t Spawn(const std::vector<std::string>& args, const std::string& output) {
  // The pointers borrow the strings in args, which must live until the spawn has returned. No
  // search path is used, so the first argument has to be a full path.
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 1 is opened first and then copied to 2. The actions run in this order, so both
  // streams end up in the one file.
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Finished lookups arrive as messages on the host queue, and no message loop runs in these tests.
// Without this step a session that waits for a name would not move on. The filter leaves other
// messages in the queue.
void PumpLookups() {
  host::Message message;
  while (host::GetMessageQueue().Peek(message, nullptr, host::kWmLookupDone, host::kWmLookupDone, true))
    CResolver::Get().OnLookupDone(message);
}

// Runs `step` until `done`, for at most 10 s.
bool RunUntil(const std::function<void()>& step, const std::function<bool()>& done) {
  // The limit is measured in real time, apart from the test clock that the time-out test moves by
  // hand. The condition is checked before the first step, so a condition that already holds runs
  // no step.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    step();
    PumpLookups();
    poll(nullptr, 0, 1);
  }
  return true;
}

// An end can be a success, a failure or an error response. In the last case the socket may still
// be open, as the test for a missing file shows.
bool Finished(CHTTPSession& session) {
  const int32_t state = session.GetState();
  return session.IsDone() && (state == CTCPSocket::kStateFailed || state == CTCPSocket::kStateClosed ||
                              state == CTCPSocket::kStateClosedError);
}

class HttpPeerTest : public lmtest::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    // The queue is shared by the whole process, so messages left by an earlier test are dropped
    // before a session starts.
    host::GetMessageQueue().Clear();
  }
  // Starts a client session and polls it to its end.
  bool Fetch(CHTTPSession& session, const std::string& host, const char* target, const gCString& folder = gCString(),
             const char* path = "", uint32_t range = 0) {
    // True means only that the session came to an end, even a failed one, so callers check the
    // state themselves. False stands for a refused start as well as for running out of time.
    if (session.StartClient(1, Text(host.c_str()), Text(target), folder, Text(path), range) != kResultSuccess)
      return false;
    return RunUntil([&] { session.PollSession(); }, [&] { return Finished(session); });
  }
};

// --- nginx as the server.

class NginxTest : public HttpPeerTest {
 protected:
  // One server is started for all tests of this suite, which is why its folder, port and pid are
  // static. The port has to be known before the configuration is written.
  static void SetUpTestSuite() {
    folder_ = new lmtest::TempFolder;
    const std::string root = folder_->Path("www");
    std::filesystem::create_directories(root + "/chunked");
    WriteFile(root + "/plain.bin", Pattern(100000));
    // This page is served with server-side includes on, so nginx does not announce its length. It
    // goes out in chunks under HTTP/1.1 and ends with the close under HTTP/1.0.
    std::string page = "<html><body>\n";
    for (int i = 0; i < 2000; ++i) page += "line " + std::to_string(i) + " of a page served in chunks\n";
    page += "</body></html>\n";
    WriteFile(root + "/chunked/page.html", page);
    port_ = FreePort();
    const std::string prefix = folder_->Path("");
    // With the daemon and the master process off, the spawned pid is the whole server, and one
    // signal ends it. The temporary paths keep nginx inside the test folder. The html type is
    // needed because includes apply to text/html by default, and other files get the default type.
    const std::string conf = "daemon off;\nmaster_process off;\npid " + prefix + "nginx.pid;\nerror_log " + prefix +
                             "error.log;\nevents { worker_connections 32; }\nhttp {\n  access_log off;\n"
                             "  client_body_temp_path " + prefix + "t1;\n  proxy_temp_path " + prefix + "t2;\n"
                             "  fastcgi_temp_path " + prefix + "t3;\n  uwsgi_temp_path " + prefix + "t4;\n"
                             "  scgi_temp_path " + prefix + "t5;\n  types { text/html html; }\n"
                             "  default_type application/octet-stream;\n  server {\n    listen 127.0.0.1:" +
                             std::to_string(port_) + ";\n    root " + root + ";\n"
                             "    location /chunked/ { ssi on; }\n  }\n}\n";
    WriteFile(prefix + "nginx.conf", conf);
    pid_ = Spawn({"/usr/sbin/nginx", "-p", prefix, "-c", prefix + "nginx.conf"}, prefix + "nginx.out");
    // Ready once it accepts a connection.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The loop is skipped when the spawn failed. Until nginx listens, each connect is refused at
    // once and tried again after 10 ms.
    while (pid_ && std::chrono::steady_clock::now() < deadline) {
      const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = kLoopback;
      address.sin_port = htons(port_);
      const bool up = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      close(probe);
      if (up) {
        ready_ = true;
        break;
      }
      poll(nullptr, 0, 10);
    }
  }
  static void TearDownTestSuite() {
    if (pid_) {
      // The server is stopped and reaped before the folder it writes to is deleted.
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    delete folder_;
  }
  void SetUp() override {
    HttpPeerTest::SetUp();
    // A fatal failure in SetUp keeps the test body from running, so a server that did not start
    // shows its own output in place of a string of failed fetches.
    ASSERT_TRUE(ready_) << "nginx did not start: " << ReadFile(folder_->Path("nginx.out"))
                        << ReadFile(folder_->Path("error.log"));
    log.Attach(session);
  }
  static std::string Address() { return "127.0.0.1:" + std::to_string(port_); }
  // The expected body is read from the very file nginx serves.
  static std::string Served(const char* name) { return ReadFile(folder_->Path(std::string("www/") + name)); }

  inline static lmtest::TempFolder* folder_ = nullptr;
  inline static uint16_t port_ = 0;
  inline static pid_t pid_ = 0;
  inline static bool ready_ = false;
  CHTTPSession session;
  SessionLog log;
};

TEST_F(NginxTest, SizedBody) {
  ASSERT_TRUE(Fetch(session, Address(), "/plain.bin"));
  EXPECT_EQ(session.GetState(), CTCPSocket::kStateClosed);
  EXPECT_EQ(session.GetExpected(), 100000u);
  EXPECT_EQ(BodyText(session), Served("plain.bin"));
  EXPECT_EQ(log.finished, 1);
  EXPECT_EQ(log.finished_complete, 1);
  EXPECT_EQ(log.failures + log.incompletes, 0);
}

TEST_F(NginxTest, ChunkedBody) {
  ASSERT_TRUE(Fetch(session, Address(), "/chunked/page.html"));
  EXPECT_EQ(session.IsChunked(), 1);
  EXPECT_EQ(session.GetState(), CTCPSocket::kStateClosed);
  EXPECT_EQ(BodyText(session), Served("chunked/page.html"));
  EXPECT_EQ(log.finished_complete, 1);
}

// Asked in HTTP/1.0, the same page comes without a length and ends with the close.
TEST_F(NginxTest, PlainBodyUntilTheClose) {
  // The version has to be set before the fetch starts, since it goes out with the request.
  session.SetVersion(Text("1.0"));
  ASSERT_TRUE(Fetch(session, Address(), "/chunked/page.html"));
  EXPECT_EQ(session.IsChunked(), 0);
  EXPECT_EQ(session.GetExpected(), 0u);
  EXPECT_EQ(session.GetState(), CTCPSocket::kStateClosed);
  EXPECT_EQ(BodyText(session), Served("chunked/page.html"));
  EXPECT_EQ(log.finished_complete, 1);
}

TEST_F(NginxTest, NotFound) {
  // The fetch returns at the error state, possibly with the socket still open. That is why the
  // session is polled further below until its handle is gone.
  ASSERT_TRUE(Fetch(session, Address(), "/missing.bin"));
  EXPECT_EQ(session.GetStatus(), 404);
  EXPECT_EQ(session.GetState(), CTCPSocket::kStateClosedError);
  // Refused at once; failed once the server has closed.
  ASSERT_TRUE(RunUntil([&] { session.PollSession(); }, [&] { return session.GetHandle() < 0; }));
  EXPECT_EQ(session.GetState(), CTCPSocket::kStateFailed);
  EXPECT_EQ(log.failures, 1);
  EXPECT_EQ(log.finished, 0);
}

// A download into a folder, under the path's file name.
TEST_F(NginxTest, DownloadIntoAFolder) {
  lmtest::TempFolder downloads;
  ASSERT_TRUE(Fetch(session, Address(), "/plain.bin", Text(downloads.Path("").c_str()), "updates/plain.bin"));
  EXPECT_EQ(session.GetState(), CTCPSocket::kStateClosed);
  // The slash in the path has become an underscore, so the download lands directly in the folder
  // and needs no subfolder.
  EXPECT_EQ(ReadFile(downloads.Path("updates_plain.bin")), Served("plain.bin"));
}

// A partial file goes on from its length with a range request, and ends whole.
TEST_F(NginxTest, RangeResumesAPartialFile) {
  lmtest::TempFolder downloads;
  const std::string whole = Served("plain.bin");
  const std::string partial = downloads.Path("plain.bin");
  WriteFile(partial, whole.substr(0, 30000));
  // The callback is a plain function pointer and cannot capture, so the path reaches it through a
  // static.
  static std::string partial_path;
  partial_path = partial;
  session.callbacks.body_file = {[](CHTTPSession*, const gCString&, gCString*, uint64_t, gCFile** file, void*) -> gResult {
                                   // On success the opened file is handed over through the out
                                   // parameter. On failure the callback deletes its own object and
                                   // leaves that parameter alone.
                                   auto* append = new gCFile;
                                   const gCFRef ref(Text(partial_path.c_str()));
                                   // Append mode puts the remaining 70000 bytes after the 30000
                                   // already there.
                                   const gResult result = append->Open(&ref, gCFile::kAccessAppend);
                                   if (result != kResultSuccess) {
                                     delete append;
                                     return result;
                                   }
                                   *file = append;
                                   return kResultSuccess;
                                 },
                                 nullptr};
  // The range start must equal the length of the partial file. The counts checked below cover the
  // whole file: 30000 present plus 70000 received gives 100000.
  ASSERT_TRUE(Fetch(session, Address(), "/plain.bin", Text(downloads.Path("").c_str()), "plain.bin", 30000));
  EXPECT_EQ(session.GetStatus(), 206);
  EXPECT_EQ(session.GetRangeFirst(), 30000u);
  EXPECT_EQ(session.GetExpected(), 100000u);
  EXPECT_EQ(session.GetTransferred(), 100000u);
  EXPECT_EQ(session.GetState(), CTCPSocket::kStateClosed);
  EXPECT_EQ(ReadFile(partial), whole);
}

// --- Bare sockets as the peer.

TEST_F(HttpPeerTest, ExactRequestBytes) {
  uint16_t port = 0;
  const int listener = ListenOnLoopback(port);
  CHTTPSession session;
  // The target holds a space to be escaped and a query to be left as it is. The range start is the
  // largest 32-bit value, which must be printed unsigned.
  ASSERT_EQ(session.StartClient(1, Text(("127.0.0.1:" + std::to_string(port)).c_str()), Text("/news/a b?x=1"),
                                gCString(), gCString(), 4294967295u),
            kResultSuccess);
  int peer = -1;
  std::string request;
  ASSERT_TRUE(RunUntil(
      [&] {
        session.PollSession();
        // The listener does not block, so this fails quietly until the client has connected. The
        // request may arrive in pieces, hence the appending until the blank line is seen.
        if (peer < 0) peer = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        char buffer[512];
        const ssize_t n = peer >= 0 ? recv(peer, buffer, sizeof buffer, 0) : -1;
        if (n > 0) request.append(buffer, static_cast<size_t>(n));
      },
      [&] { return request.find("\r\n\r\n") != std::string::npos; }));
  // The host goes out without its port, and the agent header is empty although the session holds
  // an agent name.
  EXPECT_EQ(request,
            "GET /news/a%20b?x=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent:\r\nConnection: close\r\n"
            "Accept-Encoding:\r\nRange: bytes=4294967295-\r\n\r\n");
  EXPECT_STREQ(session.GetAgent().GetAscii(), "Vorlen HTTP");
  close(peer);
  close(listener);
}

TEST_F(HttpPeerTest, RefusedConnection) {
  CHTTPSession session;
  SessionLog log;
  log.Attach(session);
  // The fetch counts as ended because a failure is an end too.
  ASSERT_TRUE(Fetch(session, "127.0.0.1:" + std::to_string(FreePort()), "/"));
  EXPECT_EQ(session.GetState(), CTCPSocket::kStateFailed);
  EXPECT_EQ(log.failures, 1);
  // The state callback reports the failed state twice while the failure callback runs once. An
  // owner that counts failures should use the latter.
  EXPECT_EQ(std::count(log.states.begin(), log.states.end(), CTCPSocket::kStateFailed), 2);
}

TEST_F(HttpPeerTest, ClosedBeforeTheResponse) {
  uint16_t port = 0;
  const int listener = ListenOnLoopback(port);
  CHTTPSession session;
  SessionLog log;
  log.Attach(session);
  ASSERT_EQ(session.StartClient(1, Text(("127.0.0.1:" + std::to_string(port)).c_str()), Text("/"), gCString(),
                                gCString(), 0),
            kResultSuccess);
  ASSERT_TRUE(RunUntil(
      [&] {
        session.PollSession();
        // The peer closes as soon as it has accepted and sends nothing. This has to happen between
        // polls of the session, so the test runs its own loop instead of Fetch.
        const int peer = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (peer >= 0) close(peer);
      },
      [&] { return Finished(session); }));
  EXPECT_EQ(session.GetState(), CTCPSocket::kStateFailed);
  close(listener);
}

// A failed lookup runs the failure callback, so no owner waits for its own time-out.
TEST_F(HttpPeerTest, FailedLookupRunsTheFailureCallback) {
  CHTTPSession session;
  SessionLog log;
  log.Attach(session);
  // 300 does not fit in a byte, so this is no valid address. The start still answers success: the
  // failure shows in the state and the callback, before any poll.
  ASSERT_EQ(session.StartClient(1, Text("1.2.3.300:80"), Text("/"), gCString(), gCString(), 0), kResultSuccess);
  EXPECT_EQ(session.GetState(), CTCPSocket::kStateFailed);
  EXPECT_EQ(session.IsDone(), 1);
  EXPECT_EQ(log.failures, 1);
}

TEST_F(HttpPeerTest, TimeOutsEndSilentSessions) {
  uint16_t port = 0;
  // Nobody accepts on this listener. The kernel completes the connection on its own, so the client
  // sees a connected server that stays silent.
  const int listener = ListenOnLoopback(port);
  {
    // Connected, but the server never answers.
    CHTTPSession session;
    SessionLog log;
    log.Attach(session);
    ASSERT_EQ(session.StartClient(1, Text(("127.0.0.1:" + std::to_string(port)).c_str()), Text("/"), gCString(),
                                  gCString(), 0),
              kResultSuccess);
    // The request must have left the send queue first, so that only the wait for an answer remains
    // to be timed.
    ASSERT_TRUE(RunUntil([&] { session.PollSession(); }, [&] {
      return session.GetState() == CTCPSocket::kStateConnected && session.GetSendQueue().GetCount() == 0;
    }));
    // One millisecond short of the limit the session still lives, and at the limit it fails. The
    // poll in between must not count as activity, or the last millisecond would not end the
    // session.
    clock().AdvanceMs(CHTTPSession::kDefaultSilenceTimeoutMs - 1);
    EXPECT_EQ(session.PollSession(), kResultSuccess);
    clock().AdvanceMs(1);
    EXPECT_EQ(session.PollSession(), kResultNetwork);
    EXPECT_EQ(session.GetState(), CTCPSocket::kStateFailed);
    EXPECT_EQ(log.failures, 1);
    EXPECT_EQ(session.GetHandle(), -1);
  }
  {
    // The lookup is still out when the connect time runs out.
    CHTTPSession session;
    SessionLog log;
    log.Attach(session);
    // A name needs a lookup, unlike the numeric addresses elsewhere. Its answer is not delivered
    // until RunUntil pumps the queue below.
    ASSERT_EQ(session.StartClient(1, Text(("localhost:" + std::to_string(port)).c_str()), Text("/"), gCString(),
                                  gCString(), 0),
              kResultSuccess);
    clock().AdvanceMs(CHTTPSession::kDefaultConnectTimeoutMs);
    EXPECT_EQ(session.PollSession(), kResultNetwork);
    EXPECT_EQ(session.GetState(), CTCPSocket::kStateFailed);
    EXPECT_EQ(log.failures, 1);
    // The step does nothing, but each turn delivers lookup answers. The late answer reaches the
    // resolver while the failed session still exists, and must not run its failure callback again.
    ASSERT_TRUE(RunUntil([] {}, [] { return CResolver::Get().GetPendingCount() == 0; }));
    EXPECT_EQ(log.failures, 1);
  }
  close(listener);
}

// --- curl as the client of the server side.

class HttpServerTest : public HttpPeerTest {
 protected:
  void SetUp() override {
    HttpPeerTest::SetUp();
    WriteFile(root.Path("file.bin"), Pattern(150000));
    WriteFile(root.Path("secret.txt"), "secret");
    // This callback gets no user pointer, so the fixture is found through the table of owners. It
    // takes ownership of the accepted session.
    listening.callbacks.accept = [](CHTTPSession* self, CHTTPSession* accepted) -> gResult {
      Owner(self)->accepted.emplace_back(accepted);
      return kResultSuccess;
    };
    listening.callbacks.request = {&Request, this};
    // Supplies the body when the request callback succeeds without giving a file. The size leaves
    // out the terminating zero.
    listening.callbacks.memory_body = {[](gCMemFile* body, int32_t*, void*) -> gResult {
                                         const char text[] = "a body from memory";
                                         return body->WriteData(text, sizeof text - 1);
                                       },
                                       nullptr};
    uint16_t port = 0;
    const int handle = ListenOnLoopback(port);
    base = "http://127.0.0.1:" + std::to_string(port);
    listening.InstallSocketEntries();
    ASSERT_EQ(listening.Create(0), kResultSuccess);
    ASSERT_EQ(listening.AdoptHandle(handle), kResultSuccess);
    // The entry must be in place before the first poll, because the accept callback uses the owner
    // it finds without a check.
    owners().push_back({&listening, this});
  }
  void TearDown() override {
    // The table outlives the fixture, so the pointers to it are removed here.
    owners().clear();
    HttpPeerTest::TearDown();
  }

  // Runs curl with the arguments and the URL path; answers the HTTP code it printed and the body.
  std::string Curl(const std::vector<std::string>& options, const std::string& path, std::string* body = nullptr) {
    const std::string out = temp.Path("out"), code = temp.Path("code");
    // curl gives up after 5 s, well before RunUntil does at 10 s. The body goes to one file, and
    // the printed code goes to standard output, which Spawn sends to the other.
    std::vector<std::string> args = {"/usr/bin/curl", "-s", "-m", "5", "-o", out, "-w", "%{http_code}"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(base + path);
    // Without this, a run that writes no body would return the body of the run before.
    std::remove(out.c_str());
    const pid_t pid = Spawn(args, code);
    if (!pid) return "not started";
    int status = 0;
    const bool ended = RunUntil(
        [&] {
          // curl runs in its own process, so this one has to keep both the listening session and
          // the accepted ones moving until curl exits. The wait does not block, and it also reaps
          // the child.
          listening.PollSession();
          for (auto& session : accepted) session->PollSession();
        },
        [&] { return waitpid(pid, &status, WNOHANG) == pid; });
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (body) *body = ReadFile(out);
    return ReadFile(code);
  }

  static gResult Request(const gCString& path, void* user, CHTTPSession*, gCFile** file, int32_t*, int32_t*,
                         gCString*) {
    auto* self = static_cast<HttpServerTest*>(user);
    const std::string name = path.GetAscii();
    // The name is logged before it is judged, so the list holds whatever path the session let
    // through. Names arrive without the leading slash.
    self->asked.push_back(name);
    // Success with no file set makes the session ask for a memory body.
    if (name == "memory.txt") return kResultSuccess;
    if (name != "file.bin" && name != "secret.txt") return kResultFileNotFound;
    auto* opened = new gCFile;
    const gCFRef ref(Text(self->root.Path(name).c_str()));
    if (opened->Open(&ref, gCFile::kAccessRead) != kResultSuccess) {
      delete opened;
      return kResultFileNotFound;
    }
    *file = opened;
    return kResultSuccess;
  }
  static std::vector<std::pair<CHTTPSession*, HttpServerTest*>>& owners() {
    static std::vector<std::pair<CHTTPSession*, HttpServerTest*>> all;
    return all;
  }
  static HttpServerTest* Owner(CHTTPSession* listening) {
    for (const auto& [session, owner] : owners()) {
      if (session == listening) return owner;
    }
    return nullptr;
  }

  lmtest::TempFolder root, temp;
  CHTTPSession listening;
  // Accepted sessions are kept until the fixture goes, even after their connection has ended.
  std::vector<std::unique_ptr<CHTTPSession>> accepted;
  std::vector<std::string> asked;
  std::string base;
};

TEST_F(HttpServerTest, AnswersCurlWithAFileAndAMemoryBody) {
  std::string body;
  EXPECT_EQ(Curl({}, "/file.bin", &body), "200");
  EXPECT_EQ(body, Pattern(150000));
  EXPECT_EQ(Curl({}, "/memory.txt", &body), "200");
  EXPECT_EQ(body, "a body from memory");
  EXPECT_EQ(Curl({"-r", "100-"}, "/file.bin", &body), "206");
  EXPECT_EQ(body, Pattern(150000).substr(100));
  // Both ends of a range are included, so 100-199 is 100 bytes. The open range before it yields
  // 149900.
  EXPECT_EQ(Curl({"-r", "100-199"}, "/file.bin", &body), "206");
  EXPECT_EQ(body, Pattern(150000).substr(100, 100));
  EXPECT_EQ(Curl({}, "/missing.bin"), "404");
  EXPECT_EQ(asked, (std::vector<std::string>{"file.bin", "memory.txt", "file.bin", "file.bin", "missing.bin"}));
}

// Whatever the request names, the owner never sees a path that leaves its folder.
TEST_F(HttpServerTest, RefusesPathEscapes) {
  // The paths cover dot segments, plain and percent-encoded in either letter case, an encoded
  // backslash, absolute paths, an encoded zero byte that would cut a C string short after
  // "secret.txt", and a drive letter.
  const char* const escapes[] = {"/../secret.txt", "/%2e%2e/secret.txt", "/sub/%2E%2E%2F%2e%2e%2fsecret.txt",
                                 "/..%5csecret.txt", "//etc/passwd", "/%2Fetc/passwd", "/secret.txt%00.bin",
                                 "/C:/secret.txt"};
  for (const char* path : escapes) {
    SCOPED_TRACE(path);
    // By default curl resolves dot segments before sending, so the first path would arrive
    // harmless without this option. The owner would serve secret.txt if asked for it, so code 400
    // shows that the session itself refused.
    EXPECT_EQ(Curl({"--path-as-is"}, path), "400");
  }
  EXPECT_TRUE(asked.empty());
}

}  // namespace
