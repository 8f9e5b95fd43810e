// The update check against the stand-in update server on the loopback: what each reply turns into
// (the result list, or a failure at once), refused statuses and early closes, the query's time-out
// on the manual clock, and the request the check sends. The reply parser on its own takes the
// length bounds.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/update_strings.h"
#include "app/update_test_support.h"
#include "app/update_transfers.h"
#include "foundation/files/mem_file.h"
#include "host/headless/headless_backend.h"
#include "host/text_convert.h"
#include "platform/app_base.h"
#include "support/test_host.h"

namespace {

using updatetest::Count;
using updatetest::Find;
using updatetest::Lines;
using updatetest::ReplyServer;
using updatetest::RunUntil;
using updatetest::Sent;

// Each check runs a CLMUTransferManager against a loopback server shared by the suite, and judges
// it by the messages two recorders append to one log. A test first stores a raw reply under a
// name, then starts a query whose target carries a mode and that name, and polls until a result or
// failure is logged. Because that wait looks at the whole log, a test that checks twice for the
// same message clears the log in between. The last test calls the parser directly on a memory
// file, with no server.
const std::string kHead = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n";

// Builds one news item as a byte order mark and two bytes per unit, then the item end as two plain
// ASCII percent bytes. Little-endian "Big" would be FF FE 42 00 69 00 67 00 25 25. A text ending
// in a percent sign works in little-endian, since 25 00 25 25 has its first adjacent pair at the
// true end; big-endian would give 00 25 25 25, where the pair starts one byte early.
std::string Utf16(const std::u16string& text, bool big_endian) {
  std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += big_endian ? std::string{high, low} : std::string{low, high};
  }
  return bytes + "%%";
}

// The application for its string tables and Resources/, and the user's settings a test gives.
class SettingsApp : public CAppBase {
 public:
  // Looks the setting up under "key/name", so key "Update" with name "CheckTarget" finds
  // "Update/CheckTarget". A setting the test did not give returns kResultPreference and leaves
  // `value` as the caller had it.
  gResult GetUserString(const gCString& key, const gCString& name, gCString& value) override {
    std::string path = key.GetAscii();
    path += "/";
    path += name.GetAscii();
    const auto found = settings.find(path);
    if (found == settings.end()) return kResultPreference;
    value = gCString(host::ToUtf16(found->second).c_str());
    return kResultSuccess;
  }
  // The application outlives the single test, so TearDown empties this map; otherwise one test's
  // addresses would steer the requests of the next.
  std::map<std::string, std::string> settings;
};

class UpdateTest : public lmtest::HeadlessTest {
 protected:
  // Server and application are made once for the whole suite. Stored replies and the list of
  // received requests therefore carry over from test to test.
  static void SetUpTestSuite() {
    server_ = new ReplyServer;
    app_ = new SettingsApp;
    app_->Init();
  }
  static void TearDownTestSuite() {
    delete app_;
    delete server_;
  }
  void SetUp() override {
    HeadlessTest::SetUp();
    // The queue is global, so messages an earlier test left there are dropped before this test's
    // recorders become the targets.
    host::GetMessageQueue().Clear();
    // A fatal failure here makes the framework skip the test body but still run TearDown, which
    // therefore has to cope with targets that were not set yet.
    ASSERT_TRUE(server_->IsUp()) << "the reply server did not start";
    gCCmdTarget::SetCoreTarget(&core_);
    gCCmdTarget::SetBackdropTarget(&backdrop_);
  }
  void TearDown() override {
    app_->settings.clear();
    // The manager goes while the recorders are still the targets, so anything it sent while
    // closing would reach a live object. The targets are cleared next, before the recorders
    // themselves are destroyed with the fixture.
    manager_.reset();
    gCCmdTarget::SetCoreTarget(nullptr);
    gCCmdTarget::SetBackdropTarget(nullptr);
    HeadlessTest::TearDown();
  }

  // Starts the check of the reply `name` in `mode` and runs it until it published or failed.
  bool Check(const std::string& name, const char* mode = "plain") {
    // The part before the bar is the server to connect to, the part after it the request target:
    // Check("offer") asks for "/plain/offer?".
    const std::string spec = server_->Address() + "|/" + mode + "/" + name + "?";
    if (manager_->StartQuery(gCString(host::ToUtf16(spec).c_str())) != kResultSuccess) return false;
    // Either message ends the wait, so true means only that there was an outcome. Callers tell
    // success from failure through Result().
    return RunUntil(*manager_, [this] { return Count(log_, MsgUpdateResult) + Count(log_, MsgUpdateFailed) > 0; });
  }
  std::vector<std::string> Result() const {
    // A check without a result message yields the one-entry list "(failed)", which lets a table of
    // cases state both outcomes in the same field.
    const Sent* sent = Find(log_, MsgUpdateResult);
    return sent ? sent->list : std::vector<std::string>{"(failed)"};
  }

  inline static ReplyServer* server_ = nullptr;
  inline static SettingsApp* app_ = nullptr;
  // Declared before the recorders that write to it and the manager that sends to them, so it is
  // built first and destroyed last.
  std::vector<Sent> log_;
  updatetest::Recorder core_{log_, true};
  updatetest::Recorder backdrop_{log_, false};
  std::unique_ptr<CLMUTransferManager> manager_ = std::make_unique<CLMUTransferManager>();
};

// A successful list starts with "LATESTVER, UPTODATE", then the UPDATEURL, then one entry for each
// news item. A missing version leaves ", NO" and a missing address an empty string, so the
// positions stay fixed.
struct CheckCase {
  const char* name;
  std::string body;
  std::vector<std::string> list;  // {"(failed)"}: MsgUpdateFailed at once
};

// The failing cases mark what a reply needs: both blocks, a Results block closed by "%%]", a value
// for UPTODATE, and news items that are closed and followed by something. A NUL byte ends the
// text, so news placed behind it counts as absent.
TEST_F(UpdateTest, CheckRepliesBecomeTheResultListOrFailAtOnce) {
  // With the news on the next line its items are listed. With "News:[" on the same line the reply
  // still succeeds, but the list stops after the address.
  const std::string results = "Results:[UPTODATE:YES,LATESTVER:2.5,UPDATEURL:x%%]";
  // Keys match in any case and a repeated key takes its last value, so "uptodate:NO,,UpToDate:YES"
  // gives YES and the empty field is skipped. A key is not trimmed, so " UPTODATE" is unknown. The
  // value starts after the first colon, which keeps the port and scheme of an address intact. An
  // invalid UTF-8 byte becomes U+FFFD, and an item with a byte order mark is read as UTF-16 in the
  // order that mark gives.
  const std::vector<CheckCase> cases = {
      {"two_lines", results + "\nNews:[Hello%%]", {"2.5, YES", "x", "Hello"}},
      {"one_line", results + "News:[Hello%%]", {"2.5, YES", "x"}},
      {"several", results + "\nNews:[Hello%%World%%]", {"2.5, YES", "x", "Hello", "World"}},
      {"utf8", results + "\nNews:[Caf\xC3\xA9 \xFF!%%]", {"2.5, YES", "x", "Caf\xC3\xA9 \xEF\xBF\xBD!"}},
      {"utf16", results + "\nNews:[" + Utf16(u"Le\u00E9%", false) + Utf16(u"Big", true) + "]",
       {"2.5, YES", "x", "Le\xC3\xA9%", "Big"}},
      {"colons", "Results:[UPTODATE:NO,UPDATEURL:http://a.invalid:8080/x?y=1%%]\nNews:[%%]",
       {", NO", "http://a.invalid:8080/x?y=1", ""}},
      {"later_key", "Results:[uptodate:NO,,UpToDate:YES%%]\nNews:[a%%]", {", YES", "", "a"}},
      {"blank_before_key", "Results:[ UPTODATE:YES%%]\nNews:[a%%]", {"(failed)"}},
      {"no_results", "UPTODATE:YES%%]\nNews:[a%%]", {"(failed)"}},
      {"no_block_end", "Results:[UPTODATE:YES]\nNews:[a%%b]", {"(failed)"}},
      {"no_news", results + "\n", {"(failed)"}},
      {"empty_up_to_date", "Results:[UPTODATE:,LATESTVER:2%%]\nNews:[a%%]", {"(failed)"}},
      {"nul_ends_the_text", "Results:[UPTODATE:YES%%]" + std::string(1, '\0') + "\nNews:[a%%]", {"(failed)"}},
      {"nothing_after_the_marker", results + "\nNews:[Hello%%", {"(failed)"}},
      {"unclosed_item", results + "\nNews:[Hello", {"(failed)"}},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the previous case's outcome would end the wait at once, and Result() could
    // report the wrong reply.
    log_.clear();
    server_->Reply(c.name, kHead + c.body);
    ASSERT_TRUE(Check(c.name));
    EXPECT_EQ(Result(), c.list);
    if (c.list[0] == "(failed)") {
      ASSERT_NE(Find(log_, MsgUpdateFailed), nullptr);
      // The message names the kind of transfer that failed, while the manager itself has already
      // moved on to kKindFailed. A time-out differs: its message carries 0.
      EXPECT_EQ(Find(log_, MsgUpdateFailed)->data, CLMUTransferManager::kKindQuery);
      EXPECT_EQ(manager_->GetKind(), CLMUTransferManager::kKindFailed);
    } else {
      EXPECT_EQ(manager_->GetKind(), CLMUTransferManager::kKindDone);
    }
  }
  // Failing at once is no error box and no wait for the time-out.
  EXPECT_TRUE(headless().message_boxes().empty());
}

// The same body must give the same list whether its end is known from a byte count or from a final
// empty chunk.
TEST_F(UpdateTest, SizedAndChunkedBodiesReadAlike) {
  const std::string body = "Results:[UPTODATE:YES,LATESTVER:3%%]\nNews:[Hello%%]";
  char size[16];
  // Chunk sizes are written in hexadecimal. The body has 51 bytes, so the sized reply says 51 and
  // the chunk line says 33.
  std::snprintf(size, sizeof size, "%zx", body.size());
  server_->Reply("sized", "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  // The size line, the body and its line end form one chunk; the zero chunk and the blank line
  // after it end the reply.
  server_->Reply("chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(size) + "\r\n" + body +
                                "\r\n0\r\n\r\n");
  for (const char* name : {"sized", "chunked"}) {
    SCOPED_TRACE(name);
    log_.clear();
    ASSERT_TRUE(Check(name, "trickle"));
    EXPECT_EQ(Result(), (std::vector<std::string>{"3, YES", "", "Hello"}));
  }
}

TEST_F(UpdateTest, TheReplyOfferingAFileIsAnnounced) {
  server_->Reply("offer", "HTTP/1.0 200 OK\r\nLMU-file: Lumivor-2.5.tar.gz\r\n\r\nResults:[UPTODATE:NO%%]\nNews:[n%%]");
  ASSERT_TRUE(Check("offer"));
  // The wait stops at the result, so the offer has to be in the log by then. It carries the same
  // list, and the LMU-file value is kept as the download name.
  ASSERT_EQ(Count(log_, MsgUpdateFileOffered), 1);
  EXPECT_EQ(Find(log_, MsgUpdateFileOffered)->list, Result());
  EXPECT_STREQ(manager_->GetDownloadName().GetAscii(), "Lumivor-2.5.tar.gz");
}

TEST_F(UpdateTest, RefusedStatusesAndEarlyClosesFail) {
  for (const char* status : {"302 Found", "404 Not Found", "500 Internal Server Error"}) {
    SCOPED_TRACE(status);
    log_.clear();
    // The redirect has a Location and each body begins like a good reply, so the test would notice
    // a status that was followed or a body that was parsed regardless. Storing under the same name
    // again replaces the last reply.
    server_->Reply("status", std::string("HTTP/1.0 ") + status + "\r\nLocation: /x\r\n\r\nResults:[UPTODATE:YES%%]");
    ASSERT_TRUE(Check("status"));
    EXPECT_EQ(Count(log_, MsgUpdateResult), 0);
    // A line is logged as eight hexadecimal digits of colour, a blank and the text. Exactly two
    // are expected, the connecting line and the red status error.
    EXPECT_EQ(Lines(log_), (std::vector<std::string>{
                               "FF000000 " + std::string(CLMUHTTPSession::GetConnectingText().GetAscii()),
                               "FFFF0000 " + std::string(CLMUHTTPSession::GetStatusErrorText().GetAscii())}));
  }
  log_.clear();
  server_->Reply("closed", kHead);
  ASSERT_TRUE(Check("closed", "close"));
  EXPECT_EQ(Count(log_, MsgUpdateResult), 0);
  // An early close fails at once like an unreadable reply, so the message carries the query kind
  // and not the 0 of a time-out.
  EXPECT_EQ(Find(log_, MsgUpdateFailed)->data, CLMUTransferManager::kKindQuery);
}

TEST_F(UpdateTest, AnUnknownHostFailsWithTheLookupLine) {
  // The .invalid domain is reserved and does not resolve, so the lookup fails whatever network the
  // test runs on.
  ASSERT_EQ(manager_->StartQuery(gCString(u"updates.lumivor.invalid|/LMU/news_v5.php?")), kResultSuccess);
  ASSERT_TRUE(RunUntil(*manager_, [this] { return Count(log_, MsgUpdateFailed) > 0; }));
  EXPECT_EQ(Lines(log_).back(), "FFFF0000 " + std::string(CLMUHTTPSession::GetLookupFailedText().GetAscii()));
}

// The server takes the request and says nothing: the check fails once more than 20,000 ms passed.
TEST_F(UpdateTest, ASilentServerTimesOutAfterTwentySeconds) {
  server_->Reply("silent", kHead);
  ASSERT_EQ(manager_->StartQuery(gCString(host::ToUtf16(server_->Address() + "|/stall/silent?").c_str())),
            kResultSuccess);
  // The clock may move only after the request has left the send queue; otherwise the test would
  // time the sending and not the silence.
  ASSERT_TRUE(RunUntil(*manager_, [this] { return server_->Requests().size() > 0 && manager_->GetSession()->GetSendQueue().GetCount() == 0; }));
  // At exactly the limit the check is still alive, because the comparison is strict; one more
  // millisecond ends it.
  clock().AdvanceMs(CLMUTransferManager::kQueryTimeoutMs);
  manager_->Poll();
  EXPECT_EQ(Count(log_, MsgUpdateFailed), 0);
  clock().AdvanceMs(1);
  manager_->Poll();
  ASSERT_GE(Count(log_, MsgUpdateFailed), 1);
  EXPECT_EQ(Find(log_, MsgUpdateFailed)->data, 0);
  EXPECT_EQ(manager_->GetKind(), CLMUTransferManager::kKindFailed);
  // The manager keeps the session object after the time-out, but its socket is already closed.
  EXPECT_EQ(manager_->GetSession()->GetHandle(), -1);
  EXPECT_TRUE(headless().message_boxes().empty());
}

// The head came and the body trickles: closing at the time-out finishes a reply nobody waits for,
// which only the notice box tells.
TEST_F(UpdateTest, ASlowBodyAfterTheTimeOutShowsTheNoticeOnce) {
  server_->Reply("slow", kHead + "Results:[UPTODATE:YES%%]\nNews:[a long item that never ends");
  ASSERT_EQ(manager_->StartQuery(gCString(host::ToUtf16(server_->Address() + "|/headstall/slow?").c_str())),
            kResultSuccess);
  // Waiting for body bytes, not just the head, puts the session in the state where closing it
  // completes a partial reply.
  ASSERT_TRUE(RunUntil(*manager_, [this] { return manager_->GetSession()->GetTransferred() > 0; }));
  clock().AdvanceMs(CLMUTransferManager::kQueryTimeoutMs + 1);
  manager_->Poll();
  // The second poll shows that neither the failure message nor the box is repeated once the check
  // has ended.
  manager_->Poll();
  EXPECT_EQ(Count(log_, MsgUpdateFailed), 1);
  EXPECT_EQ(Count(log_, MsgUpdateResult), 0);
  ASSERT_EQ(headless().message_boxes().size(), 1u);
  EXPECT_EQ(headless().message_boxes()[0].caption, std::u16string(CLMUTransferManager::GetText(kUpdateNoticeCaption).GetText()));
}

TEST_F(UpdateTest, ASecondCheckRetiresTheFirstSilently) {
  server_->Reply("first", kHead + "Results:[UPTODATE:NO%%]\nNews:[first%%]");
  server_->Reply("second", kHead + "Results:[UPTODATE:YES%%]\nNews:[second%%]");
  ASSERT_EQ(manager_->StartQuery(gCString(host::ToUtf16(server_->Address() + "|/headstall/first?").c_str())),
            kResultSuccess);
  // The pointer is used only in the wait below. The second check retires this session, and by the
  // end no retired session is left.
  CLMUHTTPSession* first = manager_->GetSession();
  ASSERT_TRUE(RunUntil(*manager_, [first] { return first->HasHeaders() != 0; }));
  ASSERT_TRUE(Check("second"));
  EXPECT_EQ(Result(), (std::vector<std::string>{", YES", "", "second"}));
  EXPECT_EQ(Count(log_, MsgUpdateResult), 1);
  EXPECT_EQ(Count(log_, MsgUpdateFailed), 0);
  EXPECT_EQ(manager_->GetRetiredCount(), 0);
}

// Stopping a check (the pane closed) ends it without a failure or a reply, and leaves nothing to poll.
TEST_F(UpdateTest, StoppingACheckEndsItQuietly) {
  server_->Reply("stopped", kHead + "Results:[UPTODATE:YES%%]\nNews:[x");
  ASSERT_EQ(manager_->StartQuery(gCString(host::ToUtf16(server_->Address() + "|/headstall/stopped?").c_str())),
            kResultSuccess);
  ASSERT_TRUE(RunUntil(*manager_, [this] { return manager_->GetSession()->HasHeaders() != 0; }));
  // Starting has already logged its lines, so the log is emptied to show only what stopping adds.
  log_.clear();
  EXPECT_EQ(manager_->Stop(), kResultSuccess);
  // A stopped check drops its session at once, whereas a cancelled download keeps it until the
  // next poll.
  EXPECT_EQ(manager_->GetSession(), nullptr);
  EXPECT_FALSE(manager_->IsBusy());
  EXPECT_TRUE(log_.empty());
  EXPECT_TRUE(headless().message_boxes().empty());
}

TEST_F(UpdateTest, DeletingTheManagerMidTransferSendsNothing) {
  server_->Reply("held", kHead + "Results:[UPTODATE:YES%%]\nNews:[x");
  ASSERT_EQ(manager_->StartQuery(gCString(host::ToUtf16(server_->Address() + "|/headstall/held?").c_str())),
            kResultSuccess);
  ASSERT_TRUE(RunUntil(*manager_, [this] { return manager_->GetSession()->HasHeaders() != 0; }));
  log_.clear();
  // The recorders are still the targets here, so a message sent on deletion would show in the log.
  // The later reset in TearDown then finds an empty pointer and does nothing.
  manager_.reset();
  EXPECT_TRUE(log_.empty());
  EXPECT_TRUE(headless().message_boxes().empty());
}

TEST_F(UpdateTest, TheCheckRequestCarriesItsKeysInOrderEncoded) {
  gCString spec;
  // The result has the form StartQuery takes. "updates.lumivor.invalid|" is 24 characters long, so
  // the request target begins at index 24.
  ASSERT_EQ(manager_->BuildCheckRequest(spec), kResultSuccess);
  // The defaults point nowhere that resolves.
  EXPECT_EQ(std::string(spec.GetAscii()).substr(0, 24), "updates.lumivor.invalid|");
  const std::string target = std::string(spec.GetAscii()).substr(24);
  EXPECT_EQ(target.substr(0, target.find('?') + 1), "/LMU/news_v5.php?");
  // The build string is the commit or "unknown"; everything else is known.
  const std::string query = target.substr(target.find('?') + 1);
  EXPECT_EQ(query.substr(0, query.find("&buildstring=")), "lang=ENGLISH&version=0.1.0&buildtype=LINUX");
  EXPECT_EQ(query.substr(query.find("&platform=")), "&platform=LINUX");

  // A results block with "News:[" on the same line is enough for a successful check, though it
  // lists no news.
  server_->Reply("request", kHead + "Results:[UPTODATE:YES%%]News:[");
  const std::string sent = server_->Address() + "|/plain/request?lang=" + "a b&c%/\xC3\xA9";
  ASSERT_EQ(manager_->StartQuery(gCString(host::ToUtf16(sent).c_str())), kResultSuccess);
  ASSERT_TRUE(RunUntil(*manager_, [this] { return Count(log_, MsgUpdateResult) > 0; }));
  // The session escapes what may not stand in a request line and keeps HTTP/1.0.
  EXPECT_EQ(server_->Requests().back(), "GET /plain/request?lang=a%20b&c%25/%C3%A9 HTTP/1.0");
}

// The settings point both requests at the server, which sees them as sent.
TEST_F(UpdateTest, TheSettingsChooseWhereBothRequestsGo) {
  app_->settings = {{"Update/CheckAddress", server_->Address()},
                    {"Update/CheckTarget", "/plain/news?"},
                    {"Update/DownloadHost", server_->Address()},
                    {"Update/DownloadPath", "/plain/file"}};
  server_->Reply("news", kHead + "Results:[UPTODATE:YES%%]News:[");
  // A fail type of 2 ends the download with MsgDownloadDone without a file, which is all this test
  // needs to wait for.
  server_->Reply("file", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nLMU-FailType: 2\r\n\r\n");
  gCString spec;
  ASSERT_EQ(manager_->BuildCheckRequest(spec), kResultSuccess);
  ASSERT_EQ(manager_->StartQuery(spec), kResultSuccess);
  ASSERT_TRUE(RunUntil(*manager_, [this] { return Count(log_, MsgUpdateResult) > 0; }));
  ASSERT_EQ(manager_->RequestUpdateInfo(), kResultSuccess);
  ASSERT_TRUE(RunUntil(*manager_, [this] { return Count(log_, MsgDownloadDone) > 0; }));
  const std::vector<std::string> requests = server_->Requests();
  ASSERT_GE(requests.size(), 2u);
  // The server also remembers requests of earlier tests, so the two of this test are taken from
  // the end: the check first, then the download.
  const std::string check = requests[requests.size() - 2], download = requests.back();
  // "buildstring=" has 12 characters. The value runs from behind it to "&platform" and is cut out
  // because it depends on the build.
  const std::string build = check.substr(check.find("buildstring=") + 12, check.find("&platform") - check.find("buildstring=") - 12);
  EXPECT_FALSE(build.empty());
  EXPECT_EQ(check, "GET /plain/news?lang=ENGLISH&version=0.1.0&buildtype=LINUX&buildstring=" + build +
                       "&platform=LINUX HTTP/1.0");
  EXPECT_EQ(download, "GET http://" + server_->Address() + "/plain/file?lang=ENGLISH&version=0.1.0&buildstring=" +
                          build + "&platform=LINUX HTTP/1.0");
}

TEST(UpdateReplyTest, TheBodyMayHoldOneMebibyte) {
  for (const size_t size : {size_t{1} << 20, (size_t{1} << 20) + 1}) {
    std::string body = "Results:[UPTODATE:YES%%]\nNews:[";
    const std::string end = "%%]";
    // The opening takes 31 bytes and the end 3, so the exact mebibyte needs 1,048,542 filler
    // letters. That size is accepted; with one byte more the parser returns kResultReadWrite.
    body += std::string(size - body.size() - end.size(), 'n') + end;
    gCMemFile file;
    ASSERT_EQ(file.WriteData(body.data(), static_cast<int64_t>(body.size())), kResultSuccess);
    CLMUTransferManager manager;
    EXPECT_EQ(ParseUpdateReply(&manager, &file), size == (size_t{1} << 20) ? kResultSuccess : kResultReadWrite) << size;
  }
}

}  // namespace
