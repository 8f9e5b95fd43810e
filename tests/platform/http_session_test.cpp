/*
 * Runs a client HTTP session against a transport held in memory and checks the body it keeps, the
 * state it reaches and the callbacks it makes. A test queues a request, puts strings into the
 * transport and calls OnReceive after each one, so the test itself decides where a response is
 * split. OnClosed plays the end of the connection, and several outcomes are settled only there.
 * Queued requests go out through PollSession, which only the tests of the sent text call. The
 * remaining tests call the header parser and the percent decoder directly, feed in mutated
 * responses, or write a body to a real file.
 */
#include "platform/net/http_session.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/http_test_support.h"
#include "support/resource_test_files.h"
#include "support/test_host.h"

namespace {

using lmtest::BodyText;
using lmtest::MemoryTransport;
using lmtest::SessionLog;
using lmtest::Text;

// A client session over a memory transport, its request queued as a start would.
class HttpMemoryTest : public lmtest::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    session.SetTransport(&transport);
    session.SetTimeouts(0, 0);
    // Attached before any request is queued, so the log misses no callback of the test.
    log.Attach(session);
  }
  // An empty path leaves the body in memory, where BodyText reads it. The ASSERT ends only this
  // helper, not the test that called it.
  void Start(const char* path = "") {
    ASSERT_EQ(session.SendGetRequest(Text("/x"), gCString(), Text(path), 0), kResultSuccess);
  }
  // Each string arrives as one read.
  void Deliver(const std::vector<std::string>& reads) {
    for (const std::string& read : reads) {
      transport.reads.push_back(read);
      // Only the answer to the final read is kept: after several reads, last says nothing about
      // the earlier ones.
      last = session.OnReceive();
    }
  }

  // Declared before the session, which keeps a pointer to it, so it is destroyed after the
  // session.
  MemoryTransport transport;
  CHTTPSession session;
  SessionLog log;
  gResult last = kResultSuccess;
};

TEST_F(HttpMemoryTest, SizedBodyInTheSameReadAsTheHead) {
  Start();
  // The blank line ends the head and the five bytes behind it are already the whole body, so the
  // finish is reported inside this one OnReceive, before any close.
  Deliver({"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"});
  EXPECT_EQ(BodyText(session), "hello");
  EXPECT_EQ(session.GetTransferred(), 5u);
  EXPECT_EQ(log.finished, 1);
  EXPECT_EQ(log.finished_complete, 1);
  EXPECT_EQ(log.finished_count, 5u);
  EXPECT_EQ(session.IsDone(), 1);
  session.OnClosed();
  EXPECT_EQ(session.GetState(), CTCPSocket::kStateClosed);
  EXPECT_EQ(log.finished, 1) << "once, although the close finishes again";
}

TEST_F(HttpMemoryTest, HeadSplitInsideAFieldName) {
  Start();
  Deliver({"HTTP/1.1 200 OK\r\nCont"});
  // No blank line has come yet, so the session must hold on to "Cont" and join it to the next
  // read. Parsing each read by itself would lose the length.
  EXPECT_EQ(session.IsBodyPhase(), 0);
  Deliver({"ent-Length: 3\r\n\r\nabc"});
  EXPECT_EQ(BodyText(session), "abc");
  EXPECT_EQ(log.finished, 1);
}

TEST_F(HttpMemoryTest, StatusWithoutVersionAndZeroLength) {
  Start();
  // The status line has neither a version number nor a reason text. A length of 0 is met as soon
  // as the head ends, so the finish comes without a single body byte.
  Deliver({"HTTP 200\r\nContent-Length: 0\r\n\r\n"});
  EXPECT_EQ(session.GetStatus(), 200);
  EXPECT_EQ(log.finished, 1);
  EXPECT_EQ(log.finished_complete, 1);
}

TEST_F(HttpMemoryTest, NotFoundInSeveralReads) {
  Start();
  Deliver({"HTTP/1.1 404 Not Found\r\n", "Content-Length: 9\r\n\r\n", "not found"});
  // All 9 announced bytes arrived, yet the status decides: the failure callback runs once, the
  // body is not kept and no finish is reported. The state moves on to kStateFailed only with the
  // close.
  EXPECT_EQ(session.GetState(), CTCPSocket::kStateClosedError);
  EXPECT_EQ(log.failures, 1);
  EXPECT_EQ(BodyText(session), "");
  session.OnClosed();
  EXPECT_EQ(session.GetState(), CTCPSocket::kStateFailed);
  EXPECT_EQ(log.finished, 0);
}

// Unlike the 404 above, which needs the close to get there, a first line that is not HTTP puts the
// session into kStateFailed during the receive.
TEST_F(HttpMemoryTest, NotHttpFailsAtOnce) {
  Start();
  Deliver({"SSH-2.0-OpenSSH\r\n\r\n"});
  // The failure callback answered 0, so the receive does too.
  EXPECT_EQ(last, kResultSuccess);
  EXPECT_EQ(log.failures, 1);
  EXPECT_EQ(session.GetState(), CTCPSocket::kStateFailed);
  EXPECT_EQ(session.IsDone(), 1);
}

// With read until close, the chunk framing is counted: 5 + 2, then 2 for the last chunk.
TEST_F(HttpMemoryTest, ChunkedBodyReadUntilClose) {
  session.SetReadUntilClose(1);
  Start();
  Deliver({"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n"});
  // The size line "5\r\n" is not part of the count, only the five data bytes and the CR LF behind
  // them. In the same way "0\r\n" adds nothing below and the final CR LF adds 2.
  EXPECT_EQ(session.GetTransferred(), 7u);
  Deliver({"0\r\n\r\n"});
  EXPECT_EQ(session.GetTransferred(), 9u);
  // The last chunk has arrived, but with read until close the finish waits for OnClosed.
  EXPECT_EQ(log.finished, 0);
  session.OnClosed();
  EXPECT_EQ(BodyText(session), "hello");
  EXPECT_EQ(log.finished, 1);
  EXPECT_EQ(session.GetState(), CTCPSocket::kStateClosed);
}

// Every byte a read of its own: chunk-size lines and chunk data split anywhere.
TEST_F(HttpMemoryTest, ChunkedBodyByteByByte) {
  Start();
  // Mixes the forms a chunked body may take: a coding name in another case, an extension after the
  // size, eight digits with leading zeros, and a trailer field. Hex E is 14: " in" is 3 bytes, the
  // two CR LF pairs are 4 and "chunks." is 7, so those line ends are data and must stay in the
  // body.
  const std::string response =
      "HTTP/1.1 200 OK\r\ntransfer-encoding: Chunked\r\n\r\n4;name=x\r\nWiki\r\n00000005\r\npedia\r\n"
      "E\r\n in\r\n\r\nchunks.\r\n0\r\nTrailer: t\r\n\r\n";
  for (const char c : response) Deliver({std::string(1, c)});
  EXPECT_EQ(last, kResultSuccess);
  session.OnClosed();
  EXPECT_EQ(BodyText(session), "Wikipedia in\r\n\r\nchunks.");
  EXPECT_EQ(session.GetState(), CTCPSocket::kStateClosed);
  EXPECT_EQ(log.finished_complete, 1);
}

// Bodies that end early fail, whatever the framing and read-until-close.
TEST_F(HttpMemoryTest, TruncatedBodiesFail) {
  // The sized cases bring 4 of 10 bytes. The third brings a whole chunk but no chunk of size 0,
  // and the fourth brings 4 of the 8 bytes its size line promises.
  const struct {
    const char* name;
    const char* response;
    int32_t read_until_close;
  } cases[] = {
      {"sized", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n1234", 0},
      {"sized, read until close", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n1234", 1},
      {"chunked without its last chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nabcd\r\n", 0},
      {"chunk cut in its data", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n8\r\nabcd", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // These locals hide the fixture's members of the same names, so each case starts with a fresh
    // session, a log at zero and no reads left over.
    MemoryTransport transport;
    CHTTPSession session;
    SessionLog log;
    session.SetTransport(&transport);
    session.SetTimeouts(0, 0);
    session.SetReadUntilClose(c.read_until_close);
    log.Attach(session);
    ASSERT_EQ(session.SendGetRequest(Text("/x"), gCString(), gCString(), 0), kResultSuccess);
    transport.reads.push_back(c.response);
    session.OnReceive();
    // The close is what turns a body still waiting for bytes into an incomplete one.
    session.OnClosed();
    EXPECT_EQ(session.GetState(), CTCPSocket::kStateClosedError);
    EXPECT_EQ(log.incompletes, 1);
    EXPECT_EQ(log.finished, 0);
  }
}

// Malformed numbers and codings stop the session; a body over the limit stops it too.
TEST_F(HttpMemoryTest, StrictSizesAndLimits) {
  // A malformed head field or status ends in kStateFailed. A broken chunk, or a body over the
  // limit, ends in kStateClosedError, even when the Content-Length alone gives the excess away.
  // Hex 7D0 is 2000, twice the limit set below; nine hex digits, 100000000, are 2 to the power 32
  // and no longer fit in 32 bits. In the chunk of size 2, "cd" stands where its CR LF belongs.
  const struct {
    const char* name;
    const char* response;
    int32_t state;
  } cases[] = {
      {"length with letters", "HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\n\r\n", CTCPSocket::kStateFailed},
      {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", CTCPSocket::kStateFailed},
      {"length of 16 digits", "HTTP/1.1 200 OK\r\nContent-Length: 1000000000000000\r\n\r\n", CTCPSocket::kStateFailed},
      {"an unknown coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", CTCPSocket::kStateFailed},
      {"status of two digits", "HTTP/1.1 20 OK\r\n\r\n", CTCPSocket::kStateFailed},
      {"range past its total", "HTTP/1.1 206 OK\r\nContent-Range: bytes 5-10/8\r\n\r\n", CTCPSocket::kStateFailed},
      {"chunk size of letters", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", CTCPSocket::kStateClosedError},
      {"chunk size of nine digits", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n100000000\r\n", CTCPSocket::kStateClosedError},
      {"chunk without its CR LF", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabcd\r\n", CTCPSocket::kStateClosedError},
      {"length over the limit", "HTTP/1.1 200 OK\r\nContent-Length: 2000\r\n\r\n", CTCPSocket::kStateClosedError},
      {"chunk over the limit", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7D0\r\n", CTCPSocket::kStateClosedError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryTransport transport;
    CHTTPSession session;
    SessionLog log;
    session.SetTransport(&transport);
    session.SetTimeouts(0, 0);
    session.SetBodyLimit(1000);
    log.Attach(session);
    ASSERT_EQ(session.SendGetRequest(Text("/x"), gCString(), gCString(), 0), kResultSuccess);
    transport.reads.push_back(c.response);
    session.OnReceive();
    EXPECT_EQ(session.GetState(), c.state);
    // Which of the two callbacks runs depends on the case; the sum checks that exactly one call
    // was made in total.
    EXPECT_EQ(log.failures + log.incompletes, 1);
    EXPECT_EQ(session.IsDone(), 1);
    EXPECT_EQ(log.finished, 0);
    // A close after the session has stopped must not turn the refusal into a finish.
    session.OnClosed();
    EXPECT_EQ(log.finished, 0);
  }
  // A head that never ends is refused once it passes its bound.
  Start();
  // The filler holds no line end, so only the size can stop this head: the 17 bytes of the status
  // line come on top of kMaxHeadBytes. This uses the fixture's session, which the loop left
  // untouched.
  Deliver({"HTTP/1.1 200 OK\r\n" + std::string(CHTTPSession::kMaxHeadBytes, 'x')});
  EXPECT_EQ(session.GetState(), CTCPSocket::kStateFailed);
}

// Without a length the body is read until the close instead of being dropped.
TEST_F(HttpMemoryTest, UnknownLengthIsReadUntilTheClose) {
  Start();
  Deliver({"HTTP/1.0 200 OK\r\n\r\nfirst ", "second"});
  // With neither a length nor chunks there is nothing the body could fall short of, so this close
  // is a normal end, while in TruncatedBodiesFail it is an error.
  session.OnClosed();
  EXPECT_EQ(BodyText(session), "first second");
  EXPECT_EQ(session.GetState(), CTCPSocket::kStateClosed);
  EXPECT_EQ(log.finished_complete, 1);
}

TEST_F(HttpMemoryTest, HeaderFieldTable) {
  // For a range the expected value is the total behind the slash, not the size of the part:
  // 100-199/1000 gives 1000, not 100. A unit other than bytes is accepted but leaves the value at
  // 0.
  const struct {
    const char* line;
    uint64_t expected;
  } cases[] = {
      {"content-length: 42", 42},
      {"Content-Length:42", 42},
      {"  Content-Length  :  42  ", 42},
      {"CONTENT-RANGE: bytes 100-199/1000", 1000},
      {"Content-Range: bytes=100-199/1000", 1000},
      {"Content-Range: items 1-2/3", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    CHTTPSession fields;
    gCString first;
    CHTTPFieldArray names, values;
    const std::string text = std::string("HTTP/1.1 200 OK\r\n") + c.line + "\r\n\r\n";
    // Works in two steps: ParseHeaderBlock only splits the block into a first line, names and
    // values, and ParseResponseField then takes the meaning of one pair into the session.
    ASSERT_EQ(fields.ParseHeaderBlock(Text(text.c_str()), first, names, values), kResultSuccess);
    ASSERT_EQ(names.GetCount(), 1);
    EXPECT_EQ(fields.ParseResponseField(names[0], values[0]), kResultSuccess);
    EXPECT_EQ(fields.GetExpected(), c.expected);
  }
  CHTTPSession fields;
  gCString first;
  CHTTPFieldArray names, values;
  ASSERT_EQ(fields.ParseHeaderBlock(Text("HTTP/1.1 200 OK\r\nNoColonHere\r\nContent-Length: 5\r\nContent-Length: "
                                         "7\r\nContent-Range: bytes 0-9/10\r\n\r\n"),
                                    first, names, values),
            kResultSuccess);
  EXPECT_STREQ(first.GetAscii(), "HTTP/1.1 200 OK");
  ASSERT_EQ(names.GetCount(), 4);
  // Names come back in upper case, whatever case was sent. A line without a colon is not refused:
  // it becomes a name with an empty value.
  EXPECT_STREQ(names[0].GetAscii(), "NOCOLONHERE");
  EXPECT_TRUE(values[0].IsEmpty());
  fields.ParseResponseField(names[1], values[1]);
  fields.ParseResponseField(names[2], values[2]);
  EXPECT_EQ(fields.GetExpected(), 5u) << "the first length wins";
  fields.ParseResponseField(names[3], values[3]);
  EXPECT_EQ(fields.GetExpected(), 10u) << "a range replaces it";
  CHTTPFieldArray none_names, none_values;
  EXPECT_EQ(fields.ParseHeaderBlock(Text("HTTP/1.1 200 OK\r\n\r\n"), first, none_names, none_values), kResultSuccess);
  EXPECT_EQ(none_names.GetCount(), 0);
  // The blank line that ends the head is absent here, so the block is refused, while a head with
  // no fields at all is accepted above.
  EXPECT_EQ(fields.ParseHeaderBlock(Text("HTTP/1.1 200 OK\r\nA: b\r\n"), first, none_names, none_values), 1);
  // Joining mismatched arrays changes nothing.
  gCString text = Text("GET / ");
  none_names.Append(Text("X:"));
  EXPECT_EQ(fields.JoinHeaderLines(none_names, none_values, text), 1);
  EXPECT_STREQ(text.GetAscii(), "GET / ");
}

// No caller can add a line to the request: a CR or LF in a field refuses it, and the target is
// percent-encoded.
TEST_F(HttpMemoryTest, OutsideTextNeverShapesTheRequest) {
  session.callbacks.request_headers = {[](CHTTPFieldArray& names, CHTTPFieldArray& values, void*) -> gResult {
                                         names.Append(Text("X-Note:"));
                                         values.Append(Text("a\r\nInjected: 1"));
                                         return kResultSuccess;
                                       },
                                       nullptr};
  EXPECT_EQ(session.SendGetRequest(Text("/x"), gCString(), gCString(), 0), kResultBadParameter);
  // The refusal comes before anything is queued, so no part of the request can go out later.
  EXPECT_EQ(session.GetSendQueue().GetCount(), 0);
  // Removes the callback so that the next refusal can only come from the agent text.
  session.callbacks.request_headers = {};
  session.SetAgent(Text("agent\nX: y"));
  EXPECT_EQ(session.SendGetRequest(Text("/x"), gCString(), gCString(), 0), kResultBadParameter);
  session.SetAgent(Text("Lumivor"));
  // An escape that is already valid, %41, stays as it is, while the percent sign of %zz becomes
  // %25 because no two hex digits follow it. Slash and colon pass unchanged; the space, CR, LF,
  // DEL, quote, angle brackets and both bytes of the non-ASCII letter are escaped.
  ASSERT_EQ(session.SendGetRequest(Text("/a b\r\nHost: evil/%zz%41\x7f\xc3\xa9\"<>"), gCString(), gCString(), 0),
            kResultSuccess);
  session.PollSession();
  EXPECT_EQ(transport.sent.substr(0, transport.sent.find("\r\n")),
            "GET /a%20b%0D%0AHost:%20evil/%25zz%41%7F%C3%A9%22%3C%3E HTTP/1.1");
}

TEST_F(HttpMemoryTest, WouldBlockKeepsTheRequestQueued) {
  Start();
  // From here IsWritable answers 0, and a Send would give a count of -1 with kResultNetwork.
  // PollSession must take this as a wait, not as an error, and keep the request for the next poll.
  transport.writable = 0;
  EXPECT_EQ(session.PollSession(), kResultSuccess);
  EXPECT_GT(session.GetSendQueue().GetCount(), 0);
  transport.writable = 1;
  EXPECT_EQ(session.PollSession(), kResultSuccess);
  EXPECT_EQ(session.GetSendQueue().GetCount(), 0);
  // Searching backwards from position 0 can match only at the very start, so this is a test for a
  // prefix.
  EXPECT_EQ(transport.sent.rfind("GET /x HTTP/1.1\r\n", 0), 0u);
}

TEST_F(HttpMemoryTest, StateChangeErrorsAreShownOncePerChange) {
  // Replaces the log's own state callback, so log.states stays empty in this test. The error it
  // returns must not hold the session back, which still reaches kStateClosed.
  session.callbacks.state_change = [](CHTTPSession*) -> gResult { return kResultGenericFailure; };
  Start();
  Deliver({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"});
  session.OnClosed();
  EXPECT_EQ(session.GetState(), CTCPSocket::kStateClosed);
  EXPECT_EQ(headless().message_boxes().size(), 1u);
}

TEST(HttpServerTextTest, PercentEscapesAndTextPaths) {
  const struct {
    const char* in;
    // Decoding is a single pass: "%2541" gives "%41", which is not decoded again. A percent sign
    // without two hex digits behind it stays as it is.
    const char* out;
  } escapes[] = {{"a%20b.bin", "a b.bin"}, {"%2541", "%41"}, {"100%", "100%"}, {"%zz", "%zz"}, {"%C3%A9", "\xc3\xa9"}};
  for (const auto& e : escapes) {
    gCString text = Text(e.in);
    CHTTPSession::DecodePercentEscapes(text);
    EXPECT_STREQ(text.GetAscii(), e.out) << e.in;
  }
  // An empty path counts as text, the extension is compared without regard to case, and a dot with
  // nothing behind it is no text extension.
  EXPECT_EQ(CHTTPSession::IsTextPath(gCString()), 1);
  EXPECT_EQ(CHTTPSession::IsTextPath(Text("index.HTML")), 1);
  EXPECT_EQ(CHTTPSession::IsTextPath(Text("notes.txt")), 1);
  EXPECT_EQ(CHTTPSession::IsTextPath(Text("a.bin")), 0);
  EXPECT_EQ(CHTTPSession::IsTextPath(Text("dot.")), 0);
}

// Mutated responses in random splits through the memory transport: no crash, no hang, and
// nothing kept beyond the body limit.
TEST(HttpFuzzTest, MutatedResponses) {
  const std::vector<std::string> seeds = {
      "HTTP/1.1 200 OK\r\nContent-Length: 11\r\nContent-Type: text/plain\r\n\r\nhello world",
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n",
      "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 2-5/10\r\nContent-Length: 4\r\n\r\nabcd",
      "HTTP/1.0 404 Not Found\r\n\r\nmissing",
      "HTTP/1.0 200 OK\r\n\r\nuntil the close",
  };
  const char* const splices[] = {"\r\n", "\r\n\r\n", ":", "0", "FFFFFFFF", "-", "/", " ", "\n", "%", "999999999999999"};
  // The fixed seed, with plain remainders instead of library distributions, gives the same inputs
  // on every run, so a failure can be repeated.
  std::mt19937 random(16);
  int inputs = 0;
  for (int round = 0; round < 30000; ++round) {
    std::string response = seeds[random() % seeds.size()];
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
      // The position may equal the size, meaning the end of the text. Insert, erase and resize
      // accept that; overwriting a byte does not, hence the check in case 0.
      const size_t at = random() % (response.size() + 1);
      switch (random() % 4) {
        case 0: if (at < response.size()) response[at] = static_cast<char>(random()); break;
        case 1: response.insert(at, splices[random() % std::size(splices)]); break;
        case 2: response.erase(at, random() % 6); break;
        default: response.resize(at); break;
      }
    }
    MemoryTransport transport;
    CHTTPSession session;
    session.SetTransport(&transport);
    session.SetTimeouts(0, 0);
    session.SetBodyLimit(64);
    session.SetReadUntilClose(static_cast<int32_t>(random() % 2));
    session.SendGetRequest(Text("/"), gCString(), gCString(), 0);
    for (size_t at = 0; at < response.size();) {
      // Pieces are 1 to 40 bytes long. The last substr is cut at the end of the text while at
      // still moves on by n, which ends the loop.
      const size_t n = 1 + random() % 40;
      transport.reads.push_back(response.substr(at, n));
      at += n;
      // Called for the remaining pieces even when the session has already ended itself, so it must
      // also withstand reads that come too late.
      session.OnReceive();
    }
    session.OnClosed();
    ++inputs;
    ASSERT_LE(session.GetBodyMemory().GetSize(), 64) << response;
    // Whatever the mutation did, the session must have come to an end after the close; whether it
    // succeeded does not matter here.
    ASSERT_EQ(session.IsDone(), 1);
  }
  RecordProperty("inputs", inputs);
  EXPECT_EQ(inputs, 30000);
}

// A body written to a file takes the file's name only when it arrived whole; one that was not
// claimed by the body-file callback stays in memory when the session asks for that.
TEST_F(HttpMemoryTest, OnlyAWholeBodyBecomesTheFile) {
  lmtest::TempFolder folder;
  const gCString where = Text(folder.Path("").c_str());
  // The cut body goes first: the whole one leaves body.bin in the folder, and the check that no
  // such file exists would then fail.
  for (const bool whole : {false, true}) {
    CHTTPSession file_session;
    MemoryTransport reads;
    file_session.SetTransport(&reads);
    file_session.SetTimeouts(0, 0);
    ASSERT_EQ(file_session.SendGetRequest(Text("/x"), where, Text("body.bin"), 0), kResultSuccess);
    reads.reads.push_back(std::string("HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\n") + (whole ? "0123456789" : "0123"));
    file_session.OnReceive();
    file_session.OnClosed();
    EXPECT_EQ(file_session.GetState(), whole ? CTCPSocket::kStateClosed : CTCPSocket::kStateClosedError);
    EXPECT_EQ(std::filesystem::exists(folder.Path("body.bin")), whole) << whole;
  }
  // The log sets no body-file callback, so nothing claims this body and it goes to memory although
  // a folder and a name are given.
  session.SetMemoryUnlessClaimed(1);
  ASSERT_EQ(session.SendGetRequest(Text("/x"), where, Text("kept.bin"), 0), kResultSuccess);
  Deliver({"HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nabcd"});
  session.OnClosed();
  EXPECT_EQ(BodyText(session), "abcd");
  EXPECT_FALSE(std::filesystem::exists(folder.Path("kept.bin")));
}

}  // namespace
