// HTTP responses to a client session over a memory transport: status line, header fields, sized,
// chunked and read-to-close bodies. The first two input bytes split the rest into three reads, so
// that every place a response can arrive cut is tried.

#include <string>

#include "platform/memory_transport.h"
#include "platform/net/http_session.h"

namespace {

gCString Text(const char* text) {
  gCString out;
  out.SetAscii(text);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::string response(reinterpret_cast<const char*>(data) + 2, size - 2);
  const size_t first = response.empty() ? 0 : data[0] % (response.size() + 1);
  const size_t second = first + (response.size() - first == 0 ? 0 : data[1] % (response.size() - first + 1));
  lmtest::MemoryTransport transport;
  CHTTPSession session;
  session.SetTransport(&transport);
  session.SetTimeouts(0, 0);
  session.SetReadUntilClose(data[1] & 1);
  if (session.SendGetRequest(Text("/x"), gCString(), gCString(), 0) != kResultSuccess) return 0;
  for (const std::string& read : {response.substr(0, first), response.substr(first, second - first), response.substr(second)}) {
    if (read.empty()) continue;
    transport.reads.push_back(read);
    session.OnReceive();
  }
  session.OnClosed();
  session.SetTransport(nullptr);
  return 0;
}
