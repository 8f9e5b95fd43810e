/*
 * Resolves host names to IPv4 addresses without blocking the caller. StartLookup answers a dotted
 * quad at once; for a name it records a request and queues a job for the single worker thread,
 * which runs getaddrinfo and posts the answer with the job's task number. OnLookupDone matches
 * that number to the request and runs its completion. Only jobs_ and stopping_ are guarded by
 * mutex_; requests_ has no lock, so StartLookup, OnLookupDone and CancelLookups must share one
 * thread.
 */
#include "platform/net/resolver.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/message_queue.h"
#include "host/messages.h"
#include "platform/net/net_errors.h"

namespace {

// Splits off the part before the next '.', which must lie past the text's first unit.
bool TakePart(gCString& rest, gCString& part) {
  // A dot at 0 would give an empty part, so ".1.2.3" is refused; on failure both strings stay as
  // they were.
  const int32_t dot = rest.FindChar(u'.');
  if (dot <= 0) return false;
  part = rest.Left(dot);
  rest = rest.Mid(dot + 1, rest.GetLength());
  return true;
}

}  // namespace

CResolver& CResolver::Get() {
  static CResolver resolver;
  return resolver;
}

CResolver::CResolver() {
  // The queue the worker posts into must outlive the resolver.
  host::GetMessageQueue();
}

// The worker is joined before the members go. Requests still unanswered are deleted without
// running their completions.
CResolver::~CResolver() {
  Shutdown();
  for (int32_t i = 0; i < requests_.GetCount(); ++i) delete requests_[i];
  requests_.Free();
}

bool CResolver::StartWorker() {
  if (running_) return true;
  stopping_ = false;
  if (pthread_create(&worker_, nullptr, &CResolver::WorkerMain, this) != 0) return false;
  running_ = true;
  return true;
}

void CResolver::Shutdown() {
  if (!running_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock so that the worker can't miss the wake-up between testing the flag and
    // going to sleep. The lock is released before the join, because the worker needs it to wake
    // and return.
    stopping_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  pthread_join(worker_, nullptr);
  running_ = false;
}

void* CResolver::WorkerMain(void* self) {
  static_cast<CResolver*>(self)->RunWorker();
  return nullptr;
}

void CResolver::RunWorker() {
  for (;;) {
    CJob job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // IPv4 only, since the posted answer has room for a 32-bit address.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Runs without the lock, so a slow lookup doesn't hold up StartLookup.
    const int answer = getaddrinfo(job.host.c_str(), nullptr, &hints, &found);
    const int saved_errno = errno;
    uint32_t address = 0;
    int32_t error = WsaErrorFromLookup(answer, saved_errno);
    if (answer == 0) {
      for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addrlen >= sizeof(sockaddr_in)) {
          address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
          break;
        }
      }
      freeaddrinfo(found);
      // Address 0 means "not found" to the completions, so it is paired with an error.
      if (!address) error = kWsaNoData;
    }
    // The worker passes only the task number and never touches the request itself.
    host::GetMessageQueue().Post(nullptr, host::kWmLookupDone, job.task,
                                 host::MakeParam(static_cast<int32_t>(address), error));
  }
}

gResult CResolver::StartLookup(CTCPSocket* socket, const gCString& host, CLookupCompletion completion, void* user,
                               int32_t* error) {
  uint32_t address = 0;
  const int32_t quad = ParseDottedQuad(host, address);
  if (quad != 0) return completion(host, quad > 0 ? address : 0, user, socket);

  auto* request = new CResolveReq;
  if (!request) return kResultCreateObject;
  request->user = user;
  request->socket = socket;
  request->completion = completion;
  if (request->host.Set(host) != kResultSuccess) {
    delete request;
    return kResultOutOfMemory;
  }
  const int32_t bytes = host.GetUtf8Length();
  std::string name(static_cast<size_t>(bytes) + 1, '\0');
  host.CopyUtf8To(name.data(), bytes + 1);
  name.resize(static_cast<size_t>(bytes));
  if (!StartWorker()) {
    if (error) *error = kWsaENoBufs;
    delete request;
    return GetErrFatality(kWsaENoBufs);
  }
  request->task = next_task_++;
  if (next_task_ == 0) next_task_ = 1;
  // Listed before the job is queued, so a failed append leaves no job behind.
  if (requests_.Append(request) != kResultSuccess) {
    delete request;
    return kResultOutOfMemory;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back({request->task, std::move(name)});
  }
  wake_.notify_one();
  return kResultSuccess;
}

gResult CResolver::OnLookupDone(const host::Message& message) {
  for (int32_t i = 0; i < requests_.GetCount(); ++i) {
    CResolveReq* request = requests_[i];
    if (request->task != message.wparam) continue;
    // Taken off the list first, so the completion may start or cancel lookups without meeting this
    // request.
    requests_.RemoveAt(i);
    const int32_t error = host::ParamHigh(message.lparam);
    const uint32_t address = error ? 0 : static_cast<uint32_t>(host::ParamLow(message.lparam));
    if (!request->cancelled) request->completion(request->host, address, request->user, request->socket);
    delete request;
    return kResultSuccess;
  }
  return kResultSuccess;
}

void CResolver::CancelLookups(CTCPSocket* socket) {
  for (int32_t i = 0; i < requests_.GetCount(); ++i) {
    // Only marked: the request stays until its answer arrives, and OnLookupDone then deletes it
    // without using the socket.
    if (requests_[i]->socket == socket) requests_[i]->cancelled = 1;
  }
}

void SplitHostPort(const gCString& text, gCString& host, uint16_t& port) {
  port = 0;
  const int32_t colon = text.FindChar(u':');
  if (colon < 0) {
    host = text;
    return;
  }
  // `host` is written before the port is read, so it must not be the same object as `text`.
  host = text.Left(colon);
  port = static_cast<uint16_t>(text.Mid(colon + 1, text.GetLength()).ToInt());
}

// Answers 1 for an address, 0 for text to look up as a name, and -1 for a quad with a part out of
// range; `address` is written only for 1.
int32_t ParseDottedQuad(const gCString& text, uint32_t& address) {
  gCString rest = text;
  gCString parts[4];
  for (int32_t i = 0; i < 3; ++i) {
    if (!TakePart(rest, parts[i])) return 0;
  }
  if (TakePart(rest, parts[3])) {
    // A fifth part is ignored only when no further part follows it.
    if (rest.FindChar(u'.') > 0) return 0;
  } else {
    parts[3] = rest;
  }
  // Remembered rather than returned at once, because a later part that is no integer still makes
  // the text a name: "300.a.b.c" answers 0.
  bool in_range = true;
  uint32_t value = 0;
  for (int32_t i = 0; i < 4; ++i) {
    if (!parts[i].IsInteger()) return 0;
    const int32_t number = parts[i].ToInt();
    // A part above 255 would spill into the next byte and name another address.
    if (number < 0 || number > 255 || parts[i].GetLength() > 3 || parts[i].GetChar(0) == u'-') in_range = false;
    value |= static_cast<uint32_t>(number & 0xFF) << (8 * i);
  }
  if (!in_range) return -1;
  address = value;
  return 1;
}

gCString FormatDottedQuad(uint32_t address) {
  char text[20];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", address & 0xFF, (address >> 8) & 0xFF, (address >> 16) & 0xFF,
                address >> 24);
  gCString result;
  result.SetAscii(text);
  return result;
}
