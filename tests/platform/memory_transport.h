#pragma once
// A transport in memory for HTTP sessions: each prepared read is handed over in pieces no larger
// than the session asks for, what the session sends is kept, and no read left is a network error.
// The HTTP tests and the http_response fuzz target share it.

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>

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

}  // namespace lmtest
