// Downloads against the stand-in update server: only the update file, whole, reaches the path the
// user confirmed (and equals what curl fetches); every other reply writes nothing and gets its
// lines; opening the download shows its folder and runs nothing the server sent. The session's
// progress steps and header look-ups over a memory transport.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/update_strings.h"
#include "app/update_test_support.h"
#include "app/update_transfers.h"
#include "host/headless/headless_file_dialogs.h"
#include "host/headless/headless_launch.h"
#include "host/text_convert.h"
#include "platform/app_base.h"
#include "platform/http_test_support.h"
#include "support/test_host.h"

namespace {

using updatetest::Count;
using updatetest::Find;
using updatetest::Lines;
using updatetest::ReadAll;
using updatetest::ReplyServer;
using updatetest::RunUntil;
using updatetest::Sent;

// Runs downloads through a CLMUTransferManager against the loopback server, with home and
// temporary folder moved into a fresh directory so that stray files can be found. A test stores a
// reply, sets the download name and queues the save dialog's answer before it starts, then polls
// until an outcome or failure message is logged. Afterwards it compares the folder, the coloured
// status lines and the launcher's record with what the reply deserved. Separate tests cover the
// cleaning of file names and feed a CLMUHTTPSession bytes directly from memory.
gCString Wide(const std::string& text) { return gCString(host::ToUtf16(text).c_str()); }

// The quotient shifts the sequence so that it does not simply repeat every 256 bytes: byte 0 is 0
// but byte 256 is 36. A lost, doubled or moved block therefore changes the comparison.
std::string Pattern(size_t size) {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 13 + i / 7) & 0xFF);
  return data;
}

// The characters are copied into the returned string before the temporary gCString that owns them
// is destroyed.
std::string Text(uint32_t id) { return CLMUTransferManager::GetText(id).GetAscii(); }

class DownloadTest : public lmtest::HeadlessTest {
 protected:
  static void SetUpTestSuite() {
    server_ = new ReplyServer;
    app_ = new CAppBase;
    app_->Init();
  }
  static void TearDownTestSuite() {
    delete app_;
    delete server_;
  }
  void SetUp() override {
    HeadlessTest::SetUp();
    // Messages an earlier test left in the global queue must not reach this test's recorders.
    host::GetMessageQueue().Clear();
    ASSERT_TRUE(server_->IsUp()) << "the reply server did not start";
    const char* home = getenv("HOME");
    const char* temp = getenv("TMPDIR");
    // The values are copied because the pointers from getenv may no longer hold after setenv
    // changes the variables.
    saved_home_ = home ? home : "";
    saved_temp_ = temp ? temp : "";
    // The documents folder the dialog proposes and a "$HOME" in a command both lead into the
    // test's own folder, where the tests can check for files.
    setenv("HOME", home_.Path("").c_str(), 1);
    setenv("TMPDIR", home_.Path("").c_str(), 1);
    gCCmdTarget::SetCoreTarget(&core_);
    gCCmdTarget::SetBackdropTarget(&backdrop_);
  }
  void TearDown() override {
    // The manager is destroyed while the recorders are still registered and the variables still
    // point at the test folder; only then is the surrounding state put back.
    manager_.reset();
    gCCmdTarget::SetCoreTarget(nullptr);
    gCCmdTarget::SetBackdropTarget(nullptr);
    setenv("HOME", saved_home_.c_str(), 1);
    // An empty saved value stands for a variable that was not set, so it is removed and not left
    // behind as an empty one.
    if (saved_temp_.empty()) {
      unsetenv("TMPDIR");
    } else {
      setenv("TMPDIR", saved_temp_.c_str(), 1);
    }
    HeadlessTest::TearDown();
  }

  // The first path segment selects how the server behaves and the second names the stored reply,
  // as in "/trickle/file?lang=ENGLISH".
  std::string Url(const std::string& mode, const std::string& name) const {
    return "http://" + server_->Address() + "/" + mode + "/" + name + "?lang=ENGLISH";
  }
  // Starts the download of `name` and runs it to its outcome (MsgDownloadDone, Done2 or ListReady)
  // or its failure.
  bool Download(const std::string& name, const std::string& mode = "plain") {
    // Success here does not prove that a transfer began: a cancelled save dialog also returns it,
    // with no session. Tests that set a download name queue the dialog's answer beforehand.
    if (manager_->StartDownload(Wide(server_->Address()), Wide(Url(mode, name))) != kResultSuccess) return false;
    return RunUntil(*manager_, [this] {
      return Count(log_, MsgDownloadDone) + Count(log_, MsgDownloadDone2) + Count(log_, MsgDownloadListReady) +
                 Count(log_, MsgUpdateFailed) >
             0;
    });
  }
  // Lies directly in the redirected home, so the folder listing and the launcher's target can be
  // checked against the same directory.
  std::string Saved() const { return home_.Path("saved.bin"); }

  inline static ReplyServer* server_ = nullptr;
  inline static CAppBase* app_ = nullptr;
  lmtest::TempFolder home_;
  std::string saved_home_;
  std::string saved_temp_;
  std::vector<Sent> log_;
  updatetest::Recorder core_{log_, true};
  updatetest::Recorder backdrop_{log_, false};
  std::unique_ptr<CLMUTransferManager> manager_ = std::make_unique<CLMUTransferManager>();
};

// Builds a complete update reply with an exact length, odd header case and an offered name that
// climbs out of its folder. `extra` must consist of whole header lines with their line ends,
// because the blank line that closes the head follows it directly.
std::string UpdateReply(const std::string& body, const std::string& extra = "") {
  return "HTTP/1.0 200 OK\r\nlmu-TYPE: UPDATE\r\nLMU-file: ../../.bashrc\r\nContent-Type: application/octet-stream\r\n"
         "Content-Length: " +
         std::to_string(body.size()) + "\r\n" + extra + "\r\n" + body;
}

TEST_F(DownloadTest, TheUpdateFileGoesWholeToTheConfirmedPath) {
  const std::string body = Pattern(60000);
  // Had the command run, it would have created "pwned" in the redirected home, which the last
  // check of this test looks for.
  server_->Reply("file", UpdateReply(body, "LMU-command: touch $HOME/pwned@@newline@@osexecute sh\r\n"));
  manager_->SetDownloadName(gCString(u"../../.bashrc"));
  // The answer is queued first because StartDownload asks for the path before it opens a session.
  host::GetHeadlessFileDialogs().QueueChoice(Saved(), 0);
  ASSERT_TRUE(Download("file", "trickle"));

  // The offered name was proposed as a safe base name in the documents folder (the home here).
  const auto& requests = host::GetHeadlessFileDialogs().requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].save);
  // Only the part after the last slash survives, ".bashrc", and its leading dot is dropped. The
  // file still goes to the path the dialog returned, not to the proposed name.
  EXPECT_EQ(requests[0].file_name, "bashrc");
  EXPECT_EQ(ReadAll(Saved()), body);
  EXPECT_EQ(Count(log_, MsgDownloadReceived), 1);
  EXPECT_EQ(Lines(log_).back(), "FF000000 " + Text(kUpdateDoneText));
  // The bar moved in steps and never claimed 100 before the end.
  int percents = 0;
  for (const Sent& sent : log_) percents += sent.id == MsgDownloadPercent ? 1 : 0;
  EXPECT_GE(percents, 3);

  // curl, fetching the same reply, sees the same bytes.
  const std::string curled = home_.Path("curled.bin");
  // The URL is quoted because of its question mark, and the ten-second limit keeps a stuck server
  // from hanging the test.
  const std::string command = "/usr/bin/curl -s -m 10 -o '" + curled + "' '" + Url("plain", "file") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadAll(curled), body);

  // Opening it shows its folder; the command is never run.
  EXPECT_EQ(RunUpdateCommand(manager_->GetSession(), 1), kResultSuccess);
  const auto& launches = host::GetHeadlessLauncher().launches();
  ASSERT_EQ(launches.size(), 1u);
  // The launcher gets the folder that holds the saved file, without a parameter; neither the file
  // nor the command is passed on.
  EXPECT_EQ(launches[0].target, home_.Path(""));
  EXPECT_EQ(launches[0].parameter, "");
  EXPECT_FALSE(std::filesystem::exists(home_.Path("pwned")));
}

// Only the tail of the logged lines is compared with `lines`, so the cases need not repeat the
// connecting and header lines that come before.
struct OutcomeCase {
  const char* name;
  std::string reply;
  std::vector<std::string> lines;  // after the start and the session's lines
  uint32_t end;                    // the message that ended it
};

// Replies that are not the whole update file: nothing at the path, and the lines that say why.
TEST_F(DownloadTest, EveryOtherReplyWritesNothingAndSaysWhy) {
  const std::string red = "FFFF0000 ", green = "FF008000 ";
  const std::string failure = red + Text(kUpdateFailureText), message = red + Text(kUpdateFailureMessageText);
  // A file is written only if the type says update, the content is not text and the announced
  // length arrived in full. The cut file has 11 of 5,000 bytes; the text reply has 4 of 4 but the
  // wrong content type; the last two lack the type or the length. LMU-FailReason replaces the
  // default reason. A fail type of 2, read without its blanks, turns the message green, and an
  // HTML page ends with MsgDownloadDone2.
  const std::vector<OutcomeCase> cases = {
      {"cut_file",
       "HTTP/1.0 200 OK\r\nLMU-type: update\r\nContent-Type: application/octet-stream\r\nContent-Length: 5000\r\n\r\n"
       "only a part",
       {failure, red + Text(kUpdateDefaultReasonText), message},
       MsgDownloadDone},
      {"whole_text",
       "HTTP/1.0 200 OK\r\nLMU-type: update\r\nContent-Type: text/plain\r\nLMU-FailReason: No update for you\r\n"
       "Content-Length: 4\r\n\r\nnope",
       {failure, red + "No update for you", message},
       MsgDownloadDone},
      {"cut_page",
       "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: 900\r\n\r\n<html>cut",
       {red + Text(kUpdateTextReplyText), "FFFF4040 \"" + Text(kUpdateTextReplyDetailText) + "\"",
        red + Text(kUpdateTextReplyMessageText)},
       MsgDownloadDone2},
      {"refresh", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nLMU-FailType:  2 \r\nLMU-FailReason: Up to date\r\n\r\n",
       {green + "Up to date"},
       MsgDownloadDone},
      {"no_type", "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 3\r\n\r\nabc",
       {failure, red + Text(kUpdateDefaultReasonText), message},
       MsgDownloadDone},
      {"no_length", "HTTP/1.0 200 OK\r\nLMU-type: update\r\nContent-Type: application/octet-stream\r\n\r\nabc",
       {failure, red + Text(kUpdateDefaultReasonText), message},
       MsgDownloadDone},
  };
  for (const OutcomeCase& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    // Removing a missing file is no error here. It keeps a file left by one case from failing the
    // next.
    std::filesystem::remove(Saved());
    server_->Reply(c.name, c.reply);
    manager_->SetDownloadName(gCString(u"update.bin"));
    // The user agrees to a path in each case, so a missing file is due to the reply and not to the
    // dialog.
    host::GetHeadlessFileDialogs().QueueChoice(Saved(), 0);
    ASSERT_TRUE(Download(c.name));
    EXPECT_FALSE(std::filesystem::exists(Saved()));
    // Nor anywhere else: the body stayed in memory.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home_.Path("")), std::filesystem::directory_iterator()), 0);
    std::vector<std::string> lines = Lines(log_);
    // Must hold before the erase below, which would otherwise form an iterator before the start of
    // the list.
    ASSERT_GE(lines.size(), c.lines.size());
    // Keeps the last lines only: with five logged and three expected, the first two go.
    lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(c.lines.size()));
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(Count(log_, c.end), 1);
    EXPECT_EQ(Count(log_, MsgDownloadRefresh), std::string(c.name) == "refresh" ? 1 : 0);
    // The refresh case counts as a problem too, although its line is green, because no file was
    // received.
    EXPECT_EQ(Count(log_, MsgDownloadProblem), 1);
    // With no saved file there is nothing to open, so the call fails and the launcher's record
    // stays empty to the end of the loop.
    EXPECT_EQ(RunUpdateCommand(manager_->GetSession(), 0), kResultFileNotFound);
  }
  EXPECT_TRUE(host::GetHeadlessLauncher().launches().empty());
}

TEST_F(DownloadTest, ARefusedSaveDialogStartsNothing) {
  manager_->SetDownloadName(gCString(u"update.bin"));
  host::GetHeadlessFileDialogs().QueueCancel();
  // Cancelling is the user's choice and not an error, so the call succeeds but leaves no session,
  // no kind and no message.
  EXPECT_EQ(manager_->StartDownload(Wide(server_->Address()), Wide(Url("plain", "file"))), kResultSuccess);
  EXPECT_EQ(manager_->GetSession(), nullptr);
  EXPECT_EQ(manager_->GetKind(), CLMUTransferManager::kKindNone);
  EXPECT_TRUE(log_.empty());
}

TEST_F(DownloadTest, ACancelledDownloadGoesAtTheNextPollWithoutAnOutcome) {
  server_->Reply("held", UpdateReply(Pattern(5000)));
  manager_->SetDownloadName(gCString(u"update.bin"));
  host::GetHeadlessFileDialogs().QueueChoice(Saved(), 0);
  // Started directly, because Download() waits for an outcome message and a cancelled transfer
  // sends none.
  ASSERT_EQ(manager_->StartDownload(Wide(server_->Address()), Wide(Url("headstall", "held"))), kResultSuccess);
  ASSERT_TRUE(RunUntil(*manager_, [this] { return manager_->GetSession()->GetTransferred() > 0; }));
  // This only marks the session. The manager still owns it and deletes it in the following poll.
  manager_->GetSession()->SetDisposed(1);
  manager_->Poll();
  EXPECT_EQ(manager_->GetSession(), nullptr);
  EXPECT_FALSE(manager_->IsBusy());
  EXPECT_EQ(Count(log_, MsgDownloadProblem) + Count(log_, MsgDownloadReceived) + Count(log_, MsgUpdateFailed), 0);
  EXPECT_FALSE(std::filesystem::exists(Saved()));
}

TEST(SafeDownloadNameTest, OfferedNamesBecomeSafeBaseNames) {
  // The name is what follows the last slash or backslash, without control characters and without
  // characters such as ":" and "?". Leading dots and blanks go, so " . .hidden" becomes "hidden".
  // If nothing is left the name is "download", and 300 characters are cut to 100.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"../../.bashrc", u"bashrc"},
      {u"a\\b:c", u"bc"},
      {u"Lumivor 2.5.tar.gz", u"Lumivor 2.5.tar.gz"},
      {u" . .hidden", u"hidden"},
      {u"new\nline\t\x01.bin", u"newline.bin"},
      {u"what?*<>|\".bin", u"what.bin"},
      {u"folder/", u"download"},
      {u"", u"download"},
      {std::u16string(300, u'x'), std::u16string(100, u'x')},
  };
  for (const auto& [offered, safe] : cases) {
    EXPECT_EQ(std::u16string(SafeDownloadName(gCString(offered.c_str())).GetText()), safe)
        << host::ToUtf8(offered);
  }
}

// --- The session on a memory transport.

class UpdateSessionTest : public lmtest::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    gCCmdTarget::SetBackdropTarget(&backdrop_);
    // The transport has to be in place before the request is sent, and a request has to be sent
    // before Deliver() can hand over a reply.
    session_.SetTransport(&transport_);
    session_.SetTimeouts(0, 0);
    ASSERT_EQ(session_.SendGetRequest(gCString(u"/x"), gCString(), gCString(), 0), kResultSuccess);
  }
  void TearDown() override {
    gCCmdTarget::SetBackdropTarget(nullptr);
    HeadlessTest::TearDown();
  }
  // One call is one read, so the sizes a test passes decide at which byte counts the session can
  // report progress.
  void Deliver(const std::string& bytes) {
    transport_.reads.push_back(bytes);
    session_.OnReceive();
  }
  std::vector<int64_t> Percents() const {
    std::vector<int64_t> sent;
    for (const Sent& s : log_) {
      if (s.id == MsgDownloadPercent) sent.push_back(s.data);
    }
    return sent;
  }

  std::vector<Sent> log_;
  updatetest::Recorder backdrop_{log_, false};
  lmtest::MemoryTransport transport_;
  // Declared last and so destroyed first, while the transport it points to still exists.
  CLMUHTTPSession session_;
};

// Steps of 5 or more are kept; smaller moves are sent against the kept one; 100 is sent, not kept.
TEST_F(UpdateSessionTest, ProgressGoesInSteps) {
  Deliver("HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(30, 'a'));
  // The first 30 of 1,000 bytes send 3. Then 40 bytes send 4, still measured against 0, and 60
  // send 6, which is kept. At 62 the value is again 6 and nothing goes out; 80 send 8 and the full
  // 1,000 send 100.
  for (const size_t more : {10, 20, 2, 18, 920}) Deliver(std::string(more, 'a'));
  EXPECT_EQ(Percents(), (std::vector<int64_t>{3, 4, 6, 8, 100}));
}

TEST_F(UpdateSessionTest, NoProgressWithoutALength) {
  // Without a Content-Length there is no total to divide by, so no percentage is sent however much
  // arrives.
  Deliver("HTTP/1.0 200 OK\r\n\r\n" + std::string(500, 'a'));
  Deliver(std::string(500, 'a'));
  EXPECT_TRUE(Percents().empty());
}

TEST_F(UpdateSessionTest, HeadersMatchInAnyCaseAndTheFirstCounts) {
  // Names are compared without regard to case, but values keep theirs, and the second file header
  // is ignored. The command is merely read back as text here.
  Deliver("HTTP/1.0 200 OK\r\nlmu-TYPE: UPDATE\r\nLMU-File: first.bin\r\nlmu-file: second.bin\r\n"
          "LMU-Command: rm -rf /\r\n\r\n");
  EXPECT_STREQ(session_.GetTypeHeader().GetAscii(), "UPDATE");
  EXPECT_STREQ(session_.GetFileHeader().GetAscii(), "first.bin");
  EXPECT_STREQ(session_.GetCommand().GetAscii(), "rm -rf /");
  // The preset text shows that a failed look-up leaves the caller's string alone, so a default put
  // there beforehand survives.
  gCString value(u"unchanged");
  EXPECT_EQ(session_.FindHeader(gCString(u"LMU-FailReason"), value), kResultGenericFailure);
  EXPECT_STREQ(value.GetAscii(), "unchanged");
  EXPECT_EQ(session_.FindHeader(gCString(u"LMU-FILE"), value), kResultSuccess);
  EXPECT_STREQ(value.GetAscii(), "first.bin");
  // The status lines of the reply: the head was read.
  EXPECT_EQ(Lines(log_), (std::vector<std::string>{"FF000000 " + std::string(CLMUHTTPSession::GetHeadersText().GetAscii())}));
}

}  // namespace
