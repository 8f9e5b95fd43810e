#include "paint/size_preset.h"

#include <cmath>
#include <cstring>

#include "foundation/files/user_data_folder.h"
#include "foundation/chunk.h"
#include "foundation/chunk_writer.h"
#include "foundation/files/file.h"
#include "foundation/files/file_dialogs.h"
#include "foundation/files/file_ref.h"
#include "foundation/files/file_system.h"
#include "foundation/files/file_type_list.h"
#include "foundation/resources/resource_lists_app.h"
#include "paint/preset_text.h"
#include "platform/app_base.h"

namespace {

// The format version written after the header text; readers accept any.
constexpr char16_t kFormatVersion[] = u"1";
// Blanks around the header are allowed; a line longer than this is no header.
constexpr int64_t kMaxHeaderUnits = 4096;

gResult WriteHeader(gCStream* stream) {
  gCString header = GetAppString(kSizePresetHeaderString, 0);
  if (IsMissingText(header)) return kResultCreateObject;
  if (header.Append(gCString(kFormatVersion)) != kResultSuccess) return kResultOutOfMemory;
  return stream->WriteWideText(header, 1);
}

gResult WriteRecords(CLM3SizePreset* preset, gCStream* stream) {
  return gCChunkWriter(stream)
      .Float(CLM3SizePreset::kTagWidth, preset->width)
      .Float(CLM3SizePreset::kTagHeight, preset->height)
      .Float(CLM3SizePreset::kTagResolution, preset->resolution)
      .Int(CLM3SizePreset::kTagUnit, preset->unit)
      .Result();
}

// The record's 32-bit word, stored into the field unchanged.
template <class T>
gResult ReadWord(gCStream* stream, int64_t length, T& field) {
  static_assert(sizeof(T) == 4);
  if (length < 4) return kResultInvalidFile;
  uint32_t word = 0;
  const gResult result = stream->ReadUInt(word);
  if (result == kResultSuccess) std::memcpy(&field, &word, 4);
  return result;
}

void ReportSaveFailure(gResult result) {
  if (CAppBase* app = CAppBase::GetApp()) app->ShowMessageBox(result, GetAppString(kSizePresetSaveFailedString, 0));
}

}  // namespace

gResult CLM3SizePreset::Load(gCFRef* file, CLM3SizePreset* preset) {
  if (!file || !preset) return kResultBadParameter;
  gCFile in;
  gResult result = OpenFileWithOpenDialog(in, *file, nullptr, gCFile::kAccessRead);
  if (result != kResultSuccess) return result;
  preset->name.Set(file->GetBaseName());

  gCString header;
  result = ReadPresetLine(&in, kMaxHeaderUnits, header);
  if (result == kResultInvalidFile) return kResultBadParameter;  // a line that long is no header
  if (result != kResultSuccess) return result;
  header.Trim(gCString(u"\t \n\r"));
  const gCString expected = GetAppString(kSizePresetHeaderString, 0);
  if (IsMissingText(expected) || !header.Left(expected.GetLength()).IsEqual(expected)) return kResultBadParameter;

  const int64_t length = in.GetLength();
  for (int64_t start = in.GetPosition(); start < length; start = in.GetPosition()) {
    uint32_t tag = 0;
    int64_t size = 0;
    result = in.ReadUInt(tag);
    if (result == kResultSuccess) result = in.ReadInt64(size);
    if (result != kResultSuccess) return result;
    if (size <= 0 || size > length - start - kChunkHeaderSize) return kResultInvalidFile;
    switch (tag) {
      case kTagWidth:
        result = ReadWord(&in, size, preset->width);
        break;
      case kTagHeight:
        result = ReadWord(&in, size, preset->height);
        break;
      case kTagResolution:
        result = ReadWord(&in, size, preset->resolution);
        break;
      case kTagUnit:
        result = ReadWord(&in, size, preset->unit);
        break;
      default:
        break;
    }
    if (result != kResultSuccess) return result;
    result = in.Seek(start + kChunkHeaderSize + size);
    if (result != kResultSuccess) return result;
  }
  return kResultSuccess;
}

gResult CLM3SizePreset::Write(CLM3SizePreset* preset, gCStream* stream) {
  if (!preset || !stream) return kResultBadParameter;
  const gResult result = WriteHeader(stream);
  return result != kResultSuccess ? result : WriteRecords(preset, stream);
}

gResult CLM3SizePreset::SaveAs(CLM3SizePreset* preset) {
  if (!preset) return kResultBadParameter;
  gCFolderRef folder;
  gResult result = GetUserDataFolder(folder);
  if (result == kResultSuccess) result = folder.AppendFolder(GetAppString(kSizePresetFolderString, 0));
  if (result == kResultSuccess && !FolderExists(folder)) result = CreateFolderPath(folder);
  if (result != kResultSuccess) {
    ReportSaveFailure(result);
    return kResultSuccess;
  }

  gCString file_name = GetAppString(kSizePresetDefaultNameString, 0);
  if (IsMissingText(file_name)) file_name.SetText(u"New Size");
  const gCString extension = GetAppString(kSizePresetExtensionString, 0);
  file_name.Append(extension);
  gCFRef ref;
  folder.MakeFilePath(file_name, ref);

  // Without its header the file would be no preset: answered like a failed header write, and
  // before anything is opened, so no file is replaced.
  if (IsMissingText(GetAppString(kSizePresetHeaderString, 0))) return kResultCreateObject;
  gCFTypeList types;
  types.AddCustomType(0, GetAppString(kSizePresetTypeString, 0), extension, 0x3F3F3F3F);  // '????'
  result = AskSaveFileRef(ref, &types);
  if (result == kResultHandled) return kResultSuccess;  // cancelled
  gCFile out;
  if (result == kResultSuccess) result = OpenFileWithSaveDialog(out, ref, &types, gCFile::kAccessWrite);
  if (result != kResultSuccess) {
    ReportSaveFailure(result);
    return kResultSuccess;
  }
  result = WriteHeader(&out);
  if (result != kResultSuccess) {
    out.Close();  // the write failed, so the previous file stays
    return result;
  }
  result = WriteRecords(preset, &out);
  const gResult closed = out.Close();
  if (result == kResultSuccess) result = closed;
  if (result != kResultSuccess) ReportSaveFailure(result);
  return kResultSuccess;
}

bool CLM3SizePreset::IsComplete(const CLM3SizePreset* preset) {
  if (!preset) return false;
  if (preset->width == -1.0f || preset->height == -1.0f || preset->resolution == -1.0f || preset->unit == -1)
    return false;
  auto positive = [](float value) { return std::isfinite(value) && value > 0.0f; };
  return positive(preset->width) && positive(preset->height) && positive(preset->resolution) && preset->unit >= 0 &&
         preset->unit <= kLastUnit;
}
