// papermake: the paper grain textures and the default paper presets, made at build time.
//   papermake textures RESOURCES.vrf   appends the grain pictures and image 10 to a packed file
//   papermake presets                  writes the default paper presets into the paper folder
//                                      beside this program (string 3000000051)
// The grains are tileable value-noise fields and thread patterns drawn from the project's own
// lattice hash; the presets go through CCanvasInfo::Write with the header text of the string
// table Resources/system.vsf beside this program.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "devtools/paper_grains.h"
#include "devtools/resource_file_writer.h"
#include "devtools/tool_support.h"
#include "foundation/files/file_ref.h"
#include "foundation/files/file_system.h"
#include "foundation/files/mem_file.h"
#include "foundation/resources/resource_file.h"
#include "imaging/codecs/codecs.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "foundation/files/file_types.h"
#include "paint/canvas/canvas_info.h"
#include "platform/app_base.h"

namespace {

// Returns the exit code, so a caller can report and leave in one statement with return Fail(...).
int Fail(const std::string& error) {
  std::fprintf(stderr, "papermake: %s\n", error.c_str());
  return 1;
}

// The grain as an opaque grey PNG.
bool EncodePng(const std::vector<uint8_t>& grey, int32_t side, devtools::Bytes& png, std::string& error) {
  // Expects grey to hold side * side bytes, row by row. The inner block ends the navigator's life
  // before the image goes to the encoder.
  CImage image(side, side);
  {
    CImNav nav(&image);
    if (!nav.IsLocked()) {
      error = "out of memory";
      return false;
    }
    for (int32_t y = 0; y < side; ++y) {
      // The multiplication copies the grey level into the three low bytes: 0x80 becomes
      // 0xFF808080.
      for (int32_t x = 0; x < side; ++x) nav.Row(y)[x] = 0xFF000000u | grey[y * side + x] * 0x010101u;
    }
  }
  gCMemFile file;
  if (SaveImageByTypeName(&file, &image, gCString(u"png")) != kResultSuccess) {
    error = "the PNG encoder failed";
    return false;
  }
  // The bytes are copied out because the memory file goes away when this function returns.
  const uint8_t* data = file.GetData();
  png.assign(data, data + file.GetSize());
  return true;
}

// The payload is the PNG's length in four little-endian bytes, followed by the PNG itself. A
// length of 0x1234 is written as 34 12 00 00.
devtools::CPackedRecord ImageRecord(int32_t id, const gCString& name, const devtools::Bytes& png) {
  devtools::CPackedRecord record;
  record.tag = kResourceTagImage;
  record.id = id;
  record.name = name;
  const auto count = static_cast<uint32_t>(png.size());
  for (int shift = 0; shift < 32; shift += 8) record.payload.push_back(static_cast<uint8_t>(count >> shift));
  record.payload.insert(record.payload.end(), png.begin(), png.end());
  return record;
}

// Every picture is encoded and the old file read into memory before anything is written, so a
// failure in those steps leaves the packed file as it was. The codecs and the file-type registry
// are set up first because EncodePng finds its encoder by type name.
int AppendTextures(const std::string& vrf) {
  InstallImageCodecs();
  if (BuildFileTypeRegistry() != kResultSuccess) return Fail("no file-type registry");
  devtools::CResourceManifest grains;  // no version record: these records follow the packed ones
  std::string error;
  for (const devtools::CPaperGrain& grain : devtools::PaperGrains()) {
    devtools::Bytes png;
    if (!EncodePng(devtools::DrawPaperGrain(grain), grain.side, png, error)) return Fail(error);
    grains.records.push_back(ImageRecord(grain.id, devtools::ToWide(grain.name), png));
  }
  devtools::Bytes png;
  if (!EncodePng(devtools::DrawLightImage(), devtools::kLightImageSide, png, error)) return Fail(error);
  grains.records.push_back(ImageRecord(devtools::kLightImageId, gCString(u"relief light"), png));

  devtools::Bytes packed;
  // The whole file is needed in memory, since the write below goes to the same path and must put
  // the old bytes back ahead of the new records.
  if (!devtools::ReadWholeFile(vrf, packed, error)) return Fail(error);
  if (!devtools::WriteFileWith(
          vrf,
          [&](gCStream& file) {
            const gResult result = file.WriteData(packed.data(), static_cast<int64_t>(packed.size()));
            // The grain records are written only if the old bytes went out without error, and the
            // first failing result is the one passed on.
            return result != kResultSuccess ? result : devtools::WriteResourceFile(file, grains);
          },
          error))
    return Fail(error);
  return 0;
}

// The file extension and the folder both come from the string table, so the table has to load
// before anything else is done. Presets are written one by one and the first failure ends the run,
// leaving those already written in place.
int WritePresets() {
  CAppBase app;
  if (app.GetStringTable().LoadFile(gCString(u"Resources:system.vsf"), 1) != kResultSuccess)
    return Fail("Resources/system.vsf beside the program does not load");
  const gCString extension = app.GetStringTable().GetText(3000000054, 0);
  const gCString folder = app.GetStringTable().GetText(kPaperFolderString, 0);
  // A text that starts with '%' is taken as the sign of an absent string. Without this test such a
  // text would end up in file names.
  if (extension.GetText()[0] == u'%') return Fail("no paper preset extension (string 3000000054)");
  if (folder.GetText()[0] == u'%') return Fail("no paper folder (string 3000000051)");
  gCFolderRef out;
  if (out.SetRelative(folder, 0) != kResultSuccess) return Fail("no program folder");
  // The folder is created only if it isn't there yet, so the tool can run again over an existing
  // one.
  if (!FolderExists(out) && CreateFolderPath(out) != kResultSuccess) return Fail("cannot make the paper folder");
  for (const devtools::CPaperPresetDefault& preset : devtools::DefaultPaperPresets()) {
    CCanvasInfo info;
    info.name = devtools::ToWide(preset.name);
    info.texturePath = devtools::ToWide(preset.texture);
    info.grainDepth = preset.grain_depth;
    info.grainScale = preset.grain_scale;
    info.paperGloss = preset.paper_gloss;
    info.paperColour = preset.colour;
    gCFRef file;
    // The name and the extension are joined as they are. Nothing here adds a dot, so the string
    // itself has to bring one.
    out.MakeFilePath(info.name.Concat(extension), file);
    const gResult result = CCanvasInfo::SaveToFile(&info, &file);
    if (result != kResultSuccess) return Fail("cannot write the preset " + preset.name + ", code " + std::to_string(result));
  }
  return 0;
}

}  // namespace

// Exits with 0 when the work is done, 1 when it failed and 2 when the arguments fit neither form.
// The argument count must match exactly, so an extra argument also leads to the usage line.
int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "textures") == 0) return AppendTextures(argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "presets") == 0) return WritePresets();
  std::fprintf(stderr, "usage: papermake textures RESOURCES.vrf | papermake presets\n");
  return 2;
}
