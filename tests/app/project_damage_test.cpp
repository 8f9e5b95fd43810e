// Damaged project files are refused and change nothing: not the open painting, its history, name,
// file or modified flag, and not the file on disk. Failed saves keep the old file and leave none
// of their own.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "foundation/alloc_hooks.h"
#include "project_fixture.h"

namespace {

using projecttest::Children;
using projecttest::Chunk;
using projecttest::Chunks;
using projecttest::Digest;
using projecttest::FindChunk;
using projecttest::FirstDifference;
using projecttest::Poke;
using projecttest::ProjectTest;

constexpr uint32_t kTagPlaneCount = 0xFF003089;
constexpr uint32_t kTagPlane = 0xFF00308A;
constexpr uint32_t kTagPaper = 0xFF003087;
constexpr uint32_t kTagOpacity = 0xFF003308;

class ProjectDamageTest : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    BuildPainting();
    ASSERT_EQ(SaveAs("good.ptg"), kResultSuccess);
    good = folder.ReadFile("good.ptg");
    chunks = Chunks(good);
    ASSERT_FALSE(chunks.empty());
    // Something to undo, so that a history that survives can be seen.
    ASSERT_EQ(Send(MsgAddLayer, 0), kResultSuccess);
    ASSERT_TRUE(core.GetUndoManager().CanUndo());
    Send(MsgSetModified, 0);
    before = Digest(core);
  }

  // The n-th layer entry and the container after it.
  const Chunk& Entry(int32_t n) const { return *FindChunk(chunks, kTagLayerEntry, n); }
  const Chunk& ContainerAfter(const Chunk& entry) const {
    for (size_t i = 0; i + 1 < chunks.size(); ++i) {
      if (chunks[i].start == entry.start) return chunks[i + 1];
    }
    return chunks.back();
  }
  // The first child of the entry with the tag.
  Chunk Child(const Chunk& parent, uint32_t tag) const {
    for (const Chunk& child : Children(good, parent)) {
      if (child.tag == tag) return child;
    }
    ADD_FAILURE() << "no child " << std::hex << tag;
    return parent;
  }

  // Opens the bytes as a file: refused, with the document and the file as they were.
  void ExpectRefused(const std::string& what, const std::string& bytes) {
    SCOPED_TRACE(what);
    folder.WriteFile("bad.ptg", bytes);
    EXPECT_NE(OpenFile("bad.ptg", u"Damaged"), kResultSuccess);
    EXPECT_EQ(FirstDifference(Digest(core), before), "");
    EXPECT_TRUE(folder.ReadFile("bad.ptg") == bytes);
  }

  std::string good;
  std::vector<Chunk> chunks;
  std::string before;
};

TEST_F(ProjectDamageTest, EveryKindOfDamageIsRefusedAndChangesNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Chunk canvas = chunks.front();
  const Chunk& first_entry = Entry(0);
  const Chunk& first_container = ContainerAfter(first_entry);
  const Chunk plane = Child(first_entry, kTagPlane);
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
  };
  const std::vector<Case> cases = {
      {"a first line without its trailing blank", [](std::string& b) { b.erase(21, 1); }},
      {"another program's second line", [](std::string& b) { b.replace(24, 14, "Lumivor Sketch"); }},
      {"a file of one line", [](std::string& b) { b.resize(24); }},
      {"a cut version word", [](std::string& b) { b.resize(b.find("\r\n", 24) + 4); }},
      {"a chunk of length 0", [&](std::string& b) { Poke<uint64_t>(b, FindChunk(chunks, kTagColour)->start + 4, 0); }},
      {"a chunk running past the end", [&](std::string& b) { Poke<uint64_t>(b, chunks.back().start + 4, chunks.back().length + 1); }},
      {"a second canvas record", [&](std::string& b) { b.insert(canvas.End(), good.substr(canvas.start, canvas.End() - canvas.start)); }},
      {"no canvas record", [&](std::string& b) { b.erase(canvas.start, canvas.End() - canvas.start); }},
      {"a layer entry before the canvas record",
       [&](std::string& b) {
         const std::string entry = good.substr(first_entry.start, first_container.End() - first_entry.start);
         b.erase(first_entry.start, entry.size());
         b.insert(canvas.start, entry);
       }},
      {"a canvas 49 cells wide", [&](std::string& b) { Poke<int32_t>(b, canvas.End() - 8, 49); }},
      {"a canvas 32001 cells high", [&](std::string& b) { Poke<int32_t>(b, canvas.End() - 4, 32001); }},
      {"a plane of another size", [&](std::string& b) { Poke<int32_t>(b, plane.start + 12, kWidth + 1); }},
      {"a plane of type 5", [&](std::string& b) { Poke<int32_t>(b, plane.start + 12 + 8, 5); }},
      {"a plane count of 6", [&](std::string& b) { Poke<int32_t>(b, Child(first_entry, kTagPlaneCount).start + 12, 6); }},
      {"a run past its row",
       [&](std::string& b) {
         // The first coded plane of the painted layer: its first run made longer than the row.
         for (const Chunk& child : Children(good, first_entry)) {
           int32_t coded = 0;
           std::memcpy(&coded, good.data() + child.start + 12 + 12, 4);
           if (child.tag == kTagPlane && coded == 1) {
             Poke<uint32_t>(b, child.start + 12 + 16, 0x80000000u | (kWidth + 3));
             return;
           }
         }
         ADD_FAILURE() << "no coded plane";
       }},
      {"a paint value that is not a number", [&](std::string& b) { Poke<float>(b, FindChunk(chunks, kTagPaintValue)->start + 12, nan); }},
      {"a paper value that is not a number", [&](std::string& b) { Poke<float>(b, Child(first_entry, kTagPaper).start + 12 + 4, nan); }},
      {"an opacity that is not a number", [&](std::string& b) { Poke<float>(b, Child(first_container, kTagOpacity).start + 12, nan); }},
      {"a resolution that is not a number", [&](std::string& b) { Poke<float>(b, FindChunk(chunks, kTagResolution)->start + 12, nan); }},
      {"a huge swatch count", [&](std::string& b) { Poke<uint32_t>(b, FindChunk(chunks, kTagSwatchList)->start + 12, 0x40000000u); }},
      {"a tool record whose size is not a number", [&](std::string& b) { Poke<float>(b, FindChunk(chunks, kTagToolSettings)->start + 12 + 12, nan); }},
      {"a tool record whose length leaves it", [&](std::string& b) { Poke<int32_t>(b, FindChunk(chunks, kTagToolSettings)->start + 12 + 4, 4000); }},
      {"a chunk inside an entry running past it", [&](std::string& b) { Poke<uint64_t>(b, Child(first_entry, kTagPaper).start + 4, first_entry.length); }},
      {"groups that do not close",
       [&](std::string& b) {
         // The outer group's end marker, the second entry, goes with its container.
         const Chunk& end = Entry(1);
         b.erase(end.start, ContainerAfter(end).End() - end.start);
       }},
      {"a container of another kind", [&](std::string& b) { Poke<uint32_t>(b, first_container.start, kTagGroupLayerProperties); }},
      {"a layer entry without its container", [&](std::string& b) { b.erase(first_container.start, first_container.End() - first_container.start); }},
      {"a container without its entry", [&](std::string& b) { b.erase(first_entry.start, first_entry.End() - first_entry.start); }},
      {"a cut inside a layer entry", [&](std::string& b) { b.resize(Entry(2).start + Entry(2).length / 2); }},
      {"a cut inside a chunk header", [&](std::string& b) { b.resize(Entry(3).start + 7); }},
      {"an unknown unit", [&](std::string& b) { Poke<int32_t>(b, FindChunk(chunks, kTagUnit)->start + 12, 4); }},
      {"a negative unit", [&](std::string& b) { Poke<int32_t>(b, FindChunk(chunks, kTagUnit)->start + 12, -1); }},
      {"an unknown tracing mode", [&](std::string& b) { Poke<int32_t>(b, FindChunk(chunks, kTagTracingMode)->start + 12, 5); }},
      {"a negative tracing mode", [&](std::string& b) { Poke<int32_t>(b, FindChunk(chunks, kTagTracingMode)->start + 12, -1); }},
  };
  for (const Case& c : cases) {
    std::string bytes = good;
    c.damage(bytes);
    ASSERT_NE(bytes, good) << c.what;
    ExpectRefused(c.what, bytes);
  }
}

TEST_F(ProjectDamageTest, AFileThatIsNotThereOrNotAProjectAnswersWhy) {
  CProjectInfo info;
  info.file_ref = gCFRef(folder.Path("missing.ptg"));
  EXPECT_EQ(Send(MsgOpenProject, PointerToMessageData(&info)), kResultFileNotFound);
  folder.WriteFile("empty.ptg", "");
  EXPECT_EQ(OpenFile("empty.ptg"), kResultInvalidFile);
  folder.WriteFile("text.ptg", "Oriskel Project file. \r\n");
  EXPECT_EQ(OpenFile("text.ptg"), kResultInvalidFile);
  EXPECT_EQ(FirstDifference(Digest(core), before), "");
}

TEST_F(ProjectDamageTest, ALayerWithoutItsPlaneCountIsRefusedAndWhatFollowsTheLastPlaneIsSkippedByItsChunks) {
  const Chunk& entry = Entry(0);
  const Chunk count = Child(entry, kTagPlaneCount);
  Chunk last_plane = count;
  for (const Chunk& child : Children(good, entry)) {
    if (child.tag == kTagPlane) last_plane = child;
  }
  // Bytes put into the entry after its last plane, the entry's length grown to hold them.
  auto after_last_plane = [&](const std::string& extra) {
    std::string bytes = good;
    Poke<uint64_t>(bytes, entry.start + 4, entry.length + extra.size());
    bytes.insert(last_plane.End(), extra);
    return bytes;
  };
  // The planes, read as chunks of no meaning, would leave the layer blank: a save would then
  // write an empty painting over the file.
  std::string no_count = good;
  Poke<uint64_t>(no_count, entry.start + 4, entry.length - (count.End() - count.start));
  no_count.erase(count.start, count.End() - count.start);
  folder.WriteFile("no count.ptg", no_count);
  EXPECT_EQ(OpenFile("no count.ptg", u"Damaged"), kResultInvalidFile);
  EXPECT_EQ(FirstDifference(Digest(core), before), "");
  // Bytes that are no whole chunk are damage.
  ExpectRefused("five stray bytes after the last plane", after_last_plane("xxxxx"));
  // A whole chunk is what a later version may add there: it is skipped.
  std::string unknown(12 + 5, 'x');
  Poke<uint32_t>(unknown, 0, 0xFF00ABCDu);
  Poke<uint64_t>(unknown, 4, 5);
  folder.WriteFile("same.ptg", good);
  ASSERT_EQ(OpenFile("same.ptg"), kResultSuccess);
  const std::string expected = Digest(core);
  folder.WriteFile("same.ptg", after_last_plane(unknown));
  ASSERT_EQ(OpenFile("same.ptg"), kResultSuccess);
  EXPECT_EQ(FirstDifference(Digest(core), expected), "");
}

TEST_F(ProjectDamageTest, AFileMayNotAskForMoreThanTheProgramCanHold) {
  const Chunk& entry = Entry(0);
  const std::string pair = good.substr(entry.start, ContainerAfter(entry).End() - entry.start);
  const std::string head = good.substr(0, entry.start);
  auto layers = [&](int32_t n) {
    std::string bytes = head;
    for (int32_t i = 0; i < n; ++i) bytes += pair;
    return bytes;
  };
  ExpectRefused("1001 layer entries", layers(1001));
  // No layer at all: only the layers' bytes vouch for the canvas the record asks for.
  ExpectRefused("a canvas record and no layer", layers(0));
  // A paper texture whose PNG header claims a side wider than a canvas may be.
  for (const Chunk& child : Children(good, entry)) {
    if (child.tag != kTagLayerPaperTexture) continue;
    std::string bytes = good;
    const uint32_t side = 32001;
    const uint8_t big_endian[4] = {0, 0, static_cast<uint8_t>(side >> 8), static_cast<uint8_t>(side)};
    bytes.replace(child.start + 12 + 16, 4, reinterpret_cast<const char*>(big_endian), 4);
    ExpectRefused("a paper texture 32001 pixels wide", bytes);
    return;
  }
  ADD_FAILURE() << "no paper texture in the first entry";
}

TEST_F(ProjectDamageTest, AnUnknownChunkIsSkipped) {
  std::string bytes = good;
  std::string unknown(12 + 5, 'x');
  Poke<uint32_t>(unknown, 0, 0xFF00ABCDu);
  Poke<uint64_t>(unknown, 4, 5);
  // Between a layer entry and its container, and between two top-level chunks.
  bytes.insert(Entry(2).End(), unknown);
  bytes.insert(chunks.front().End(), unknown);
  // Under the same name, so that the file reference agrees too.
  folder.WriteFile("same.ptg", good);
  ASSERT_EQ(OpenFile("same.ptg"), kResultSuccess);
  const std::string expected = Digest(core);
  folder.WriteFile("same.ptg", bytes);
  ASSERT_EQ(OpenFile("same.ptg"), kResultSuccess);
  EXPECT_EQ(FirstDifference(Digest(core), expected), "");
}

TEST_F(ProjectDamageTest, AFileAskingForMoreMemoryThanItsBytesCanHoldIsRefusedFirst) {
  // Entries too short for the planes of their canvas: on the largest canvas each would have taken
  // the memory of an empty layer of that size.
  const Chunk canvas = chunks.front();
  const Chunk& first_entry = Entry(0);
  const Chunk paper = Child(first_entry, kTagPaper);
  std::string tiny(good.data() + paper.start, paper.End() - paper.start);
  std::string entry(12, '\0');
  Poke<uint32_t>(entry, 0, kTagLayerEntry);
  Poke<uint64_t>(entry, 4, tiny.size());
  entry += tiny;
  const Chunk& container = ContainerAfter(first_entry);
  entry += good.substr(container.start, container.End() - container.start);
  std::string stack = good.substr(0, canvas.End());
  Poke<int32_t>(stack, canvas.End() - 8, 32000);
  Poke<int32_t>(stack, canvas.End() - 4, 32000);
  for (int32_t i = 0; i < 2000; ++i) stack += entry;
  folder.WriteFile("stack.ptg", stack);
  EXPECT_EQ(OpenFile("stack.ptg"), kResultInvalidFile);
  EXPECT_EQ(FirstDifference(Digest(core), before), "");

  // Layers whose textures together claim more than half the machine's memory: a PNG header of
  // the widest texture costs a file nothing, but each would be decoded and kept.
  const Chunk texture = Child(first_entry, 0xFF003088u);
  std::string wide = good.substr(first_entry.start, container.End() - first_entry.start);
  for (size_t at : {texture.start - first_entry.start + 12 + 16, texture.start - first_entry.start + 12 + 20}) {
    const uint8_t side[4] = {0, 0, 0x75, 0x30};  // 30000, big-endian
    std::memcpy(wide.data() + at, side, 4);
  }
  const int64_t budget = static_cast<int64_t>(sysconf(_SC_PHYS_PAGES)) / 2 * sysconf(_SC_PAGESIZE);
  const int64_t layers = budget / (int64_t{30000} * 30000) + 2;
  std::string textures = good.substr(0, first_entry.start);
  for (int64_t i = 0; i < layers; ++i) textures += wide;
  textures += good.substr(container.End());
  // The balance of the groups after the first entry stays: its copies are paint layers.
  folder.WriteFile("textures.ptg", textures);
  EXPECT_EQ(OpenFile("textures.ptg"), kResultOutOfMemory);
  EXPECT_EQ(FirstDifference(Digest(core), before), "");
}

// While alive, heap blocks of at least `threshold` bytes are refused after the first `allowed` of
// them: memory that runs out for a new painting's large pictures while small blocks still come.
class RefuseLargeBlocks {
 public:
  explicit RefuseLargeBlocks(size_t threshold, int allowed = 0) : saved_malloc_(gMallocHook), saved_realloc_(gReallocHook) {
    threshold_ = threshold;
    allowed_ = allowed;
    gMallocHook = [](size_t size) { return Refused(size) ? nullptr : DefaultMalloc(size); };
    gReallocHook = [](void* block, size_t size) { return Refused(size) ? nullptr : DefaultRealloc(block, size); };
  }
  RefuseLargeBlocks(const RefuseLargeBlocks&) = delete;
  RefuseLargeBlocks& operator=(const RefuseLargeBlocks&) = delete;
  ~RefuseLargeBlocks() {
    gMallocHook = saved_malloc_;
    gReallocHook = saved_realloc_;
  }

 private:
  static bool Refused(size_t size) { return size >= threshold_ && allowed_-- <= 0; }
  static inline size_t threshold_ = 0;
  static inline int allowed_ = 0;
  gMallocFn saved_malloc_;
  gReallocFn saved_realloc_;
};

TEST_F(ProjectDamageTest, APaintingTooLargeForTheMemoryLeftIsRefusedWhileTheOpenOneIsWhole) {
  // A larger painting saved aside, then the painting of the other tests as it was.
  CProjectInfo large(2400, 1800, gCString(u"Large"), gCString(), nullptr);
  ASSERT_EQ(Send(MsgNewCanvas, PointerToMessageData(&large)), kResultSuccess);
  ASSERT_EQ(SaveAs("large.ptg"), kResultSuccess);
  ASSERT_EQ(OpenFile("good.ptg"), kResultSuccess);
  ASSERT_EQ(Send(MsgAddLayer, 0), kResultSuccess);
  Send(MsgSetModified, 0);
  before = Digest(core);
  {
    // The file reads whole in small blocks; the new canvas's pictures do not fit.
    RefuseLargeBlocks refuse(size_t{8} << 20);
    EXPECT_EQ(OpenFile("large.ptg"), kResultOutOfMemory);
  }
  EXPECT_EQ(FirstDifference(Digest(core), before), "");
  EXPECT_TRUE(core.GetUndoManager().CanUndo());
  const std::string large_bytes = folder.ReadFile("large.ptg");
  {
    // The memory is there when tried, and gone when the new canvas asks for it: the canvas falls
    // back to a smaller painting, which is no success of the open, and the painting left has no
    // file that a save could write over.
    RefuseLargeBlocks refuse(size_t{4} << 20, 4);
    EXPECT_EQ(OpenFile("large.ptg"), kResultOutOfMemory);
  }
  EXPECT_TRUE(core.GetProjectInfo().file_ref.GetPath().IsEmpty());
  EXPECT_TRUE(folder.ReadFile("large.ptg") == large_bytes);
  // With the memory back it opens.
  ASSERT_EQ(OpenFile("large.ptg"), kResultSuccess);
  EXPECT_EQ(core.GetCanvas()->GetWidth(), 2400);
}

TEST_F(ProjectDamageTest, ValuesOutsideTheirRangeOpenHeldToIt) {
  struct Case {
    uint32_t tag;
    float stored;
    float opened;
  };
  // The tracing opacity (drawn at value x 220 of 255: a negative one drew the image opaque), the
  // tracing scale and the paint value.
  const Case cases[] = {
      {kTagTracingValue1, -0.5f, 0.0f},  {kTagTracingValue1, 3.0f, 1.0f},  {kTagTracingValue2, 0.0f, 0.001f},
      {kTagTracingValue2, -2.0f, 0.001f}, {kTagTracingValue2, 7.0f, 1.0f}, {kTagPaintValue, -1.0f, 0.0f},
      {kTagPaintValue, 300.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.tag << std::dec << " " << c.stored);
    std::string bytes = good;
    Poke<float>(bytes, FindChunk(chunks, c.tag)->start + 12, c.stored);
    folder.WriteFile("off.ptg", bytes);
    ASSERT_EQ(OpenFile("off.ptg"), kResultSuccess);
    CCanvas* canvas = core.GetCanvas();
    const float opened = c.tag == kTagTracingValue1   ? canvas->GetTracingOpacity()
                         : c.tag == kTagTracingValue2 ? canvas->GetTracingScaleControl()
                                                      : core.GetPaintValue();
    EXPECT_EQ(opened, c.opened);
    // The rest of the painting came with it.
    EXPECT_EQ(canvas->GetLayerManager().GetCount(), 8);
  }
}

// The cuts in rows, so that the shards share them: at every other top-level boundary (rows 0 and
// 1), and inside chunks at every other one of 39 places (rows 2 and 3).
class ProjectCutTest : public ProjectDamageTest, public testing::WithParamInterface<int32_t> {};

TEST_P(ProjectCutTest, ACutFileLoadsAShorterPaintingOrIsRefused) {
  if (GetParam() < 2) {
    // At a top-level boundary: a shorter painting that is whole, or a refusal.
    for (size_t i = 1 + static_cast<size_t>(GetParam()); i < chunks.size(); i += 2) {
      SCOPED_TRACE(testing::Message() << "cut before chunk " << i);
      const std::string bytes = good.substr(0, chunks[i].start);
      folder.WriteFile("cut.ptg", bytes);
      const gResult result = OpenFile("cut.ptg");
      if (result == kResultSuccess) {
        EXPECT_GE(core.GetCanvas()->GetLayerManager().GetCount(), 1);
        EXPECT_EQ(core.GetCanvas()->GetWidth(), kWidth);
        // Back to the painting the other cuts are compared with.
        ASSERT_EQ(OpenFile("good.ptg"), kResultSuccess);
        before = Digest(core);
      } else {
        EXPECT_EQ(result, kResultInvalidFile);
        EXPECT_EQ(FirstDifference(Digest(core), before), "");
      }
    }
    return;
  }
  // Inside chunks: always refused.
  for (int32_t n = GetParam() - 1; n < 40; n += 2) {
    const size_t cut = chunks.front().start + 1 + (good.size() - chunks.front().start - 2) * static_cast<size_t>(n) / 40;
    bool boundary = false;
    for (const Chunk& chunk : chunks) boundary = boundary || chunk.start == cut;
    if (boundary) continue;
    SCOPED_TRACE(testing::Message() << "cut at " << cut);
    folder.WriteFile("cut.ptg", good.substr(0, cut));
    EXPECT_EQ(OpenFile("cut.ptg"), kResultInvalidFile);
    EXPECT_EQ(FirstDifference(Digest(core), before), "");
  }
}
INSTANTIATE_TEST_SUITE_P(Places, ProjectCutTest, testing::Values(0, 1, 2, 3));

// A layer whose writer gives up half way, as a full memory would make it.
class FailingLayer : public CLayer {
 public:
  gResult Write(gCStream* stream, int32_t unused, gCProgress* progress) override {
    stream->WriteUInt(kTagLayerEntry);
    (void)unused;
    (void)progress;
    return kResultOutOfMemory;
  }
};

// While alive, no file may grow beyond `bytes`; the signal that would end the process is ignored,
// so writes fail instead.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit saved_{};
  void (*old_handler_)(int) = nullptr;
};

std::vector<std::string> FolderEntries(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(ProjectDamageTest, AFailedSaveKeepsTheOldFileAndLeavesNoOther) {
  const std::vector<std::string> files = FolderEntries(folder.path());
  const gCString name = core.GetProjectInfo().name;
  const gCString file = core.GetProjectInfo().file_ref.GetPath();
  auto expect_nothing_changed = [&](const char* what) {
    SCOPED_TRACE(what);
    EXPECT_TRUE(folder.ReadFile("good.ptg") == good);
    EXPECT_EQ(FolderEntries(folder.path()), files);
    EXPECT_EQ(core.GetProjectInfo().name, name);
    EXPECT_EQ(core.GetProjectInfo().file_ref.GetPath(), file);
    EXPECT_EQ(core.GetProjectInfo().modified, 1);
  };

  // A folder that is not there.
  CProjectInfo nowhere;
  nowhere.name = gCString(u"Elsewhere");
  nowhere.file_ref = gCFRef(folder.Path("missing/new.ptg"));
  EXPECT_NE(Send(MsgSaveProject, PointerToMessageData(&nowhere)), kResultSuccess);
  expect_nothing_changed("no folder");

  // The disk fills up at different stages of the save: in the header, among the layers, at the end.
  for (size_t limit : {size_t{10}, good.size() / 2, good.size() - 3}) {
    {
      FileSizeLimit full(limit);
      EXPECT_EQ(SaveAs("good.ptg", u"Renamed"), kResultReadWrite) << limit;
      EXPECT_EQ(SaveAs("new.ptg", u"Renamed"), kResultReadWrite) << limit;
    }
    expect_nothing_changed("a full disk");
  }

  // A layer writer that fails.
  auto* failing = new FailingLayer();
  ASSERT_EQ(failing->Resize(kWidth, kHeight), kResultSuccess);
  ASSERT_EQ(core.GetCanvas()->GetLayerManager().InsertEntry(3, failing), kResultSuccess);
  EXPECT_EQ(SaveAs("good.ptg", u"Renamed"), kResultOutOfMemory);
  EXPECT_EQ(SaveAs("new.ptg", u"Renamed"), kResultOutOfMemory);
  expect_nothing_changed("a layer writer's error");
}

}  // namespace
