#pragma once
// Host-name lookups for the sockets. A dotted quad answers at once; any other name is looked up by
// one worker thread (getaddrinfo, IPv4), which posts kWmLookupDone (0x8001) to the user-interface
// queue with the request's task number; the message pump hands that message to OnLookupDone,
// which runs the request's completion there. The worker only looks up and posts; it is joined by
// Shutdown (WinSockCleanup) or at process exit. Closing a socket cancels its pending requests:
// their completion never runs, and the request goes when its message arrives.

#include <pthread.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <condition_variable>
#include <string>

#include "foundation/array.h"
#include "foundation/base_object.h"
#include "foundation/result.h"
#include "foundation/wide_string.h"

namespace host {
struct Message;
}
class CTCPSocket;

// What a lookup answers: the name, the address (IPv4 in network byte order, 0 when the lookup
// failed), the user word and the socket that asked. Runs on the user-interface thread.
using CLookupCompletion = gResult (*)(const gCString& host, uint32_t address, void* user, CTCPSocket* socket);

// One pending lookup.
class CResolveReq : public gCBaseObject {
 public:
  uint32_t task = 0;
  void* user = nullptr;
  CTCPSocket* socket = nullptr;
  CLookupCompletion completion = nullptr;
  int32_t cancelled = 0;
  gCString host;
};

class CResolver {
 public:
  // The process's resolver.
  static CResolver& Get();
  // Joins the worker and deletes the requests still pending.
  ~CResolver();
  CResolver(const CResolver&) = delete;
  CResolver& operator=(const CResolver&) = delete;

  // Starts a lookup of `host` for `socket`. A dotted quad calls the completion at once with its
  // address, and one whose parts do not all lie in 0..255 with address 0 (an invalid address);
  // both answer the completion's result. Otherwise 0 once the request is queued, with the
  // completion to come through OnLookupDone; kResultCreateObject when the request cannot be made,
  // kResultOutOfMemory when it cannot be kept, or the mapped error of a worker that cannot start
  // (its number in `error`).
  gResult StartLookup(CTCPSocket* socket, const gCString& host, CLookupCompletion completion, void* user,
                      int32_t* error);
  // kWmLookupDone: runs the request's completion unless it was cancelled (its answer is ignored)
  // and deletes the request. 0, also for a message of no pending request.
  gResult OnLookupDone(const host::Message& message);
  // Marks every pending request of the socket cancelled.
  void CancelLookups(CTCPSocket* socket);
  int32_t GetPendingCount() const { return requests_.GetCount(); }
  // Ends the worker, waiting for a lookup it is running; lookups not yet started are dropped
  // (their requests stay until their socket or the process goes). A later lookup starts it again.
  void Shutdown();

 private:
  CResolver();
  bool StartWorker();
  static void* WorkerMain(void* self);
  void RunWorker();

  struct CJob {
    uint32_t task;
    std::string host;
  };

  CArrayT<CResolveReq*> requests_;
  uint32_t next_task_ = 1;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<CJob> jobs_;
  bool stopping_ = false;
  bool running_ = false;
  pthread_t worker_{};
};

// "host:port" into its parts: without a ':' the whole text and port 0; otherwise the text before
// the first ':' and the number after it, as 16 bits.
void SplitHostPort(const gCString& text, gCString& host, uint16_t& port);
// Whether the text names an address as four dotted decimal parts (text after a fifth part without
// a further '.' is ignored, as in "1.2.3.4.5"): 1 and the address in network byte order for
// parts within 0..255; 0 for a text of another form; -1 for four parts of which one lies outside
// 0..255.
int32_t ParseDottedQuad(const gCString& text, uint32_t& address);
// The four bytes from the lowest, "%u" each, joined with ".".
gCString FormatDottedQuad(uint32_t address);
