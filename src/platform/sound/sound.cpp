/*
 * Holds a sound's format and the place its samples come from: a buffer on the audio output, or a
 * source stream read during playback. The loaders find a WAV, stop playback and let the WAV reader
 * call Create and SetLength, which end in CreateBuffer; StreamFrom drops the buffer and keeps the
 * stream instead. Playback must stop before either source changes, since the mixer's thread may be
 * reading it.
 */
#include "platform/sound/sound.h"

#include <atomic>

#include "foundation/error_report.h"
#include "foundation/resources/resource_lists_payload.h"
#include "host/audio.h"
#include "platform/app_base.h"
#include "platform/sound/audio_manager.h"
#include "platform/sound/wav_reader.h"

namespace {

std::atomic<int32_t> gSoundSerial{0};

// Reads the payload's byte count, then the WAV inside the record.
gResult LoadPayload(CSound& sound, CResourcePayload& payload, gResult located) {
  if (located != kResultSuccess) return located;
  int32_t size = 0;
  const gResult result = payload.ReadInt(size);
  if (result != kResultSuccess) {
    ReportError(kResultResourceRead, "Sound load size failed.");
    return result;
  }
  gCStream* stream = payload.GetStream();
  // The limit is a position in the stream, taken from what remains of the record rather than from
  // the count just read.
  const int64_t end = stream->GetPosition() + payload.GetRemaining();
  if (!CAppBase::GetApp()) return kResultGenericFailure;
  // A playback may be streaming from this very stream, and its seeks on the mixer's thread would
  // disturb the header reads.
  CAppBase::GetApp()->GetAudioManager().Stop(&sound);
  return ReadWavFileWithin(stream, end, &sound);
}

}  // namespace

CSound::CSound() : gCResourceObject(kTypeTag), serial_(gSoundSerial.fetch_add(1)) {}

// Playbacks hold a pointer to the sound and use its fields while refilling, so they must be gone
// before anything is released.
CSound::~CSound() {
  StopPlayback();
  ReleaseBuffer();
}

void CSound::StopPlayback() {
  if (CAppBase* app = CAppBase::GetApp()) app->GetAudioManager().Stop(this);
}

// Goes to the output that made the buffer, so it needs no application. The two pointers are
// cleared together, and a second call does nothing.
void CSound::ReleaseBuffer() {
  if (buffer_) buffer_output_->Release(buffer_);
  buffer_ = nullptr;
  buffer_output_ = nullptr;
}

// Any depth other than 16 is taken as 8.
gResult CSound::Create(int32_t bits, int32_t stereo, int32_t sample_rate, int32_t frames) {
  sixteen_bit_ = bits == 16 ? 1 : 0;
  stereo_ = stereo ? 1 : 0;
  sample_rate_ = sample_rate;
  bytes_per_frame_ = (sixteen_bit_ ? 2 : 1) * (stereo_ ? 2 : 1);
  StopPlayback();
  source_stream_ = nullptr;
  // Dividing the limit avoids overflow: at 4 bytes a frame up to 536870911 frames fit, and a
  // larger, zero or negative count gives length 0.
  data_length_ = frames > 0 && frames <= INT32_MAX / bytes_per_frame_ ? frames * bytes_per_frame_ : 0;
  return CreateBuffer();
}

gResult CSound::SetLength(int32_t frames) {
  if (!CAppBase::GetApp()) return kResultGenericFailure;
  StopPlayback();
  source_stream_ = nullptr;
  data_length_ = frames > 0 && frames <= INT32_MAX / bytes_per_frame_ ? frames * bytes_per_frame_ : 0;
  return CreateBuffer();
}

// Does not stop playback itself; Create and SetLength do that first.
gResult CSound::CreateBuffer() {
  CAppBase* app = CAppBase::GetApp();
  host::AudioOutput* output = app ? app->GetAudioManager().GetOutput() : nullptr;
  if (!output) return kResultCreateObject;
  // Released before the length test, so that length 0 leaves the sound without a buffer.
  ReleaseBuffer();
  if (data_length_ == 0) return kResultSuccess;
  host::PcmFormat format;
  format.rate = sample_rate_;
  format.channels = stereo_ ? 2 : 1;
  format.bits = sixteen_bit_ ? 16 : 8;
  host::AudioBuffer* buffer =
      output->CreateBuffer(format, static_cast<size_t>(bytes_per_frame_) * (data_length_ / bytes_per_frame_));
  if (!buffer) return kResultCreateObject;
  buffer_ = buffer;
  buffer_output_ = output;
  return kResultSuccess;
}

gResult CSound::LoadWav(gCStream* stream) {
  if (!CAppBase::GetApp()) return kResultGenericFailure;
  StopPlayback();
  return ReadWavFile(stream, this);
}

gResult CSound::StreamFrom(gCStream* stream) {
  if (!CAppBase::GetApp()) return kResultGenericFailure;
  if (!stream) return kResultBadParameter;
  CWavFormat format;
  const gResult result = ParseWavHeader(*stream, stream->GetLength(), format);
  if (result != kResultSuccess) return result;
  StopPlayback();
  ReleaseBuffer();
  sixteen_bit_ = format.bits == 16 ? 1 : 0;
  stereo_ = format.channels == 2 ? 1 : 0;
  sample_rate_ = format.sample_rate;
  bytes_per_frame_ = (sixteen_bit_ ? 2 : 1) * (stereo_ ? 2 : 1);
  // Drops a trailing partial frame: 10 bytes at 4 a frame become 8.
  data_length_ = format.data_size / bytes_per_frame_ * bytes_per_frame_;
  source_stream_ = stream;
  // The parse has just left the stream at the first sample; playback adds its frame offsets to
  // this position.
  data_offset_ = stream->GetPosition();
  return kResultSuccess;
}

gResult CSound::LoadById(int32_t id, gCStream* stream, CResourceIndex* index) {
  if (!CAppBase::GetApp()) return kResultGenericFailure;
  CResourcePayload payload;
  // The lookup runs as an argument, so it has already worked on payload when LoadPayload's body
  // starts.
  return LoadPayload(*this, payload, payload.LocateById(*this, id, stream, index));
}

gResult CSound::LoadByName(const gCString& name, gCStream* stream, CResourceIndex* index) {
  if (!CAppBase::GetApp()) return kResultGenericFailure;
  CResourcePayload payload;
  return LoadPayload(*this, payload, payload.LocateByName(*this, name, stream, index));
}

CSound* CSound::NewFromResId(int32_t id, gCStream* stream, CResourceIndex* index) {
  if (!CAppBase::GetApp()) return nullptr;
  return KeepIfLoaded(new CSound, [&](CSound& sound) { return sound.LoadById(id, stream, index); });
}

int32_t CSound::Play(int32_t semitones) {
  CAppBase* app = CAppBase::GetApp();
  return app ? app->GetAudioManager().Play(this, semitones) : -1;
}

CSoundBufferLock::CSoundBufferLock(CSound& sound) {
  // Without a buffer the pointer stays null and the size 0, so callers must test the pointer
  // before writing.
  if (!sound.buffer_) return;
  pointer_ = sound.buffer_output_->GetData(sound.buffer_);
  size_ = static_cast<int32_t>(sound.buffer_output_->GetSize(sound.buffer_));
}
