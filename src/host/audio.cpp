/*
 * One headless output, built on first use; Reset silences it, releasing no buffer.
 */
#include "host/headless/headless_audio.h"

namespace host {

HeadlessAudio& GetHeadlessAudio() {
  static HeadlessAudio audio;
  return audio;
}

void HeadlessAudio::Reset() {
  SetAvailable(true);
  StopAll();
}

}  // namespace host
