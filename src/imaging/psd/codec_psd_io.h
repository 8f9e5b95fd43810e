#pragma once
// gCPsdIO: the codec object through which the codec layer hands PSD streams to our own reader
// (psd_reader.h) and writer (psd_writer.h). Made on the stack for one call.

#include "foundation/base_object.h"
#include "foundation/result.h"

class gCStream;
class CImageBase;

class gCPsdIO : public gCBaseObject {
 public:
  ~gCPsdIO() override = default;
  virtual gResult Read(gCStream* stream, CImageBase* image);
  virtual gResult Write(gCStream* stream, CImageBase* image);
};
