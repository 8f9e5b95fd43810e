// Every byte of a small saved painting changed in turn: the open either gives a whole painting
// or is refused with the open painting as it was. The
// pictures the file carries for other programs (thumbnail, composed picture) are never read, and a
// paper texture is a PNG (fuzzed on its own): only their chunk headers are changed.

#include <gtest/gtest.h>

#include "project_fixture.h"

namespace {

using projecttest::Chunk;
using projecttest::Chunks;
using projecttest::Digest;
using projecttest::FirstDifference;
using projecttest::Paint;
using projecttest::ProjectTest;

class ProjectMutationTest : public ProjectTest {};

TEST_F(ProjectMutationTest, OneChangedByteAnywhereOpensAWholePaintingOrIsRefused) {
  // The smallest canvas, a few painted rows.
  CProjectInfo info(50, 50, gCString(u"Small"), gCString(), nullptr);
  ASSERT_EQ(Send(MsgNewCanvas, PointerToMessageData(&info)), kResultSuccess);
  auto* layer = dynamic_cast<CLayer*>(core.GetCanvas()->GetLayerManager().GetLayer(0));
  ASSERT_NE(layer, nullptr);
  Paint(layer, 7, 10, 10, 30, 14);
  ASSERT_EQ(SaveAs("small.ptg"), kResultSuccess);
  const std::string good = folder.ReadFile("small.ptg");
  int32_t opened = 0, refused = 0;
  std::vector<bool> read(good.size(), true);
  for (const Chunk& chunk : Chunks(good)) {
    if (chunk.tag != kTagThumbnail && chunk.tag != kTagPicture) continue;
    for (size_t at = chunk.start + 12; at < chunk.End(); ++at) read[at] = false;
  }
  for (const Chunk& entry : Chunks(good)) {
    if (entry.tag != kTagLayerEntry) continue;
    for (const Chunk& child : projecttest::Children(good, entry)) {
      if (child.tag != kTagLayerPaperTexture) continue;
      for (size_t at = child.start + 12; at < child.End(); ++at) read[at] = false;
    }
  }
  for (size_t at = 0; at < good.size(); ++at) {
    if (!read[at]) continue;
    std::string bytes = good;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
    folder.WriteFile("changed.ptg", bytes);
    const std::string before = Digest(core);
    if (OpenFile("changed.ptg") != kResultSuccess) {
      ++refused;
      ASSERT_EQ(FirstDifference(Digest(core), before), "") << "byte " << at << " refused, the painting changed";
      continue;
    }
    ++opened;
    // A whole painting: the file's canvas with its layers; the next change starts from the file.
    const CLayerManager& layers = core.GetCanvas()->GetLayerManager();
    ASSERT_GE(layers.GetCount(), 1) << "byte " << at;
    ASSERT_EQ(layers.GetLayer(0)->GetWidth(), core.GetCanvas()->GetWidth()) << "byte " << at;
    folder.WriteFile("small.ptg", good);
    ASSERT_EQ(OpenFile("small.ptg"), kResultSuccess);
  }
  std::printf("%d changed bytes opened, %d refused\n", opened, refused);
}

}  // namespace
