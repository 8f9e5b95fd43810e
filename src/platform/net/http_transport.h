#pragma once
// CHTTPTransport: what an HTTP session needs of its connection to move bytes. The session's own
// socket is the plain transport; a TLS layer, or a test's memory transport, stands in its place
// without the session changing.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/result.h"

class CHTTPTransport {
 public:
  virtual ~CHTTPTransport() = default;
  // As CTCPSocket::Send and CTCPSocket::Receive: `count` in and out, the sent bytes leave
  // `buffer`; kResultNetwork for a send that would block.
  virtual gResult Send(int32_t& count, CMemBlockT<uint8_t>& buffer) = 0;
  virtual gResult Receive(int32_t& count, CMemBlockT<uint8_t>& buffer) = 0;
  // 1 while bytes can be sent.
  virtual int32_t IsWritable() = 0;
};
