#pragma once
// The headless launcher: records every open request and answers from a script that a test sets.

#include <deque>
#include <string>
#include <vector>

#include "host/launch.h"

namespace host {

struct RecordedLaunch {
  std::string target;
  std::string parameter;
};

class HeadlessLauncher : public Launcher {
 public:
  LaunchStatus Open(const std::string& target, const std::string& parameter) override;

  // Answers for the next requests, in order; without one a request answers kLaunched.
  void QueueAnswer(LaunchStatus answer) { answers_.push_back(answer); }
  const std::vector<RecordedLaunch>& launches() const { return launches_; }
  void Clear();

 private:
  std::vector<RecordedLaunch> launches_;
  std::deque<LaunchStatus> answers_;
};

HeadlessLauncher& GetHeadlessLauncher();

}  // namespace host
