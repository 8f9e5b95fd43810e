// lumivor: the program's entry point.
#include <cstdio>

#include "platform/app_base.h"

namespace {

// The one application object, constructed before main like every static object; until the
// desktop backend exists it runs on the headless host.
CAppBase gApplication;

}  // namespace

int main() {
  std::printf("Lumivor 0.1.0\n");
  return 0;
}
