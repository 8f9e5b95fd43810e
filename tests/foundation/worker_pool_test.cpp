#include "foundation/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

// Every band runs once, in a slot the pool names (a worker or the caller), and the call returns
// only when all are done; the pool can be used again and again.
TEST(WorkerPool, RunsEveryBandOnceAndWaitsForThem) {
  for (const int32_t workers : {1, 3, 8}) {
    CWorkerPool pool(workers);
    ASSERT_EQ(pool.GetWorkerCount(), workers);
    ASSERT_EQ(pool.GetSlotCount(), workers + 1);
    for (const int32_t bands : {1, 2, 7, 100}) {
      std::vector<std::atomic<int32_t>> runs(static_cast<size_t>(bands));
      std::atomic<int32_t> bad_worker{0};
      auto job = [&](int32_t band, int32_t worker) {
        if (worker < 0 || worker > workers) bad_worker.fetch_add(1);
        runs[static_cast<size_t>(band)].fetch_add(1);
      };
      pool.Run(bands, job);
      for (int32_t b = 0; b < bands; ++b) EXPECT_EQ(runs[static_cast<size_t>(b)].load(), 1) << workers << " " << b;
      EXPECT_EQ(bad_worker.load(), 0);
    }
  }
}

TEST(WorkerPool, NoBandsIsNothingAndTheMachineHasAtLeastOneWorker) {
  CWorkerPool pool(2);
  int32_t calls = 0;
  auto job = [&](int32_t, int32_t) { ++calls; };
  pool.Run(0, job);
  EXPECT_EQ(calls, 0);
  EXPECT_GE(CWorkerPool::WorkersForCores(), 1);
  EXPECT_EQ(SharedWorkerPool(), nullptr) << "tests run alone unless they set a pool";
}

}  // namespace
