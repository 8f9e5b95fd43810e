/*
 * Spreads the bands of one job over worker threads and the calling thread. Run publishes the job
 * under mutex_ and bumps generation_, which wakes the workers waiting in Body; workers and caller
 * then claim band numbers from next_band_ until none remain. Run returns once busy_ falls to zero,
 * so the job fields are never replaced while a worker still uses them.
 */
#include "foundation/worker_pool.h"

#include <unistd.h>

#include <algorithm>

namespace {

CWorkerPool* gSharedPool = nullptr;

// What a starting thread learns: its pool and its number.
struct CStart {
  CWorkerPool* pool;
  int32_t worker;
};

}  // namespace

CWorkerPool* SharedWorkerPool() { return gSharedPool; }

void SetSharedWorkerPool(CWorkerPool* pool) { gSharedPool = pool; }

int32_t CWorkerPool::WorkersForCores() {
  const long cores = sysconf(_SC_NPROCESSORS_ONLN);
  // Eight cores give 7 workers; a failed query (-1) clamps to 1.
  return static_cast<int32_t>(std::clamp(cores - 1, 1L, 64L));
}

CWorkerPool::CWorkerPool(int32_t workers) {
  const int32_t wanted = std::clamp(workers, 1, 64);
  threads_.reserve(static_cast<size_t>(wanted));
  std::vector<CStart> starts(static_cast<size_t>(wanted));
  for (int32_t i = 0; i < wanted; ++i) {
    starts[static_cast<size_t>(i)] = CStart{this, i};
    pthread_t thread{};
    // Stopping at the first refusal keeps threads_ to running threads, the count that started_,
    // busy_ and the joins depend on.
    if (pthread_create(&thread, nullptr, &CWorkerPool::Main, &starts[static_cast<size_t>(i)]) != 0) break;
    threads_.push_back(thread);
  }
  // The start records live here: wait until every thread has read its own.
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return started_ == GetWorkerCount(); });
}

CWorkerPool::~CWorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  start_.notify_all();
  for (pthread_t thread : threads_) pthread_join(thread, nullptr);
}

void* CWorkerPool::Main(void* start) {
  const CStart s = *static_cast<CStart*>(start);
  pthread_setname_np(pthread_self(), "compose");
  s.pool->Body(s.worker);
  return nullptr;
}

void CWorkerPool::Body(int32_t worker) {
  std::unique_lock<std::mutex> lock(mutex_);
  ++started_;
  done_.notify_all();
  uint64_t seen = 0;
  for (;;) {
    start_.wait(lock, [&] { return stopping_ || generation_ != seen; });
    if (stopping_) return;
    seen = generation_;
    while (next_band_ < bands_) {
      // Claimed under the lock, so no band runs twice; the job itself runs unlocked.
      const int32_t band = next_band_++;
      lock.unlock();
      job_(context_, band, worker);
      lock.lock();
    }
    if (--busy_ == 0) done_.notify_all();
  }
}

void CWorkerPool::Run(int32_t bands, CJobFn job, void* context) {
  if (bands <= 0) return;
  const int32_t caller = GetWorkerCount();
  if (caller == 0) {
    for (int32_t band = 0; band < bands; ++band) job(context, band, caller);
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  job_ = job;
  context_ = context;
  bands_ = bands;
  next_band_ = 0;
  busy_ = GetWorkerCount();
  // Differs from each worker's seen, so a worker joins a job once, even when it wakes after the
  // last band is taken.
  ++generation_;
  start_.notify_all();
  // Bands the workers have not taken yet run here, so a worker slow to wake holds up no more than
  // the band it took.
  while (next_band_ < bands_) {
    const int32_t band = next_band_++;
    lock.unlock();
    job(context, band, caller);
    lock.lock();
  }
  // Every worker must check in, even one that ran no band, before context may go away.
  done_.wait(lock, [&] { return busy_ == 0; });
  job_ = nullptr;
  context_ = nullptr;
  bands_ = 0;
}
