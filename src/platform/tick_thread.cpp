#include "platform/tick_thread.h"

#include <time.h>

#include "host/message_queue.h"
#include "host/messages.h"

namespace {

void SleepOnePeriod() {
  timespec pause{0, CTickThread::kPeriodMicroseconds * 1000L};
  // An interrupted sleep only makes this look come early.
  nanosleep(&pause, nullptr);
}

}  // namespace

bool CTickThread::Start() {
  if (joinable_) return true;
  running_.store(1, std::memory_order_relaxed);
  if (pthread_create(&thread_, nullptr, &CTickThread::Main, this) != 0) {
    running_.store(0, std::memory_order_relaxed);
    return false;
  }
  joinable_ = true;
  return true;
}

void CTickThread::RequestStop() {
  {
    // Under the lock, so that a thread about to sleep sees it before it blocks.
    std::lock_guard<std::mutex> lock(rest_mutex_);
    running_.store(0, std::memory_order_relaxed);
  }
  rest_changed_.notify_all();
}

void CTickThread::Stop() {
  RequestStop();
  if (!joinable_) return;
  pthread_join(thread_, nullptr);
  joinable_ = false;
}

void CTickThread::SetResting(bool resting) {
  if (resting_.load(std::memory_order_relaxed) == resting) return;
  {
    std::lock_guard<std::mutex> lock(rest_mutex_);
    resting_.store(resting, std::memory_order_relaxed);
  }
  if (!resting) rest_changed_.notify_all();
}

bool CTickThread::PostIfDue() {
  if (IsResting() || IsPending()) return false;
  // Only this thread sets the word, only the user-interface thread clears it: one tick at most.
  pending_.store(1, std::memory_order_relaxed);
  host::GetMessageQueue().Post(nullptr, host::kWmTimer, host::kTickTimerId, 0);
  return true;
}

void* CTickThread::Main(void* self) {
  // Named so that a look at the process's threads tells it from the others.
  pthread_setname_np(pthread_self(), "tick");
  static_cast<CTickThread*>(self)->Body();
  return nullptr;
}

void CTickThread::SleepWhileResting() {
  std::unique_lock<std::mutex> lock(rest_mutex_);
  if (!IsResting() || !IsRunning()) return;
  asleep_.store(true, std::memory_order_relaxed);
  rest_changed_.wait(lock, [this] { return !IsResting() || !IsRunning(); });
  asleep_.store(false, std::memory_order_relaxed);
}

void CTickThread::Body() {
  alive_.store(1, std::memory_order_relaxed);
  while (IsRunning()) {
    SleepWhileResting();
    SleepOnePeriod();
    if (IsRunning()) PostIfDue();
  }
  alive_.store(0, std::memory_order_relaxed);
}
