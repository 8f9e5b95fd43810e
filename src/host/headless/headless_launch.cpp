/*
 * Logs each open request, then takes its answer from the queue's front; with an empty queue the
 * launch counts as successful, so only other outcomes need queuing.
 */
#include "host/headless/headless_launch.h"

namespace host {

LaunchStatus HeadlessLauncher::Open(const std::string& target, const std::string& parameter) {
  launches_.push_back({target, parameter});
  if (answers_.empty()) return LaunchStatus::kLaunched;
  const LaunchStatus answer = answers_.front();
  answers_.pop_front();
  return answer;
}

void HeadlessLauncher::Clear() {
  launches_.clear();
  answers_.clear();
}

HeadlessLauncher& GetHeadlessLauncher() {
  static HeadlessLauncher launcher;
  return launcher;
}

}  // namespace host
