#pragma once
// The picture codec layer: every picture file the system reads or writes. PSD goes to our own
// reader and writer (gCPsdIO); BMP, JPEG, GIF, TIFF and PNG to the codecs of the codec table,
// whose order fixes their file-type ids. Formats are told apart by their signatures alone.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/result.h"

class gCStream;
class gCString;
class gCBasePath;
struct gCFTypeEntry;
class CImageBase;

// The codec table's rows, in their fixed order.
enum : int32_t { kCodecBmp = 0, kCodecJpeg, kCodecGif, kCodecTiff, kCodecPng, kCodecCount };

// Hands the codec table to the file-type registry; BuildFileTypeRegistry then lists the codecs.
void InstallImageCodecs();
// The codec whose signature starts at the stream's position, -1 for none; the position is kept.
int32_t DetectImageCodec(gCStream* stream);

// 8 for PSD, the registry's decoder id of the picture's format, or 0; the position is kept.
int32_t ProbeImageType(gCStream* stream);
// 1 when ProbeImageType finds a type.
int32_t IsImageStream(gCStream* stream);

// Decodes the picture at the stream's position into a 32-bit image, or into an 8-bit image as (R + G + B) /
// 3. kResultBadParameter for an unknown format, a null argument or another depth; kResultInvalidFile for a
// picture that cannot be decoded whole (the image then holds what was decoded).
gResult LoadImageFromStream(gCStream* stream, CImageBase* image);
// Why the last decode on this thread refused its picture, as the id of a text for the person who
// chose the file; 0 when its result code says all there is. Each decode sets it.
uint32_t GetPictureRefusalText();
void SetPictureRefusalText(uint32_t text_id);
gResult DecodeImage(gCStream* stream, CImageBase* image);
// Over the caller's block, which stays the caller's.
gResult LoadImageFromMemBlock(CMemBlock* block, CImageBase* image);
// kResultBadParameter for an empty reference or unset path; the file's open failure otherwise.
gResult LoadImageFromFileRef(const gCBasePath* file, CImageBase* image);
gResult LoadImageFromPath(const gCBasePath* path, CImageBase* image);

// Encodes the image at the stream's position in the format of the registry entry (PSD for type 8).
// kResultBadParameter for an entry without a codec or an image of 16 bits, kResultOutOfMemory when the image
// cannot be navigated (compressed, or without pixels), kResultReadWrite when writing fails.
gResult SaveImageToStream(gCStream* stream, CImageBase* image, const gCFTypeEntry& type);
// The registry's encoder of that name or id: kResultBadParameter for a compressed image or an unknown type.
gResult SaveImageByTypeName(gCStream* stream, CImageBase* image, const gCString& name);
gResult SaveImageByTypeId(gCStream* stream, CImageBase* image, int32_t id);
gResult WriteImageByTypeName(gCStream* stream, CImageBase* image, const gCString& name);
gResult WriteImageByTypeId(gCStream* stream, CImageBase* image, int32_t id);
// A PNG of the image at deflate `level` (0..9) with the Up filter: the pictures inside project
// files are written at level 1, for speed; the same image and level give the same bytes.
gResult WritePngAtLevel(gCStream* stream, CImageBase* image, int32_t level);
