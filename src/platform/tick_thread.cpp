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

void CTickThread::Stop() {
  RequestStop();
  if (!joinable_) return;
  pthread_join(thread_, nullptr);
  joinable_ = false;
}

void* CTickThread::Main(void* self) {
  static_cast<CTickThread*>(self)->Body();
  return nullptr;
}

void CTickThread::Body() {
  alive_.store(1, std::memory_order_relaxed);
  while (IsRunning()) {
    SleepOnePeriod();
    while (IsPending() && IsRunning()) SleepOnePeriod();
    if (!IsRunning()) break;
    // Only this thread sets the word, only the user-interface thread clears it: one tick at most.
    pending_.store(1, std::memory_order_relaxed);
    host::GetMessageQueue().Post(nullptr, host::kWmTimer, host::kTickTimerId, 0);
  }
  alive_.store(0, std::memory_order_relaxed);
}
