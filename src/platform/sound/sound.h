#pragma once
// CSound: a resource of type 'audi' holding PCM samples (8 or 16 bits, one or two channels) in a
// buffer of the audio output, played through the application's audio manager. Its resource
// payload is an int32 byte count followed by a WAV file (wav_reader.h). A sound can instead stream
// its samples from a WAV file or memory stream (StreamFrom), read as it plays.

#include <cstdint>

#include "foundation/resources/resource_object.h"
#include "foundation/stream.h"

class CResourceIndex;
namespace host {
class AudioBuffer;
class AudioOutput;
}  // namespace host

class CSound : public gCResourceObject {
 public:
  static constexpr int32_t kTypeTag = 0x61756469;  // 'audi'

  // Empty: no buffer, 8-bit mono at 22000 Hz, length 0; the serial is the next of the process.
  CSound();
  // Stops the sound and releases its buffer.
  ~CSound() override;
  CSound(const CSound&) = delete;
  CSound& operator=(const CSound&) = delete;

  // Loads from a resource file: a null stream, or the system resource file, means the system
  // resource file with its index. 0; 1 without an application; 22 (kResultResourceNotFound) for
  // a missing record, or the seek's code; a byte count that cannot be read is reported
  // ("Sound load size failed.", kResultResourceRead) and its read error answered; then LoadWav's
  // answer, read no further than the record's end.
  virtual gResult LoadByName(const gCString& name, gCStream* stream, CResourceIndex* index);
  virtual gResult LoadById(int32_t id, gCStream* stream, CResourceIndex* index);
  // A new sound loaded by id (the system resource file when `stream` is null), or null.
  static CSound* NewFromResId(int32_t id, gCStream* stream, CResourceIndex* index);

  // The format and `frames` frames of silence in a new buffer, streaming no more. 0;
  // kResultCreateObject without a sound device or when the device refuses the buffer.
  gResult Create(int32_t bits, int32_t stereo, int32_t sample_rate, int32_t frames);
  // Stops the sound and makes a new buffer of `frames` frames, streaming no more. 0; 1 without an application;
  // kResultCreateObject as Create.
  gResult SetLength(int32_t frames);
  // Replaces the buffer by one of the data length (none for length 0). 0; kResultCreateObject.
  gResult CreateBuffer();
  // Stops the sound and reads a WAV file from the stream's position (ReadWavFile). 1 without an
  // application.
  gResult LoadWav(gCStream* stream);
  // Stops the sound, reads a WAV header from the stream's position and makes the sound stream its
  // samples from there: no buffer, the stream (not owned, to outlive the sound or the next load)
  // and the data's offset in it kept. 0; 1 without an application; the header's answer
  // (ParseWavHeader), which leaves the sound as it was.
  gResult StreamFrom(gCStream* stream);

  // Plays the sound `semitones` higher: the audio manager's answer (0, or -1 when the device
  // refuses), -1 without an application.
  int32_t Play(int32_t semitones);

  int32_t Is16Bit() const { return sixteen_bit_; }
  int32_t IsStereo() const { return stereo_; }
  int32_t GetSampleRate() const { return sample_rate_; }
  int32_t GetBytesPerFrame() const { return bytes_per_frame_; }
  // Bytes of samples, always whole frames.
  int32_t GetDataLength() const { return data_length_; }
  int32_t GetSerial() const { return serial_; }
  host::AudioBuffer* GetBuffer() const { return buffer_; }
  // The output the buffer belongs to; null without a buffer.
  host::AudioOutput* GetBufferOutput() const { return buffer_output_; }
  // The stream a streamed sound reads, null for a buffered one; where its samples start there.
  gCStream* GetSourceStream() const { return source_stream_; }
  int64_t GetDataOffset() const { return data_offset_; }

 private:
  friend class CSoundBufferLock;
  void ReleaseBuffer();
  // Stops playback through the application's audio manager, when there is one.
  void StopPlayback();

  host::AudioBuffer* buffer_ = nullptr;
  host::AudioOutput* buffer_output_ = nullptr;
  int32_t sixteen_bit_ = 0;
  int32_t stereo_ = 0;
  int32_t sample_rate_ = 22000;
  int32_t bytes_per_frame_ = 1;
  int32_t data_length_ = 0;
  gCStream* source_stream_ = nullptr;
  int64_t data_offset_ = 0;
  int32_t serial_;
};

// The sound's whole buffer, open for writing while the object lives; null when it has none.
class CSoundBufferLock {
 public:
  explicit CSoundBufferLock(CSound& sound);
  CSoundBufferLock(const CSoundBufferLock&) = delete;
  CSoundBufferLock& operator=(const CSoundBufferLock&) = delete;
  uint8_t* GetPointer() const { return pointer_; }
  int32_t GetSize() const { return size_; }

 private:
  uint8_t* pointer_ = nullptr;
  int32_t size_ = 0;
};
