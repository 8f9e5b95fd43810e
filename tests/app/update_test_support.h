#pragma once
// Test helpers for the update service: the stand-in update server (tests/fixtures/update/
// reply_server.py) started for a suite and stopped by its pid, a recorder of what the service
// sends to the core and the backdrop, and a loop that runs the transfer to its end within a bound.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/update_transfers.h"
#include "foundation/cmd_target.h"
#include "foundation/command_messages.h"
#include "host/message_queue.h"
#include "host/messages.h"
#include "platform/net/resolver.h"
#include "support/resource_test_files.h"

extern char** environ;

namespace updatetest {

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The server, with its replies folder and request log.
class ReplyServer {
 public:
  ReplyServer() {
    std::filesystem::create_directories(folder_.Path("replies"));
    const std::string script = std::string(LM_TEST_FIXTURES) + "/update/reply_server.py";
    std::vector<std::string> args = {"/usr/bin/python3", script, folder_.Path("replies"), folder_.Path("port"),
                                     folder_.Path("log")};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid_ = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pid_ && port_ == 0 && std::chrono::steady_clock::now() < deadline) {
      const std::string text = ReadAll(folder_.Path("port"));
      if (!text.empty()) port_ = std::stoi(text);
      poll(nullptr, 0, 10);
    }
  }
  ~ReplyServer() {
    if (pid_) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  ReplyServer(const ReplyServer&) = delete;
  ReplyServer& operator=(const ReplyServer&) = delete;

  bool IsUp() const { return port_ != 0; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  void Reply(const std::string& name, const std::string& bytes) const {
    std::ofstream(folder_.Path("replies/" + name), std::ios::binary) << bytes;
  }
  // The request lines so far.
  std::vector<std::string> Requests() const {
    std::vector<std::string> lines;
    std::ifstream in(folder_.Path("log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  lmtest::TempFolder folder_;
  pid_t pid_ = 0;
  int port_ = 0;
};

// One message the service sent, with what its data or sender pointed at.
struct Sent {
  bool to_core;
  uint32_t id;
  int64_t data;
  std::string text;               // status and message lines
  std::vector<std::string> list;  // the result list
};

// Stands for the core and the backdrop; `answer` is what every message gets back.
class Recorder : public gCCmdTarget {
 public:
  Recorder(std::vector<Sent>& log, bool core) : log_(log), core_(core) {}
  gResult HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override {
    if (!set) return kResultSuccess;
    Sent sent{core_, id, data, {}, {}};
    if (id == MsgDownloadStatus || id == MsgDownloadMessage)
      sent.text = reinterpret_cast<const gCString*>(sender)->GetAscii();
    if (id == MsgUpdateResult || id == MsgUpdateFileOffered) {
      const auto* list = MessageDataToPointer<CArrayT<gCString>>(data);
      for (int32_t i = 0; i < list->GetCount(); ++i) sent.list.push_back((*list)[i].GetAscii());
    }
    log_.push_back(sent);
    if (on_message) on_message(id);
    return answer;
  }
  gResult answer = kResultSuccess;
  std::function<void(uint32_t)> on_message;

 private:
  std::vector<Sent>& log_;
  bool core_;
};

inline void PumpLookups() {
  host::Message message;
  while (host::GetMessageQueue().Peek(message, nullptr, host::kWmLookupDone, host::kWmLookupDone, true))
    CResolver::Get().OnLookupDone(message);
}

// Polls until `done`, for at most 10 s of real time.
inline bool RunUntil(CLMUTransferManager& manager, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    manager.Poll();
    PumpLookups();
    poll(nullptr, 0, 1);
  }
  return true;
}

inline int Count(const std::vector<Sent>& log, uint32_t id) {
  int n = 0;
  for (const Sent& sent : log) n += sent.id == id ? 1 : 0;
  return n;
}

inline const Sent* Find(const std::vector<Sent>& log, uint32_t id) {
  for (const Sent& sent : log) {
    if (sent.id == id) return &sent;
  }
  return nullptr;
}

// The status and message lines in order, each as "colour text".
inline std::vector<std::string> Lines(const std::vector<Sent>& log) {
  std::vector<std::string> lines;
  char colour[16];
  for (const Sent& sent : log) {
    if (sent.id != MsgDownloadStatus && sent.id != MsgDownloadMessage) continue;
    std::snprintf(colour, sizeof colour, "%08X ", static_cast<uint32_t>(sent.data));
    lines.push_back(colour + sent.text);
  }
  return lines;
}

}  // namespace updatetest
