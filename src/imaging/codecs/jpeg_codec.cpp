#include "imaging/codecs/jpeg_codec.h"

#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>

#include "foundation/array.h"
#include "imaging/codecs/codec_streamer.h"
#include "imaging/image_base.h"
#include "imaging/image_nav.h"

// libjpeg reports errors by longjmp. Every setjmp lives in one of the C-style functions below,
// which hold no object with a destructor, so the jump never skips one.

namespace {

constexpr size_t kBufferSize = 65536;

struct ErrorManager {
  jpeg_error_mgr manager;
  jmp_buf jump;
};

void OnError(j_common_ptr info) { longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }
void OnMessage(j_common_ptr) {}
// Scan data that stops at a marker before the picture is whole is only a warning to libjpeg,
// which fills the rest with grey and carries on through every remaining block, however many the
// frame header claims.
void OnWarning(j_common_ptr info, int level) {
  if (level < 0 && info->err->msg_code == JWRN_HIT_MARKER) OnError(info);
}

void InstallErrors(jpeg_common_struct* info, ErrorManager* errors) {
  info->err = jpeg_std_error(&errors->manager);
  errors->manager.error_exit = OnError;
  errors->manager.output_message = OnMessage;
  errors->manager.emit_message = OnWarning;
}

struct Source {
  jpeg_source_mgr manager;
  CStreamer* in;
  JOCTET* buffer;
};

void InitSource(j_decompress_ptr) {}

// The end of the data is an error: libjpeg would otherwise pad a truncated file with an end
// marker and answer a half-grey picture as decoded.
boolean FillInput(j_decompress_ptr info) {
  auto* source = reinterpret_cast<Source*>(info->src);
  const int64_t n = source->in->Read(source->buffer, kBufferSize);
  if (n <= 0) ERREXIT(info, JERR_INPUT_EOF);
  source->manager.next_input_byte = source->buffer;
  source->manager.bytes_in_buffer = static_cast<size_t>(n);
  return TRUE;
}

void SkipInput(j_decompress_ptr info, long count) {
  auto* source = reinterpret_cast<Source*>(info->src);
  if (count <= 0) return;
  size_t remaining = static_cast<size_t>(count);
  while (remaining > source->manager.bytes_in_buffer) {
    remaining -= source->manager.bytes_in_buffer;
    source->manager.bytes_in_buffer = 0;
    FillInput(info);
  }
  source->manager.next_input_byte += remaining;
  source->manager.bytes_in_buffer -= remaining;
}

void TermSource(j_decompress_ptr) {}

struct Destination {
  jpeg_destination_mgr manager;
  CStreamer* out;
  JOCTET* buffer;
};

void InitDestination(j_compress_ptr info) {
  auto* destination = reinterpret_cast<Destination*>(info->dest);
  destination->manager.next_output_byte = destination->buffer;
  destination->manager.free_in_buffer = kBufferSize;
}

boolean EmptyOutput(j_compress_ptr info) {
  auto* destination = reinterpret_cast<Destination*>(info->dest);
  if (!destination->out->Write(destination->buffer, kBufferSize)) ERREXIT(info, JERR_FILE_WRITE);
  InitDestination(info);
  return TRUE;
}

void TermDestination(j_compress_ptr info) {
  auto* destination = reinterpret_cast<Destination*>(info->dest);
  const size_t used = kBufferSize - destination->manager.free_in_buffer;
  if (!destination->out->Write(destination->buffer, static_cast<int64_t>(used))) ERREXIT(info, JERR_FILE_WRITE);
}

bool ReadHeader(jpeg_decompress_struct* info, ErrorManager* errors, Source* source) {
  if (setjmp(errors->jump)) return false;
  jpeg_create_decompress(info);
  info->src = &source->manager;
  jpeg_read_header(info, TRUE);
  const bool cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
  info->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  return true;
}

// The fewest bits a Huffman-coded 8 x 8 block of the full-resolution component can take: a DC
// code and an end-of-block code of one bit each, or one DC bit in a progressive file's first scan.
// So a sequential file gives at most 256 pixels per byte of data, a progressive one 512.
// Arithmetic coding can code a block in a small fraction of a bit: it gets the general cap.
bool DataCanFill(const jpeg_decompress_struct& info, int64_t data) {
  if (info.arith_code) return DataCanHoldPicture(info.image_width, info.image_height, data);
  const int64_t per_byte = info.progressive_mode ? 512 : 256;
  return DataCanHold(static_cast<int64_t>(info.image_width) * info.image_height, data, per_byte);
}

// Adobe writes CMYK inverted, so each channel times K gives the colour directly.
void CmykRowToPixels(const uint8_t* cmyk, uint8_t* out, uint32_t width) {
  for (uint32_t x = 0; x < width; ++x, cmyk += 4, out += 4) {
    const uint32_t k = cmyk[3];
    out[0] = static_cast<uint8_t>(cmyk[2] * k / 255);
    out[1] = static_cast<uint8_t>(cmyk[1] * k / 255);
    out[2] = static_cast<uint8_t>(cmyk[0] * k / 255);
    out[3] = 255;
  }
}

// Rows go straight into the image; CMYK passes through `scratch` (one row) first.
bool ReadPixels(jpeg_decompress_struct* info, ErrorManager* errors, const CImNav* nav, JSAMPROW scratch) {
  if (setjmp(errors->jump)) return false;
  jpeg_start_decompress(info);
  if (info->output_width != static_cast<JDIMENSION>(nav->GetWidth()) || info->output_components != 4) return false;
  while (info->output_scanline < info->output_height) {
    const int32_t y = static_cast<int32_t>(info->output_scanline);
    JSAMPROW row = info->out_color_space == JCS_CMYK ? scratch : nav->RowBytes(y);
    if (jpeg_read_scanlines(info, &row, 1) != 1) return false;
    if (info->out_color_space == JCS_CMYK) CmykRowToPixels(scratch, nav->RowBytes(y), info->output_width);
  }
  return true;
}

bool WritePixels(jpeg_compress_struct* info, ErrorManager* errors, Destination* destination, const CImNavBase* source,
                 int quality) {
  if (setjmp(errors->jump)) return false;
  jpeg_create_compress(info);
  info->dest = &destination->manager;
  info->image_width = static_cast<JDIMENSION>(source->GetWidth());
  info->image_height = static_cast<JDIMENSION>(source->GetHeight());
  const bool grey = source->GetBytesPerPixel() == 1;
  info->input_components = grey ? 1 : 4;
  info->in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRX;
  jpeg_set_defaults(info);
  if (quality > 0) jpeg_set_quality(info, quality, TRUE);
  jpeg_start_compress(info, TRUE);
  while (info->next_scanline < info->image_height) {
    JSAMPROW row = source->RowBytes(static_cast<int32_t>(info->next_scanline));
    jpeg_write_scanlines(info, &row, 1);
  }
  jpeg_finish_compress(info);
  return true;
}

}  // namespace

bool IsJpegSignature(const uint8_t* bytes, size_t count) {
  return count >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

gResult DecodeJpeg(CStreamer& in, CImageBase& image) {
  CMemBlockT<JOCTET> buffer(static_cast<int32_t>(kBufferSize), 0);
  if (buffer.GetCount() != static_cast<int32_t>(kBufferSize)) return kResultOutOfMemory;
  ErrorManager errors{};
  jpeg_decompress_struct info{};
  InstallErrors(reinterpret_cast<jpeg_common_struct*>(&info), &errors);
  Source source{};
  source.manager = {nullptr, 0, InitSource, FillInput, SkipInput, jpeg_resync_to_restart, TermSource};
  source.in = &in;
  source.buffer = buffer.GetData();
  gResult result = kResultInvalidFile;
  if (ReadHeader(&info, &errors, &source)) {
    result = DataCanFill(info, in.Size()) ? PrepareDecodeImage(image, info.image_width, info.image_height) : kResultInvalidFile;
  }
  if (result == kResultSuccess) {
    CImNav nav(&image);
    CMemBlockT<JSAMPLE> scratch(static_cast<int32_t>(info.image_width) * 4, 0);
    if (!nav.IsLocked() || !scratch.GetData()) {
      result = kResultOutOfMemory;
    } else if (!ReadPixels(&info, &errors, &nav, scratch.GetData())) {
      result = kResultInvalidFile;
      ClearRows(nav, static_cast<int32_t>(info.output_scanline), nav.GetHeight());
    }
    if (result == kResultOutOfMemory && nav.IsLocked()) ClearRows(nav, 0, nav.GetHeight());
  }
  jpeg_destroy_decompress(&info);
  return result;
}

gResult EncodeJpeg(CStreamer& out, const CImNavBase& source, const CEncodeOptions& options) {
  const int bytes = source.GetBytesPerPixel();
  if (!source.IsLocked() || source.IsEmpty() || (bytes != 4 && bytes != 1)) return kResultBadParameter;
  CMemBlockT<JOCTET> buffer(static_cast<int32_t>(kBufferSize), 0);
  if (buffer.GetCount() != static_cast<int32_t>(kBufferSize)) return kResultOutOfMemory;
  ErrorManager errors{};
  jpeg_compress_struct info{};
  InstallErrors(reinterpret_cast<jpeg_common_struct*>(&info), &errors);
  Destination destination{};
  destination.manager.init_destination = InitDestination;
  destination.manager.empty_output_buffer = EmptyOutput;
  destination.manager.term_destination = TermDestination;
  destination.out = &out;
  destination.buffer = buffer.GetData();
  const bool written = WritePixels(&info, &errors, &destination, &source, options.quality);
  jpeg_destroy_compress(&info);
  return written ? kResultSuccess : kResultReadWrite;
}
