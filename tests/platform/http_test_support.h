#pragma once
// Test helpers for the HTTP session: a memory transport that hands a session prepared reads, and
// a recorder of the session's callbacks.

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/net/http_session.h"

namespace lmtest {

class MemoryTransport : public CHTTPTransport {
 public:
  gResult Send(int32_t& count, CMemBlockT<uint8_t>& buffer) override {
    if (!writable) {
      count = -1;
      return kResultNetwork;
    }
    sent.append(reinterpret_cast<const char*>(buffer.GetData()), static_cast<size_t>(count));
    buffer.Resize(0, 0);
    return kResultSuccess;
  }
  gResult Receive(int32_t& count, CMemBlockT<uint8_t>& buffer) override {
    if (reads.empty()) {
      count = 0;
      return kResultNetwork;
    }
    std::string& next = reads.front();
    const auto n = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(count), next.size()));
    std::memcpy(buffer.GetData(), next.data(), static_cast<size_t>(n));
    next.erase(0, static_cast<size_t>(n));
    if (next.empty()) reads.pop_front();
    count = n;
    return kResultSuccess;
  }
  int32_t IsWritable() override { return writable; }

  std::deque<std::string> reads;
  std::string sent;
  int32_t writable = 1;
};

// Counts the callbacks and keeps what they were given.
struct SessionLog {
  int failures = 0;
  int incompletes = 0;
  int finished = 0;
  int32_t finished_complete = -1;
  uint32_t finished_count = 0;
  std::vector<int32_t> states;

  void Attach(CHTTPSession& session) {
    session.callbacks.failure = {&Failure, this};
    session.callbacks.incomplete = {&Incomplete, this};
    session.callbacks.download_finished = {&Finished, this};
    session.callbacks.state_change = &StateChange;
    logs().push_back({&session, this});
  }
  ~SessionLog() {
    auto& all = logs();
    all.erase(std::remove_if(all.begin(), all.end(), [this](const auto& p) { return p.second == this; }), all.end());
  }

 private:
  static std::vector<std::pair<CHTTPSession*, SessionLog*>>& logs() {
    static std::vector<std::pair<CHTTPSession*, SessionLog*>> all;
    return all;
  }
  static gResult Failure(CHTTPSession*, void* user) {
    ++static_cast<SessionLog*>(user)->failures;
    return kResultSuccess;
  }
  static gResult Incomplete(CHTTPSession*, void* user) {
    ++static_cast<SessionLog*>(user)->incompletes;
    return kResultSuccess;
  }
  static gResult Finished(CHTTPSession*, const gCString&, const gCString&, int32_t complete, uint32_t count,
                          void* user) {
    auto* log = static_cast<SessionLog*>(user);
    ++log->finished;
    log->finished_complete = complete;
    log->finished_count = count;
    return kResultSuccess;
  }
  static gResult StateChange(CHTTPSession* session) {
    for (const auto& [s, log] : logs()) {
      if (s == session) log->states.push_back(session->GetState());
    }
    return kResultSuccess;
  }
};

inline std::string BodyText(CHTTPSession& session) {
  gCMemFile& body = session.GetBodyMemory();
  return std::string(reinterpret_cast<const char*>(body.GetData()), static_cast<size_t>(body.GetSize()));
}

inline gCString Text(const char* text) {
  gCString result;
  result.SetAscii(text);
  return result;
}

}  // namespace lmtest
