/*
 * Keeps one FreeType library in a hook-allocated holder whose pointer doubles as the running flag:
 * starting sets it, stopping clears it, and the getter reads it.
 */
#include "platform/font_engine.h"

#include "foundation/alloc_hooks.h"

namespace {

struct CFontEngineHolder {
  FT_Library library;
};

// User-interface thread only, like every face opened with it.
CFontEngineHolder* gFontEngine = nullptr;

}  // namespace

gResult InitFontEngine() {
  if (gFontEngine) return kResultSuccess;
  auto* holder = static_cast<CFontEngineHolder*>(gMallocHook(sizeof(CFontEngineHolder)));
  if (!holder) return kResultOutOfMemory;
  if (FT_Init_FreeType(&holder->library) != 0) {
    gFreeHook(holder);
    return kResultCreateObject;
  }
  // Set only after FreeType has started, so a failed start can be tried again.
  gFontEngine = holder;
  return kResultSuccess;
}

void DoneFontEngine() {
  if (!gFontEngine) return;
  FT_Done_FreeType(gFontEngine->library);
  gFreeHook(gFontEngine);
  gFontEngine = nullptr;
}

FT_Library GetFontEngine() { return gFontEngine ? gFontEngine->library : nullptr; }
