/*
 * Drives the undo journal through a real layer stack and checks both the cells it restores and the
 * files it leaves on disk. The fixture wires a core target to the journal and the stack. A stroke
 * opens a block record, marks each rectangle before painting it and closes the record, and Step(1)
 * then undoes while Step(0) redoes. Most tests keep a list of cell snapshots in which index n is
 * the painting after n strokes, and compare the layer with it after each step. The later tests
 * plant files and links, or lower the file size limit, to see what the journal and the host's file
 * functions do then.
 */
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/backbone.h"
#include "app/undo_manager.h"
#include "foundation/command_messages.h"
#include "host/files.h"
#include "paint/layers/layer.h"
#include "paint/layers/layer_manager.h"
#include "paint/layers/layer_messages.h"
#include "paint/cells/paint_cell_nav.h"
#include "support/test_host.h"
#include "journal_core.h"

namespace {

using lmtest::JournalCore;

// A folder that cannot be opened gives an empty list, just like an empty one, so tests that need
// the folder check it separately. The names are sorted because readdir promises no order.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Uses lstat, so a link counts as existing even when its target does not, and the answer is about
// the link itself.
bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

// A scratch folder of the test's own, removed with what is left in it.
class ScratchFolder {
 public:
  ScratchFolder() {
    // mkdtemp writes the final name into this array, so it cannot be a string literal. If it
    // fails, path_ stays empty and the destructor removes nothing. The added slash lets callers
    // append file names directly.
    char pattern[] = "/tmp/lm-undo-test-XXXXXX";
    path_ = mkdtemp(pattern) ? std::string(pattern) + "/" : std::string();
  }
  ~ScratchFolder() {
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class Backdrop : public gCCmdTarget {
 public:
  gResult HandleMessage(uint32_t id, gCCmdTarget*, int64_t, int32_t) override {
    if (id == MsgUndoChanged) ++undo_changed;
    return kResultSuccess;
  }
  int32_t undo_changed = 0;
};

class TestCanvas : public CUndoCanvas {
 public:
  CLayerManager* GetLayerManager() override { return &stack; }
  int32_t GetCanvasWidth() const override { return width; }
  int32_t GetCanvasHeight() const override { return height; }
  void InvalidateLayerRect(int32_t index, const CRect& rect) override { invalidated.push_back({index, rect}); }
  struct Invalidated {
    int32_t index;
    CRect rect;
  };
  CLayerManager stack;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<Invalidated> invalidated;
};

// A layer's cells, all five planes, as a missing tile reads them.
std::vector<CPaintCell> Cells(CLayer* layer) {
  std::vector<CPaintCell> out;
  // A null rectangle takes in the whole layer. Read moves on by one cell, so the result holds the
  // rows one after another, top row first.
  CPaintCellNav nav(layer->GetMap(), nullptr);
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    nav.BeginRow(y);
    for (int32_t x = 0; x < nav.GetWidth(); ++x) out.push_back(nav.Read());
  }
  return out;
}

class UndoJournalTest : public lmtest::HeadlessTest {
 protected:
  void SetUp() override {
    lmtest::HeadlessTest::SetUp();
    core.journal = &journal;
    core.stack = &canvas.stack;
    gCCmdTarget::SetCoreTarget(&core);
    gCCmdTarget::SetBackdropTarget(&backdrop);
    journal.SetFolderParent(scratch.path());
  }
  void TearDown() override {
    // Cleared while the canvas and both targets are still in place. The targets are static
    // pointers to members of this fixture and would dangle in the next test if they were not
    // reset.
    journal.Clear();
    gCCmdTarget::SetCoreTarget(nullptr);
    gCCmdTarget::SetBackdropTarget(nullptr);
    lmtest::HeadlessTest::TearDown();
  }
  // A canvas of `layers` paint layers; sides not multiples of 16 give partial blocks.
  void MakeCanvas(int32_t width, int32_t height, int32_t layers) {
    // The canvas and the stack hold the size separately, so both are set here, and the journal
    // gets the same numbers.
    canvas.width = width;
    canvas.height = height;
    canvas.stack.SetLayerSize(width, height);
    for (int32_t i = 0; i < layers; ++i) ASSERT_EQ(canvas.stack.InsertNewLayer(i), kResultSuccess);
    ASSERT_EQ(journal.Init(width, height, &canvas), kResultSuccess);
  }
  // Gives null for an entry that is not a CLayer. Callers use the result unchecked, so the index
  // must name a real layer.
  CLayer* Layer(int32_t index) { return dynamic_cast<CLayer*>(canvas.stack.GetLayer(index)); }

  // A stroke of random dabs on a layer, as the canvas makes one: each dab's rectangle is marked
  // before its cells change. Some dabs reach past the canvas's edges.
  void Stroke(std::mt19937& random, int32_t index, int32_t dabs) {
    core.BeginBlocks(0, index);
    CLayer* layer = Layer(index);
    for (int32_t d = 0; d < dabs; ++d) {
      int32_t side = 1 + static_cast<int32_t>(random() % 40);
      // The origin runs from -10 to the width plus 9, for example -10 to 309 on a canvas 300 wide.
      // With sides of 1 to 40 a dab can cross an edge or miss the canvas altogether.
      int32_t x = static_cast<int32_t>(random() % static_cast<uint32_t>(canvas.width + 20)) - 10;
      int32_t y = static_cast<int32_t>(random() % static_cast<uint32_t>(canvas.height + 20)) - 10;
      // Has to come before the writes below: the record must hold the old cells, and marking
      // afterwards would save the new paint as the state to go back to.
      core.MarkBlocks(x, y, x + side, y + side);
      CRect dab(x, y, x + side, y + side);
      CPaintCellNav nav(layer->GetMap(), &dab);
      for (int32_t row = 0; row < nav.GetHeight(); ++row) {
        nav.BeginRow(row);
        for (int32_t col = 0; col < nav.GetWidth(); ++col) {
          CPaintCell cell;
          cell.colour = static_cast<uint32_t>(random());
          cell.thickness = static_cast<uint16_t>(random());
          cell.wetness = static_cast<uint16_t>(random());
          cell.attr1 = static_cast<uint8_t>(random());
          cell.attr2 = static_cast<uint8_t>(random());
          nav.Write(cell, true);
        }
      }
    }
    core.EndBlocks();
  }
  // Lists what is really on disk, whereas GetSegmentNames reports what the journal believes it
  // has. Without a folder the list is empty.
  std::vector<std::string> SegmentFiles() { return journal.GetFolder().empty() ? std::vector<std::string>{} : FolderEntries(journal.GetFolder()); }
  size_t BoxCount() { return headless().message_boxes().size(); }

  // Members are destroyed in reverse order, so the journal goes while the canvas and its parent
  // folder still exist, and the scratch folder goes last.
  ScratchFolder scratch;
  TestCanvas canvas;
  CGSBUndoManager journal;
  JournalCore core;
  Backdrop backdrop;
};

// Every stroke is undone and redone bit for bit, in one segment and across many small ones, with
// blocks in the partial last column and row of a canvas whose tiles the strokes create.
TEST_F(UndoJournalTest, StrokesUndoAndRedoBitExact) {
  for (int64_t segment_size : {kUndoDefaultSegmentSize, int64_t{6000}, int64_t{1}}) {
    SCOPED_TRACE(segment_size);
    // One fixture serves all three rounds, so the history and the layers of the previous round are
    // dropped first.
    journal.Clear();
    while (canvas.stack.GetCount() > 0) canvas.stack.DeleteLayerAt(0);
    journal.SetSegmentSize(segment_size);
    MakeCanvas(300, 150, 2);
    // The same seed in each round gives the same strokes for every segment size. It must be one
    // whose strokes all touch the canvas, since a stroke that misses leaves no record and would
    // shift the step count.
    std::mt19937 random(7);
    std::vector<std::vector<CPaintCell>> states[2];
    for (int32_t l = 0; l < 2; ++l) states[l].push_back(Cells(Layer(l)));
    std::vector<int32_t> layers;
    for (int32_t s = 0; s < 12; ++s) {
      int32_t l = static_cast<int32_t>(random() % 2);
      Stroke(random, l, 1 + static_cast<int32_t>(random() % 6));
      layers.push_back(l);
      states[l].push_back(Cells(Layer(l)));
      // The layer that was not painted repeats its last state, so states[l][s] is valid for both
      // layers after any number of strokes.
      std::vector<CPaintCell> same = states[1 - l].back();
      states[1 - l].push_back(same);
    }
    if (segment_size == 1) {
      // With a size of one byte a segment never has room for a second record, so twelve strokes
      // need at least twelve segments.
      EXPECT_GE(journal.GetSegmentNames().size(), 12u);
    }
    // Undoing stroke s + 1 leads to state s: the first undo, with s = 11, must give the painting
    // after eleven strokes.
    for (int32_t s = 11; s >= 0; --s) {
      ASSERT_TRUE(journal.CanUndo());
      journal.Step(1);
      for (int32_t l = 0; l < 2; ++l) ASSERT_EQ(Cells(Layer(l)), states[l][static_cast<size_t>(s)]) << s;
    }
    EXPECT_FALSE(journal.CanUndo());
    // Empty tiles gone before the redo: it makes them again.
    for (int32_t l = 0; l < 2; ++l) {
      Layer(l)->Compact();
      EXPECT_EQ(Layer(l)->GetMap()->CountTiles(), 0);
    }
    for (int32_t s = 1; s <= 12; ++s) {
      ASSERT_TRUE(journal.CanRedo());
      journal.Step(0);
      for (int32_t l = 0; l < 2; ++l) ASSERT_EQ(Cells(Layer(l)), states[l][static_cast<size_t>(s)]) << s;
    }
    EXPECT_FALSE(journal.CanRedo());
    EXPECT_TRUE(journal.CanUndo());
    EXPECT_EQ(BoxCount(), 0u);
  }
}

// A block of the last partial column keeps its rows packed with the partial width.
TEST_F(UndoJournalTest, PartialBlockRowsArePacked) {
  // 21 by 18 cells make two block columns, 16 and 5 wide, and two block rows, 16 and 2 high.
  MakeCanvas(21, 18, 1);
  CPaintCellNav nav(Layer(0)->GetMap(), nullptr);
  for (int32_t y = 0; y < 18; ++y) {
    nav.BeginRow(y);
    for (int32_t x = 0; x < 21; ++x) {
      CPaintCell cell;
      // The colour encodes the position, so a cell found in the file tells where it came from: x =
      // 16, y = 1 gives 116.
      cell.colour = 0xFF000000u | static_cast<uint32_t>(y * 100 + x);
      nav.Write(cell, true);
    }
  }
  // Unlike in Stroke, this nav is still in scope when the journal reads the layer, so it is
  // released by hand.
  nav.Unlock();
  core.BeginBlocks(0, 0);
  // Covers only x 17 to 20 and y 0 to 1, yet the whole block at column 1, row 0 is recorded.
  core.MarkBlocks(17, 0, 21, 2);
  core.EndBlocks();
  ASSERT_EQ(journal.GetSegmentNames().size(), 1u);
  std::ifstream file(journal.GetSegmentNames()[0], std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // 12 bytes of header, one block and 12 bytes of trailer. The block takes its full size in the
  // file although only five of its columns exist.
  ASSERT_EQ(bytes.size(), static_cast<size_t>(kUndoBlockSize + 24));
  auto word = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, &bytes[at], 4);
    return v;
  };
  EXPECT_EQ(word(0), 0u);
  EXPECT_EQ(word(4), 0u);
  // The number of blocks; the payload is that many times kUndoBlockSize.
  EXPECT_EQ(word(8), 1u);
  EXPECT_EQ(word(12), 1u);  // column
  EXPECT_EQ(word(16), 0u);  // row
  // Row 1 of the block starts after five cells of row 0.
  CPaintCell cell;
  // The cells start at byte 20, after the header and the block's column and row. Five cells of 10
  // bytes put row 1 at byte 70; rows padded to 16 cells would put it at 180.
  std::memcpy(&cell, &bytes[20 + 5 * 10], 10);
  EXPECT_EQ(cell.colour, 0xFF000000u | 116u);
  // The trailer repeats the header, so a record can be recognised from either end.
  EXPECT_EQ(std::memcmp(&bytes[bytes.size() - 12], &bytes[0], 12), 0);
}

TEST_F(UndoJournalTest, StrokeOutsideTheCanvasLeavesNoRecord) {
  MakeCanvas(48, 40, 1);
  core.BeginBlocks(0, 0);
  // Right and bottom edges are exclusive, so a rectangle ending at 0 touches nothing. The next one
  // starts at the width, 48. The last starts at y = 48 because the bottom block row spans 32 to
  // 47, past the canvas height of 40.
  core.MarkBlocks(-30, -30, 0, 0);
  core.MarkBlocks(48, 0, 90, 40);
  core.MarkBlocks(0, 48, 40, 90);
  core.EndBlocks();
  EXPECT_FALSE(journal.CanUndo());
  EXPECT_TRUE(journal.GetSegmentNames().empty());
}

// A stroke record whose layer became a group head is applied in neither direction: reported, and
// the history is left empty rather than stuck on the record.
TEST_F(UndoJournalTest, StrokeRecordOnAGroupHeadIsNotApplied) {
  MakeCanvas(40, 40, 2);
  std::mt19937 random(3);
  Stroke(random, 1, 4);
  ASSERT_TRUE(journal.CanUndo());
  // Changing the stack directly leaves no record, so the stroke is still the newest step and its
  // layer index, 1, now names the group head.
  canvas.stack.DeleteLayerAt(1);
  auto* head = new CLayerBase;
  head->SetKind(kLayerKindOpenGroup);
  ASSERT_EQ(canvas.stack.InsertEntry(1, head), kResultSuccess);
  std::vector<CPaintCell> before = Cells(Layer(0));
  journal.Step(1);
  EXPECT_EQ(BoxCount(), 1u);
  EXPECT_FALSE(journal.CanUndo());
  EXPECT_FALSE(journal.CanRedo());
  EXPECT_EQ(Cells(Layer(0)), before);
  EXPECT_TRUE(SegmentFiles().empty());
  // Usable again.
  Stroke(random, 0, 3);
  journal.Step(1);
  EXPECT_EQ(Cells(Layer(0)), before);
}

// New records after undos drop the later segments' files and overwrite the undone records.
TEST_F(UndoJournalTest, RecordingAfterUndoDropsTheRedoHistory) {
  journal.SetSegmentSize(1);
  MakeCanvas(100, 70, 1);
  std::mt19937 random(11);
  std::vector<std::vector<CPaintCell>> states{Cells(Layer(0))};
  for (int32_t s = 0; s < 5; ++s) {
    Stroke(random, 0, 3);
    states.push_back(Cells(Layer(0)));
  }
  std::vector<std::string> names = journal.GetSegmentNames();
  ASSERT_EQ(names.size(), 5u);
  // Two of the five strokes stay applied. The next stroke becomes the third record, so the
  // segments of the fourth and fifth must go and three remain.
  for (int32_t s = 0; s < 3; ++s) journal.Step(1);
  Stroke(random, 0, 3);
  EXPECT_FALSE(journal.CanRedo());
  EXPECT_FALSE(Exists(names[4]));
  EXPECT_FALSE(Exists(names[3]));
  EXPECT_EQ(journal.GetSegmentNames().size(), 3u);
  journal.Step(1);
  // Undoing the new stroke leads to the painting after two strokes, not to any of the undone ones.
  EXPECT_EQ(Cells(Layer(0)), states[2]);
  journal.Step(1);
  journal.Step(1);
  EXPECT_EQ(Cells(Layer(0)), states[0]);
  EXPECT_FALSE(journal.CanUndo());
}

// Beyond the disk limit the oldest segments go and undo ends where the kept history starts.
TEST_F(UndoJournalTest, DiskLimitDropsTheOldestSegments) {
  journal.SetSegmentSize(1);
  // A 16 by 16 canvas is a single block, so each record has exactly this size and the limit equals
  // three of them.
  journal.SetDiskLimit(3 * (kUndoBlockSize + 24));
  MakeCanvas(16, 16, 1);
  std::mt19937 random(5);
  std::vector<std::vector<CPaintCell>> states{Cells(Layer(0))};
  for (int32_t s = 0; s < 8; ++s) {
    Stroke(random, 0, 1);
    states.push_back(Cells(Layer(0)));
  }
  // Allows one segment more than the limit holds.
  EXPECT_LE(SegmentFiles().size(), 4u);
  int32_t undone = 0;
  while (journal.CanUndo()) {
    journal.Step(1);
    ++undone;
    ASSERT_EQ(Cells(Layer(0)), states[static_cast<size_t>(8 - undone)]);
  }
  // Each segment holds one record, and undone segments stay on disk for redo, so the files still
  // match the steps taken.
  EXPECT_EQ(undone, static_cast<int32_t>(SegmentFiles().size()));
}

// Segments live only in a private folder of the parent, mode 0700, named LMU....tmp; Clear and
// the destructor take them and the folder away.
TEST_F(UndoJournalTest, JournalFilesStayInThePrivateFolder) {
  journal.SetSegmentSize(1);
  MakeCanvas(40, 40, 1);
  std::mt19937 random(1);
  for (int32_t s = 0; s < 3; ++s) Stroke(random, 0, 2);
  std::string folder = journal.GetFolder();
  ASSERT_FALSE(folder.empty());
  // rfind with position 0 looks only at the start, so this tests for a prefix.
  EXPECT_EQ(folder.rfind(scratch.path(), 0), 0u);
  EXPECT_EQ(FolderEntries(scratch.path()).size(), 1u);
  struct stat info {};
  ASSERT_EQ(stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  std::vector<std::string> files = FolderEntries(folder);
  ASSERT_EQ(files.size(), 3u);
  for (const std::string& name : files) {
    EXPECT_EQ(name.substr(0, 3), "LMU");
    EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
  }
  journal.Clear();
  EXPECT_FALSE(Exists(folder));
  EXPECT_TRUE(FolderEntries(scratch.path()).empty());
  {
    CGSBUndoManager other;
    other.SetFolderParent(scratch.path());
    other.Init(40, 40, &canvas);
    // Sends one stroke to the second journal. The pointer is put back before the block ends,
    // because the destructor would otherwise leave the core with a dangling journal.
    core.journal = &other;
    Stroke(random, 0, 2);
    core.journal = &journal;
    EXPECT_EQ(FolderEntries(scratch.path()).size(), 1u);
  }
  EXPECT_TRUE(FolderEntries(scratch.path()).empty());
}

// A file or link planted at the next segment's name is passed over, never opened.
TEST_F(UndoJournalTest, PlantedNamesAreNeverOpened) {
  journal.SetSegmentSize(1);
  MakeCanvas(40, 40, 1);
  std::mt19937 random(2);
  Stroke(random, 0, 2);
  std::string folder = journal.GetFolder();
  std::string target = scratch.path() + "victim";
  { std::ofstream(target) << "keep"; }
  std::string first = journal.GetSegmentNames()[0];
  // Three letters, six digits and four characters of extension make 13.
  std::string stem = first.substr(first.size() - 13);  // LMU000000.tmp
  ASSERT_EQ(stem, "LMU000000.tmp");
  // The link takes number 1 and the plain file below takes number 2, so the next segment must get
  // number 3. Writing through the link would change the text in the victim file.
  ASSERT_EQ(symlink(target.c_str(), (folder + "LMU000001.tmp").c_str()), 0);
  { std::ofstream(folder + "LMU000002.tmp") << "planted"; }
  Stroke(random, 0, 2);
  ASSERT_EQ(journal.GetSegmentNames().size(), 2u);
  EXPECT_EQ(journal.GetSegmentNames()[1], folder + "LMU000003.tmp");
  std::ifstream in(target);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "keep");
  journal.Step(1);
  journal.Step(1);
  EXPECT_FALSE(journal.CanUndo());
  journal.Clear();
  EXPECT_TRUE(Exists(target));
  EXPECT_FALSE(Exists(folder + "LMU000000.tmp"));
  EXPECT_FALSE(Exists(folder + "LMU000003.tmp"));
}

// Folders of processes that no longer run are removed; live ones and others' names stay.
TEST(UndoFolders, StaleFoldersOfEndedProcessesAreRemoved) {
  ScratchFolder scratch;
  pid_t child = fork();
  // _exit keeps the child from running the test program's exit handlers and flushing its copied
  // buffers.
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  // Until it is reaped, an ended child still holds its process id and would look as if it existed.
  waitpid(child, nullptr, 0);
  std::string prefix = CGSBUndoManager::kFolderPrefix;
  std::string dead = scratch.path() + prefix + std::to_string(child) + "-abcdef";
  std::string live = scratch.path() + prefix + std::to_string(getppid()) + "-abcdef";
  // Carries the dead process's id but not the prefix, so it shows that the id alone is not enough
  // for removal.
  std::string other = scratch.path() + "unrelated-" + std::to_string(child) + "-abcdef";
  for (const std::string& folder : {dead, live, other}) {
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    std::ofstream(folder + "/LMU000000.tmp") << "x";
  }
  std::string mine = host::MakePrivateFolder(scratch.path(), prefix);
  ASSERT_FALSE(mine.empty());
  // A link in a dead process's name is not followed into the folder it names.
  std::string kept = scratch.path() + "kept";
  ASSERT_EQ(mkdir(kept.c_str(), 0700), 0);
  std::ofstream(kept + "/file") << "x";
  ASSERT_EQ(symlink(kept.c_str(), (scratch.path() + prefix + std::to_string(child) + "-linked").c_str()), 0);

  host::RemoveStaleFolders(scratch.path(), prefix);
  EXPECT_FALSE(Exists(dead));
  EXPECT_TRUE(Exists(live + "/LMU000000.tmp"));
  EXPECT_TRUE(Exists(other + "/LMU000000.tmp"));
  EXPECT_TRUE(Exists(mine));
  EXPECT_TRUE(Exists(kept + "/file"));
}

TEST(UndoFolders, ExclusiveCreationRefusesWhatExists) {
  ScratchFolder scratch;
  std::string path = scratch.path() + "LMU.tmp";
  int fd = host::CreateExclusiveFile(path);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_LT(host::CreateExclusiveFile(path), 0);
  std::string link = scratch.path() + "link.tmp";
  // The link's target does not exist, so a creation that followed the link would succeed and make
  // it. The check for "absent" below would reveal that.
  ASSERT_EQ(symlink((scratch.path() + "absent").c_str(), link.c_str()), 0);
  EXPECT_LT(host::CreateExclusiveFile(link), 0);
  EXPECT_FALSE(Exists(scratch.path() + "absent"));
  EXPECT_LT(host::OpenFileNoFollow(link), 0);
}

// Writes limited by RLIMIT_FSIZE (SIGXFSZ ignored): a record that cannot be written whole is
// reported once and the history cleared, the painting untouched; a step whose write-back fails
// leaves the document as it was.
class DiskFull {
 public:
  explicit DiskFull(rlim_t limit) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // Going over the limit raises SIGXFSZ, which ends the process by default. It is ignored before
    // the limit drops and restored after the limit is back, so the write fails with an error
    // instead.
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
    // Only the soft limit is lowered, so the destructor can raise it again without privileges. It
    // applies to the whole process, including any other file written meanwhile.
    lowered.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~DiskFull() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit saved_{};
  void (*old_handler_)(int) = nullptr;
};

TEST_F(UndoJournalTest, DiskFullResetsTheHistoryAndKeepsThePainting) {
  MakeCanvas(200, 120, 1);
  std::mt19937 random(9);
  std::vector<CPaintCell> first = Cells(Layer(0));
  Stroke(random, 0, 3);
  std::vector<CPaintCell> after;
  {
    // 100 bytes past the first record cannot hold even one block, so the next stroke's record is
    // bound to be cut short.
    DiskFull full(static_cast<rlim_t>(journal.GetPosition() + 100));
    Stroke(random, 0, 8);
    after = Cells(Layer(0));
    // Recording is still hampered here, but the single message box expected below shows that the
    // user is not told twice.
    Stroke(random, 0, 8);
    after = Cells(Layer(0));
  }
  ASSERT_EQ(BoxCount(), 1u);
  EXPECT_NE(headless().message_boxes()[0].text.find(u"undo history was reset"), std::u16string::npos);
  EXPECT_FALSE(journal.CanUndo());
  EXPECT_FALSE(journal.CanRedo());
  EXPECT_EQ(Cells(Layer(0)), after);
  EXPECT_TRUE(SegmentFiles().empty());
  // Usable again once there is room.
  Stroke(random, 0, 4);
  journal.Step(1);
  EXPECT_EQ(Cells(Layer(0)), after);
}

TEST_F(UndoJournalTest, FailedWriteBackLeavesTheDocumentAsItWas) {
  MakeCanvas(200, 120, 1);
  std::mt19937 random(4);
  Stroke(random, 0, 3);
  int64_t first_end = journal.GetPosition();
  Stroke(random, 0, 3);
  std::vector<CPaintCell> painted = Cells(Layer(0));
  {
    // The second record starts at first_end, so the limit falls inside its 12-byte header. Reading
    // it still works, since the limit affects writes only, but the undo cannot store the present
    // cells for a redo and must leave the painting alone.
    DiskFull full(static_cast<rlim_t>(first_end + 10));
    journal.Step(1);
  }
  EXPECT_EQ(Cells(Layer(0)), painted);
  EXPECT_EQ(BoxCount(), 1u);
  EXPECT_FALSE(journal.CanUndo());
}

}  // namespace
