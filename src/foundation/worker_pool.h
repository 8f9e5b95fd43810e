#pragma once
// CWorkerPool: a few threads, made once, that run the bands of one job at a time with the thread
// that hands the job over, which takes bands too and returns when all are done; so the program's
// logic stays on the user-interface thread and only its row loops spread over the cores. The program makes one at start-up and
// joins it at exit; code that would use it asks SharedWorkerPool() and runs alone without one.

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

class CWorkerPool {
 public:
  using CJobFn = void (*)(void* context, int32_t band, int32_t worker);

  // Starts `workers` threads (at least one asked for); fewer when the system refuses some.
  explicit CWorkerPool(int32_t workers);
  // Joins every thread.
  ~CWorkerPool();
  CWorkerPool(const CWorkerPool&) = delete;
  CWorkerPool& operator=(const CWorkerPool&) = delete;

  // The threads running; 0 when none could be started, and then Run works on the caller alone.
  int32_t GetWorkerCount() const { return static_cast<int32_t>(threads_.size()); }
  // Who runs bands: the workers and the caller, which is the last.
  int32_t GetSlotCount() const { return GetWorkerCount() + 1; }
  // Runs job(context, band, slot) for every band 0..bands - 1, each once, over the slots, and
  // returns when all are done. One caller at a time; a job must not hand work to the pool itself.
  void Run(int32_t bands, CJobFn job, void* context);
  template <class Fn>
  void Run(int32_t bands, Fn& fn) {
    Run(bands, [](void* c, int32_t band, int32_t worker) { (*static_cast<Fn*>(c))(band, worker); }, &fn);
  }

  // The workers for this machine: its cores less one for the interface, at least one.
  static int32_t WorkersForCores();

 private:
  static void* Main(void* self);
  void Body(int32_t worker);

  std::vector<pthread_t> threads_;
  std::mutex mutex_;
  std::condition_variable start_;
  std::condition_variable done_;
  // The job in hand, under mutex_.
  CJobFn job_ = nullptr;
  void* context_ = nullptr;
  int32_t bands_ = 0;
  int32_t next_band_ = 0;
  int32_t busy_ = 0;
  uint64_t generation_ = 0;
  bool stopping_ = false;
  int32_t started_ = 0;
};

// Rows first..end - 1 split into bands of at least min_rows rows over the pool, a few bands a
// slot, fn(band_first, band_end, slot) for each; one call on the calling thread (slot 0 without
// a pool, the caller's slot with one) when there is no pool or too few rows for two bands.
template <class Fn>
void RunRowBands(CWorkerPool* pool, int32_t first, int32_t end, int32_t min_rows, Fn& fn) {
  constexpr int64_t kBandsPerSlot = 4;
  const int64_t rows = static_cast<int64_t>(end) - first;
  if (rows <= 0) return;
  const int64_t most = pool ? kBandsPerSlot * pool->GetSlotCount() : 1;
  const auto bands = static_cast<int32_t>(std::min(rows / std::max(min_rows, 1), most));
  if (bands < 2) {
    fn(first, end, pool ? pool->GetWorkerCount() : 0);
    return;
  }
  auto band = [&](int32_t index, int32_t slot) {
    fn(static_cast<int32_t>(first + rows * index / bands), static_cast<int32_t>(first + rows * (index + 1) / bands), slot);
  };
  pool->Run(bands, band);
}

// The program's pool (null until start-up sets one, and in tests that set none).
CWorkerPool* SharedWorkerPool();
void SetSharedWorkerPool(CWorkerPool* pool);
