/*
 * Joins the opening thread on first use, then picks the output.
 */
#include "host/deferred_audio.h"

#include <utility>

namespace host {

DeferredAudio::DeferredAudio(std::function<std::unique_ptr<AudioOutput>()> open, AudioOutput& fallback)
    : fallback_(fallback), opener_([this, open = std::move(open)] { opened_ = open(); }) {}

DeferredAudio::~DeferredAudio() {
  // Destroying a std::thread still joinable ends the program, so join even if nothing used the
  // output.
  Output();
  opened_.reset();
}

bool DeferredAudio::Opened() {
  Output();
  return opened_ != nullptr;
}

AudioOutput& DeferredAudio::Output() {
  std::call_once(joined_, [this] { opener_.join(); });
  return opened_ ? *opened_ : fallback_;
}

}  // namespace host
