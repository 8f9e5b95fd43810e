/*
 * Forwards PSD reads and writes to free functions and returns their results; keeps no state.
 */
#include "imaging/psd/codec_psd_io.h"

#include "imaging/psd/psd_reader.h"
#include "imaging/psd/psd_writer.h"

gResult gCPsdIO::Read(gCStream* stream, CImageBase* image) { return ReadPsd(stream, image); }

gResult gCPsdIO::Write(gCStream* stream, CImageBase* image) { return WritePsd(stream, image); }
