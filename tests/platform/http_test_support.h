/*
 * Records what a session reports and converts between plain text and the types of the library.
 * Attach gives three callbacks the log's address as their user pointer; the state callback has no
 * such argument, so it finds its log by session in a static list. The session keeps the log's
 * address, so a log must not move or go away while callbacks can still come.
 */
#pragma once
// Test helpers for the HTTP session: the memory transport, and a recorder of the session's
// callbacks.

#include <algorithm>
#include <string>
#include <vector>

#include "platform/memory_transport.h"
#include "platform/net/http_session.h"

namespace lmtest {

// Counts the callbacks and keeps what they were given.
struct SessionLog {
  int failures = 0;
  int incompletes = 0;
  int finished = 0;
  // Stays at -1 until a finish is reported, which keeps "not finished" apart from a finish with
  // complete 0.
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
  // The list outlives the log, and a later session at the same address would otherwise match an
  // entry that points to a destroyed log.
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
