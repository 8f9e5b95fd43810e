#pragma once
// The user-interface thread's message queue, shaped like the Win32 one the run loop is written
// against: blocking get, peek with or without removal, post from any thread, synchronous send and
// quit. Before every get and peek the installed event source takes pending system events into the
// queue, so loops that poll without returning to the main loop still see input.

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

namespace host {

class NativeWindow;

struct Message {
  NativeWindow* window = nullptr;  // null for a thread message (the tick, lookups, quit)
  uint32_t id = 0;
  uint64_t wparam = 0;
  int64_t lparam = 0;
  uint32_t time = 0;  // host::GetClock() milliseconds when it was posted
  // For a key message from the input state: kModifiersKnown and the modifiers down as it was posted.
  uint8_t modifiers = 0;
};

enum : uint8_t {
  kModifiersKnown = 1,
  kModifierShift = 2,
  kModifierControl = 4,
  kModifierAlt = 8,
};

// Where system events come from: the window system.
class EventSource {
 public:
  virtual ~EventSource() = default;
  // Takes every pending system event into the queue without blocking.
  virtual void Pump() = 0;
  // Blocks until a system event or a Wake, then takes what is pending into the queue; answers
  // false at once when the source has no way to wait of its own (the queue then waits on its own
  // wake-up).
  virtual bool Wait() { return false; }
  // Ends a Wait from any thread; answers false when the source has no wait of its own.
  virtual bool Wake() { return false; }
};

class MessageQueue {
 public:
  MessageQueue();
  ~MessageQueue();
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;

  // Installs the event source (not owned), or none with null. Set before other threads post.
  void SetEventSource(EventSource* source);
  // Installs `source` only when none is installed yet.
  void SetDefaultEventSource(EventSource* source);

  // Any thread. Appends a message stamped with the current time.
  void Post(NativeWindow* window, uint32_t id, uint64_t wparam, int64_t lparam, uint8_t modifiers = 0);
  // Asks the loop to end: once no other message passes a get's or peek's filter, they answer
  // kWmQuit with the exit code in wParam. Whatever the filter, a pending quit is found, as on Win32.
  void PostQuit(int32_t exit_code);

  // Waits for the first message passing the filter and takes it; false when it is kWmQuit.
  // `window` null takes any window's and thread messages; `first` and `last` both 0 take any id.
  bool Get(Message& out, NativeWindow* window = nullptr, uint32_t first = 0, uint32_t last = 0);
  // Like Get without waiting: false when nothing passes the filter. Without `remove` the message
  // stays queued.
  bool Peek(Message& out, NativeWindow* window, uint32_t first, uint32_t last, bool remove);

  // Whether a message or a pending quit is queued, without taking system events first: for a loop
  // that has just waited and drains what it has before it waits again.
  bool HasQueued();

  // Runs the window's handler now with the message and answers its result (user-interface thread).
  int64_t Send(NativeWindow* window, uint32_t id, uint64_t wparam, int64_t lparam);
  // Runs the message's window handler; a thread message, or one for a destroyed window, answers 0.
  static int64_t Dispatch(const Message& message);
  // While a key message runs its handler, the modifiers it was posted with (kModifiersKnown set);
  // 0 outside one and while another input message runs inside it.
  static uint8_t DispatchedModifiers();

  // Takes pending system events into the queue (and a pending session end) without blocking.
  void Pump();
  // Any thread: ends a blocking Get's wait.
  void Wake();
  // Drops every queued message for `window` (it is being destroyed), or only those with `id`.
  void RemoveWindowMessages(NativeWindow* window, uint32_t id = 0);
  // Forgets every message and a pending quit.
  void Clear();

 private:
  bool Take(Message& out, NativeWindow* window, uint32_t first, uint32_t last, bool remove);
  void WaitForWake();
  // Queues kWmEndSession when the session manager asked the program to end.
  void PostSessionEnd();

  std::mutex mutex_;
  std::deque<Message> messages_;
  bool quit_pending_ = false;
  int32_t quit_code_ = 0;
  std::atomic<EventSource*> source_{nullptr};
  bool pumping_ = false;
  int wake_fd_ = -1;  // eventfd, readable while a Wake is pending
};

// The process's queue, fed by the installed window system.
MessageQueue& GetMessageQueue();

}  // namespace host
