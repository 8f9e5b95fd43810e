/*
 * Keeps posted messages in order under one mutex and hands the user-interface loop the first that
 * passes its filter. Posting appends and then wakes; Get and Peek pump the event source before
 * they search, and Get alternates searching and waiting until something passes. Quit is a flag
 * beside the queue, answered only when no message matches, while a session end becomes an ordinary
 * message after a pump or wait. Handlers run in Dispatch without the lock, so they can post, peek
 * or send in turn.
 */
#include "host/message_queue.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "host/clock.h"
#include "host/messages.h"
#include "host/native_window.h"
#include "host/session_end.h"

namespace host {
namespace {

bool Passes(const Message& m, NativeWindow* window, uint32_t first, uint32_t last) {
  if (window && m.window != window) return false;
  if (first == 0 && last == 0) return true;
  return m.id >= first && m.id <= last;
}

// The modifiers of the key message whose handler runs (user-interface thread only).
uint8_t gDispatchedModifiers = 0;

bool IsInputMessage(uint32_t id) {
  // The key range takes in kWmChar (0x102), and the mouse range the buttons; kWmTimer (0x113) lies
  // between them and does not count as input.
  return (id >= kWmKeyDown && id <= kWmSysKeyUp) || (id >= kWmMouseMove && id <= kWmMouseWheel);
}

}  // namespace

MessageQueue::MessageQueue() : wake_fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

MessageQueue::~MessageQueue() {
  if (wake_fd_ >= 0) close(wake_fd_);
}

void MessageQueue::SetEventSource(EventSource* source) { source_ = source; }

void MessageQueue::SetDefaultEventSource(EventSource* source) {
  EventSource* none = nullptr;
  source_.compare_exchange_strong(none, source);
}

void MessageQueue::Post(NativeWindow* window, uint32_t id, uint64_t wparam, int64_t lparam, uint8_t modifiers) {
  const uint32_t time = GetClock().Milliseconds();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back({window, id, wparam, lparam, time, modifiers});
  }
  // The message is queued before the wake, so the woken loop finds it, and the lock is already
  // released by then.
  Wake();
}

void MessageQueue::PostQuit(int32_t exit_code) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_pending_ = true;
    quit_code_ = exit_code;
  }
  Wake();
}

bool MessageQueue::Take(Message& out, NativeWindow* window, uint32_t first, uint32_t last, bool remove) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = messages_.begin(); it != messages_.end(); ++it) {
    if (!Passes(*it, window, first, last)) continue;
    out = *it;
    if (remove) messages_.erase(it);
    return true;
  }
  if (!quit_pending_) return false;
  // Sign extension keeps a negative code: -1 fills all 64 bits of wParam and casts back to -1.
  out = {nullptr, kWmQuit, static_cast<uint64_t>(static_cast<int64_t>(quit_code_)), 0, GetClock().Milliseconds()};
  if (remove) quit_pending_ = false;
  return true;
}

bool MessageQueue::Get(Message& out, NativeWindow* window, uint32_t first, uint32_t last) {
  // One pump takes what the system holds; after that each turn waits once, on the system's events
  // and the wake-up together, and the wait itself takes what came.
  Pump();
  for (;;) {
    if (Take(out, window, first, last, true)) return out.id != kWmQuit;
    EventSource* source = source_.load();
    if (!source || !source->Wait()) WaitForWake();
    // The session-end message names no window, so a Get filtered to one leaves it queued and waits
    // on.
    PostSessionEnd();
  }
}

bool MessageQueue::Peek(Message& out, NativeWindow* window, uint32_t first, uint32_t last, bool remove) {
  Pump();
  return Take(out, window, first, last, remove);
}

int64_t MessageQueue::Send(NativeWindow* window, uint32_t id, uint64_t wparam, int64_t lparam) {
  return Dispatch({window, id, wparam, lparam, GetClock().Milliseconds()});
}

int64_t MessageQueue::Dispatch(const Message& message) {
  NativeWindow* window = message.window;
  if (!window || !window->alive() || !window->proc()) return 0;
  // Other messages leave the modifiers alone, so a paint sent from a key handler still runs under
  // that key's modifiers.
  if (!IsInputMessage(message.id)) return window->proc()(window->user(), message);
  // Handlers nest: a Ctrl key's handler (modifiers 5) may dispatch a mouse move (0), and must see
  // 5 again afterwards.
  const uint8_t outer = gDispatchedModifiers;
  gDispatchedModifiers = message.modifiers;
  const int64_t result = window->proc()(window->user(), message);
  gDispatchedModifiers = outer;
  return result;
}

uint8_t MessageQueue::DispatchedModifiers() { return gDispatchedModifiers; }

void MessageQueue::Pump() {
  // A source's pump never runs program code, but a guard keeps a nested call from re-entering it.
  if (!pumping_) {
    pumping_ = true;
    if (EventSource* source = source_.load()) source->Pump();
    pumping_ = false;
  }
  PostSessionEnd();
}

void MessageQueue::PostSessionEnd() {
  if (TakeSessionEndRequest()) Post(nullptr, kWmEndSession, 1, kEndSessionCloseApp);
}

bool MessageQueue::HasQueued() {
  std::lock_guard<std::mutex> lock(mutex_);
  return quit_pending_ || !messages_.empty();
}

void MessageQueue::Wake() {
  // The eventfd is written only when the source has no wait of its own, matching the choice Get
  // makes between Wait and WaitForWake.
  if (EventSource* source = source_.load(); source && source->Wake()) return;
  const uint64_t one = 1;
  // A full counter (EAGAIN) still means a wake is pending.
  [[maybe_unused]] const ssize_t written = write(wake_fd_, &one, sizeof one);
}

void MessageQueue::WaitForWake() {
  pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {SessionEndFd(), POLLIN, 0}};
  const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
  if (poll(fds, count, -1) <= 0) return;  // EINTR: the caller looks again
  uint64_t value = 0;
  if (fds[0].revents & POLLIN) {
    // One read resets the counter, so several wakes end a single wait; Get searches the queue
    // again and misses nothing.
    [[maybe_unused]] const ssize_t n = read(wake_fd_, &value, sizeof value);
  }
  if (count == 2 && (fds[1].revents & POLLIN)) DrainSessionEndFd();
}

void MessageQueue::RemoveWindowMessages(NativeWindow* window, uint32_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase_if(messages_, [&](const Message& m) { return m.window == window && (id == 0 || m.id == id); });
}

void MessageQueue::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  messages_.clear();
  quit_pending_ = false;
  quit_code_ = 0;
}

}  // namespace host
