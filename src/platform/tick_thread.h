#pragma once
// CTickThread: the thread that paces the heartbeat. It posts one tick (kWmTimer with
// host::kTickTimerId, no window) about every 3 ms, and only once the user-interface thread has
// taken the previous one, so ticks never pile up behind a busy loop. It touches nothing but its
// three words and the message queue.

#include <pthread.h>

#include <atomic>
#include <cstdint>

class CTickThread {
 public:
  CTickThread() = default;
  CTickThread(const CTickThread&) = delete;
  CTickThread& operator=(const CTickThread&) = delete;
  // Joins a thread that still runs.
  ~CTickThread() { Stop(); }

  // Sets the running word and starts the thread; false when no thread can be started.
  bool Start();
  // The thread ends by itself within one period once this is cleared.
  void RequestStop() { running_.store(0, std::memory_order_relaxed); }
  // Clears the running word and waits for the thread to end.
  void Stop();
  // The user-interface thread took the last tick (or is about to wait): the next one may come.
  void ClearPending() { pending_.store(0, std::memory_order_relaxed); }

  bool IsRunning() const { return running_.load(std::memory_order_relaxed) != 0; }
  bool IsAlive() const { return alive_.load(std::memory_order_relaxed) != 0; }
  bool IsPending() const { return pending_.load(std::memory_order_relaxed) != 0; }

  // The pause between two looks at the words.
  static constexpr int32_t kPeriodMicroseconds = 3000;

 private:
  static void* Main(void* self);
  void Body();

  std::atomic<int32_t> running_{0};
  std::atomic<int32_t> alive_{0};
  // Set at the start, so that no tick comes before the first pump pass.
  std::atomic<int32_t> pending_{1};
  pthread_t thread_{};
  bool joinable_ = false;
};
