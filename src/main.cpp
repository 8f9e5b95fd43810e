// lumivor: the program's entry point.
#include <cstdio>

#include "foundation/error_report.h"
#include "platform/app_base.h"

namespace {

// The one application object, constructed before main like every static object; until the
// desktop backend exists it runs on the headless host.
CAppBase gApplication;

}  // namespace

int main() {
  // A start that fails is shown and ends the program with its code.
  const gResult result = gApplication.Init();
  if (result != kResultSuccess) {
    ReportError(result, nullptr);
    return result;
  }
  std::printf("Lumivor 0.1.0\n");
  return 0;
}
