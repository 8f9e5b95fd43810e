/*
 * Keeps the installed backend, not owned; with null installed, the headless one answers.
 */
#include "host/host.h"

#include "host/headless/headless_backend.h"

namespace host {
namespace {
Backend* gBackend = nullptr;
}

Backend& GetBackend() { return gBackend ? *gBackend : GetHeadless(); }
void SetBackend(Backend* backend) { gBackend = backend; }

}  // namespace host
