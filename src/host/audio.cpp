#include "host/audio.h"

#include "host/headless/headless_audio.h"

namespace host {
namespace {
AudioOutput* gAudio = nullptr;
}

HeadlessAudio& GetHeadlessAudio() {
  static HeadlessAudio audio;
  return audio;
}

AudioOutput& GetAudio() { return gAudio ? *gAudio : GetHeadlessAudio(); }
void SetAudio(AudioOutput* output) { gAudio = output; }

}  // namespace host
