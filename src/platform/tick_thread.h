#pragma once
// CTickThread: the thread that paces the heartbeat. It posts one tick (kWmTimer with
// host::kTickTimerId, no window) about every 3 ms, and only once the user-interface thread has
// taken the previous one, so ticks never pile up behind a busy loop. While the loop rests (no timed
// work, see foundation/keep_ticking.h) it sleeps without waking until the loop resumes it. It
// touches nothing but its words and the message queue.

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class CTickThread {
 public:
  CTickThread() = default;
  CTickThread(const CTickThread&) = delete;
  CTickThread& operator=(const CTickThread&) = delete;
  // Joins a thread that still runs.
  ~CTickThread() { Stop(); }

  // Sets the running word and starts the thread; false when no thread can be started.
  bool Start();
  // The thread ends by itself within one period once this is cleared (at once when resting).
  void RequestStop();
  // Clears the running word and waits for the thread to end.
  void Stop();
  // The user-interface thread took the last tick (or is about to wait): the next one may come.
  void ClearPending() { pending_.store(0, std::memory_order_relaxed); }
  // The loop has no timed work (true) and wants no tick until it has again (false): the first
  // tick then comes one period later. User-interface thread.
  void SetResting(bool resting);
  // One look of the thread at its words: posts the tick when the loop does not rest and none is
  // pending; answers whether it did. The running thread looks once a period; tests look by hand.
  bool PostIfDue();

  bool IsRunning() const { return running_.load(std::memory_order_relaxed) != 0; }
  bool IsAlive() const { return alive_.load(std::memory_order_relaxed) != 0; }
  bool IsPending() const { return pending_.load(std::memory_order_relaxed) != 0; }
  bool IsResting() const { return resting_.load(std::memory_order_relaxed); }
  // The thread is blocked until the loop resumes it or stops it.
  bool IsAsleep() const { return asleep_.load(std::memory_order_relaxed); }

  // The pause between two looks at the words.
  static constexpr int32_t kPeriodMicroseconds = 3000;

 private:
  static void* Main(void* self);
  void Body();
  // Blocks while the loop rests and the thread should run.
  void SleepWhileResting();

  std::atomic<int32_t> running_{0};
  std::atomic<int32_t> alive_{0};
  // Set at the start, so that no tick comes before the first pump pass.
  std::atomic<int32_t> pending_{1};
  std::atomic<bool> resting_{false};
  std::atomic<bool> asleep_{false};
  std::mutex rest_mutex_;
  std::condition_variable rest_changed_;
  pthread_t thread_{};
  bool joinable_ = false;
};
