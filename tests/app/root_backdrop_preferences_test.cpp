// The preferences file: every record written in its order and read back, the file in the
// per-user folder, and damaged files, each leaving the defaults or the records before the damage.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>

#include "app/app_test_support.h"
#include "foundation/array.h"
#include "foundation/files/mem_file.h"
#include "host/keys.h"
#include "tools/tool_base.h"

namespace lmtest {
namespace {

// Feeds preference bytes to the backdrop through a memory file and compares the settings that
// result. The bytes come either from WritePreferences or from the Bytes builder, which can also
// make broken records; a record is a 4-byte tag, an 8-byte payload length and the payload. The
// fixture puts its own panes in place before the start and answers the core's tool and colour
// queries from its members. The recent files and the pressure bias are kept by CGSBBackbone, which
// the helpers call by qualified name to get past the test core's override. The last tests use the
// real file in the program folder.
constexpr CStartPane kPaneRows[] = {CStartPane::kColourPicker, CStartPane::kToolPicker, CStartPane::kToolSettings,
                                    CStartPane::kLayerStack, CStartPane::kMenuBar, CStartPane::kToolbox};

// The colour picker's wheel mode and the layer stack's bottom, as the preferences reach them.
class PlacedPane : public RecordingPane, public CColourWheelModes, public CLayerStackPlacement {
 public:
  explicit PlacedPane(const CPaneRow& row) : RecordingPane(StartPaneName(row.pane), &PaneLog()) {}
  int32_t GetMode() const override { return mode; }
  void SetMode(int32_t value) override { mode = value; }
  int32_t GetBottom() const override { return bottom; }
  gResult SetBottom(int32_t value) override {
    bottom = value;
    return kResultSuccess;
  }
  // Starts at 1 so that the 4 set in the round trip can be told from an untouched pane.
  int32_t mode = 1;
  int32_t bottom = 0;
};
// Has the form SetPaneFactory takes. Because it makes the panes for the rows in kPaneRows, the
// cast in Pane() holds for them.
CBackdropPane* NewPlacedPane(const CPaneRow& row) { return new PlacedPane(row); }

// Bytes of a preferences file, record by record.
class Bytes {
 public:
  Bytes& Int(uint32_t tag, int32_t value) { return Record(tag, &value, 4); }
  Bytes& Float(uint32_t tag, float value) { return Record(tag, &value, 4); }
  // Adds the line end and counts bytes, not characters: "/p/0.ptg" is 8 units, 10 with the line
  // end, so the length written is 20. No terminating zero is stored.
  Bytes& Text(uint32_t tag, const std::u16string& text) {
    std::u16string line = text + u"\r\n";
    return Record(tag, line.data(), static_cast<int64_t>(line.size() * 2));
  }
  // The length written is also the number of bytes copied, so payload must have at least that
  // many. An Int record comes to 4 + 8 + 4 = 16 bytes.
  Bytes& Record(uint32_t tag, const void* payload, int64_t length) {
    Put(&tag, 4);
    Put(&length, 8);
    Put(payload, static_cast<size_t>(length));
    return *this;
  }
  // Writes a tag and length with no payload, so the length can disagree with what follows, such as
  // 100 before four bytes, or -8.
  Bytes& Header(uint32_t tag, int64_t length) {
    Put(&tag, 4);
    Put(&length, 8);
    return *this;
  }
  Bytes& Raw(const void* data, size_t size) {
    Put(data, size);
    return *this;
  }
  // Public so that a chain can end in it, as in Bytes().Int(tag, 5).bytes.
  std::string bytes;

 private:
  // Copies the value's memory as it stands, so numbers have the byte order of the machine running
  // the test.
  void Put(const void* data, size_t size) { bytes.append(static_cast<const char*>(data), size); }
};

// Starts the application with recording panes and one pencil tool. It holds the tool list and the
// colour that the core's handlers give out, and has helpers to read, write and take apart
// preference bytes.
class PreferencesTest : public AppStartTest {
 protected:
  void SetUp() override {
    AppStartTest::SetUp();
    // The factories must be in place before Start, or the panes would not be PlacedPane objects
    // and the cast in Pane() would be wrong.
    for (CStartPane row : kPaneRows) SetPaneFactory(row, NewPlacedPane);
    ASSERT_EQ(Start(), kResultSuccess);
    root_ = backdrop();
    tool_.reset(CGSBBackbone::NewToolObject(kToolPencil));
    ASSERT_TRUE(tool_);
    // The list gets a plain pointer; tool_ keeps the ownership.
    tools_.Append(tool_.get());
    core().handlers[MsgGetToolList] = [this](uint32_t, gCCmdTarget*, int64_t data, int32_t set) {
      if (!set) *MessageDataToPointer<CToolList*>(data) = &tools_;
      return kResultSuccess;
    };
    core().handlers[MsgGetColour] = [this](uint32_t, gCCmdTarget*, int64_t data, int32_t set) {
      if (!set) *MessageDataToPointer<uint32_t>(data) = colour_;
      return kResultSuccess;
    };
    core().handlers[MsgColourChanged] = [this](uint32_t, gCCmdTarget*, int64_t data, int32_t) {
      // Here the data is the colour itself, while MsgGetColour above passes a pointer to fill.
      colour_ = static_cast<uint32_t>(data);
      return kResultSuccess;
    };
    core().values[MsgGetToolId] = kToolPencil;
    // The core's own recent-file list and bias answer.
    core().pass_to_core = false;
    core().handlers[MsgRecentLimit] = core().handlers[MsgPressureBias] = [this](uint32_t id, gCCmdTarget* sender,
                                                                                 int64_t data, int32_t set) {
      return core().CGSBBackbone::HandleMessage(id, sender, data, set);
    };
    // Drops what the start left behind, so the message box counts in the tests begin at zero.
    headless().Clear();
  }
  void TearDown() override {
    // The list is emptied while the tool it points to still exists; tool_ deletes the tool later,
    // when the fixture is destroyed.
    tools_.Free();
    AppStartTest::TearDown();
  }
  // Valid only for the rows in kPaneRows, whose panes come from NewPlacedPane.
  PlacedPane* Pane(CStartPane row) { return static_cast<PlacedPane*>(root_->GetPane(row)); }
  // Wraps the bytes in a memory file and reads them as preferences. Empty input gives a block of
  // size 0 and skips the copy.
  gResult Read(const std::string& bytes) {
    CMemBlock block;
    block.Resize(static_cast<int32_t>(bytes.size()), 0);
    if (!bytes.empty()) block.CopyIn(bytes.data(), static_cast<int32_t>(bytes.size()));
    // The file works on the block by pointer, so the block is declared first and outlives it.
    gCMemFile file(&block);
    return root_->ReadPreferences(&file);
  }
  std::string Written() {
    gCMemFile file;
    // An expect, because a gtest assert cannot be used in a function that returns a value.
    EXPECT_EQ(root_->WritePreferences(&file), kResultSuccess);
    std::string bytes(static_cast<size_t>(file.GetLength()), '\0');
    // Writing leaves the position behind the data, so the file goes back to its start before it is
    // read.
    file.Rewind();
    file.ReadData(bytes.data(), static_cast<int64_t>(bytes.size()));
    return bytes;
  }
  // Asks for the count and then for each index from 0; index 0 is the newest file.
  std::vector<std::u16string> Recent() {
    std::vector<std::u16string> files;
    int32_t count = 0;
    core().CGSBBackbone::HandleMessage(MsgGetRecentCount, nullptr, PointerToMessageData(&count), 0);
    for (int32_t i = 0; i < count; ++i) {
      CRecentFileRecord record;
      record.index = i;
      core().CGSBBackbone::HandleMessage(MsgGetRecentFile, nullptr, PointerToMessageData(&record), 0);
      files.push_back(Text(record.text));
    }
    return files;
  }
  void AddRecent(const std::u16string& path) {
    gCString text(path.c_str());
    core().CGSBBackbone::HandleMessage(MsgAddRecentFile, nullptr, PointerToMessageData(&text), 1);
  }
  float Bias() {
    // Lies outside the bias range of 0..1, so an unanswered query cannot pass for a real value.
    float bias = -1.0f;
    core().CGSBBackbone::HandleMessage(MsgPressureBias, nullptr, PointerToMessageData(&bias), 0);
    return bias;
  }
  // Steps from record to record by 12 header bytes plus the stored length, so an Int record moves
  // it from 0 to 16. It relies on whole records with lengths that are not negative, as the writer
  // makes them.
  std::vector<uint32_t> Tags(const std::string& bytes) {
    std::vector<uint32_t> tags;
    for (size_t at = 0; at + 12 <= bytes.size();) {
      uint32_t tag = 0;
      int64_t length = 0;
      std::memcpy(&tag, bytes.data() + at, 4);
      std::memcpy(&length, bytes.data() + at + 4, 8);
      tags.push_back(tag);
      at += 12 + static_cast<size_t>(length);
    }
    return tags;
  }

  CGSBBackdrop* root_ = nullptr;
  std::unique_ptr<CToolBase> tool_;
  CToolList tools_;
  // Alpha is 0 here, yet the round trip expects 0xFF336699: the colour comes back opaque.
  uint32_t colour_ = 0x00336699;
};

// Three stages: give each setting a recognisable value and write, change the settings to something
// else, then read and expect the first values. Without the middle stage a record that was not read
// would go unnoticed.
TEST_F(PreferencesTest, EveryRecordGoesOutInItsOrderAndComesBack) {
  root_->SetSoundsOn(0);
  root_->SetPaneFadesOn(0);
  tool_->SetSize(0.7f);
  root_->SetPressureCurveBias(0.25f);
  root_->GetCursorManager()->SetToolHeadOption(1);
  root_->GetCursorManager()->SetAltPaintCursor(1);
  Pane(CStartPane::kColourPicker)->mode = 4;
  Pane(CStartPane::kLayerStack)->bottom = 600;
  Pane(CStartPane::kToolPicker)->SetOpen(1, 0);
  Pane(CStartPane::kLayerStack)->SetOpen(1, 0);
  Pane(CStartPane::kToolSettings)->GetWidget()->SetSize(200, 100, 0);
  // A quarter of the height, so the position can be checked after reading without knowing the
  // backdrop's size.
  Pane(CStartPane::kToolSettings)->GetWidget()->SetPosition(0, root_->GetHeight() / 4, 0);
  int32_t limit = 12;
  core().CGSBBackbone::HandleMessage(MsgRecentLimit, nullptr, PointerToMessageData(&limit), 1);
  // Added oldest first, because the newest entry goes to the front: the list then reads A, B, C.
  AddRecent(u"/p/C.ptg");
  AddRecent(u"/p/B.ptg");
  AddRecent(u"/p/A.ptg");
  root_->SetBackgroundColour(0xFF102030, 0);
  root_->SetNewCanvasUnit(2);
  root_->GetStoredStencilPaths().Append(gCString(u"/s/ruler.stn"));

  const std::string bytes = Written();
  // 0xFF003901 appears three times, once per recent file, after the limit in 0xFF003900. Reading
  // puts each path at the front, so the oldest must be written first for the order to survive.
  EXPECT_EQ(Tags(bytes), (std::vector<uint32_t>{0xFF003013, 0xFF003094, 0xFF003004, 0xFF003082, 0xFF00301B, 0xFF00308E,
                                                0xFF003022, 0xFF003021, 0xFF00301F, 0xFF0030A0, 0xFF003020, 0xFF003095,
                                                0xFF003202, 0xFF003096, 0xFF003097, 0xFF003099, 0xFF00309A, 0xFF00309E,
                                                0xFF003305, 0xFF003306, 0xFF003A00, 0xFF003900, 0xFF003901, 0xFF003901,
                                                0xFF003901, 0xFF0030A1, 0xFF003403, 0xFF003700}));

  // Everything back to other values, then the file read.
  root_->SetSoundsOn(1);
  root_->SetPaneFadesOn(1);
  root_->SetStartTool(4900);
  tool_->SetSize(0.2f);
  colour_ = 0;
  root_->SetPressureCurveBias(0.5f);
  root_->GetCursorManager()->SetToolHeadOption(0);
  root_->GetCursorManager()->SetAltPaintCursor(0);
  Pane(CStartPane::kColourPicker)->mode = 1;
  Pane(CStartPane::kLayerStack)->bottom = 0;
  Pane(CStartPane::kToolPicker)->SetOpen(0, 0);
  Pane(CStartPane::kLayerStack)->SetOpen(0, 0);
  Pane(CStartPane::kToolSettings)->GetWidget()->SetPosition(0, 0, 0);
  core().CGSBBackbone::HandleMessage(MsgClearRecentFiles, nullptr, 0, 1);
  root_->SetBackgroundColour(0xFF000000, 0);
  root_->SetNewCanvasUnit(0);
  root_->GetStoredStencilPaths().Free();

  ASSERT_EQ(Read(bytes), kResultSuccess);
  EXPECT_EQ(root_->GetSoundsOn(), 0);
  EXPECT_EQ(root_->GetPaneFadesOn(), 0);
  EXPECT_EQ(root_->GetStartTool(), kToolPencil);
  EXPECT_NEAR(tool_->GetSize(), 0.7f, 1e-6);
  EXPECT_EQ(colour_, 0xFF336699u);
  EXPECT_FLOAT_EQ(Bias(), 0.25f);
  EXPECT_EQ(root_->GetCursorManager()->GetToolHeadOption(), 1);
  EXPECT_EQ(root_->GetCursorManager()->GetAltPaintCursor(), 1);
  EXPECT_EQ(Pane(CStartPane::kColourPicker)->mode, 4);
  EXPECT_EQ(Pane(CStartPane::kLayerStack)->bottom, 600);
  EXPECT_EQ(Pane(CStartPane::kToolPicker)->IsOpen(), 1);
  EXPECT_EQ(Pane(CStartPane::kLayerStack)->IsOpen(), 1);
  // Not opened before the writing, so the open state must come back pane by pane rather than for
  // all.
  EXPECT_EQ(Pane(CStartPane::kMenuBar)->IsOpen(), 0);
  EXPECT_EQ(Pane(CStartPane::kToolSettings)->GetWidget()->GetPosition().y, root_->GetHeight() / 4);
  EXPECT_EQ(Recent(), (std::vector<std::u16string>{u"/p/A.ptg", u"/p/B.ptg", u"/p/C.ptg"}));
  EXPECT_EQ(root_->GetBackgroundColour(), 0xFF102030u);
  EXPECT_EQ(root_->GetNewCanvasUnit(), 2);
  // Must hold before element 0 is read below.
  ASSERT_EQ(root_->GetStoredStencilPaths().GetCount(), 1);
  EXPECT_EQ(Text(root_->GetStoredStencilPaths()[0]), u"/s/ruler.stn");
}

TEST_F(PreferencesTest, ValuesOutsideTheirRangeAreBroughtIn) {
  struct Case {
    int32_t limit;
    int32_t kept;
  };
  // 250 is cut to 100, -3 is raised to 0, and 7 lies within the range and stays.
  for (const Case& c : {Case{250, 100}, Case{-3, 0}, Case{7, 7}}) {
    Read(Bytes().Int(0xFF003900, c.limit).bytes);
    int32_t limit = -1;
    core().CGSBBackbone::HandleMessage(MsgRecentLimit, nullptr, PointerToMessageData(&limit), 0);
    EXPECT_EQ(limit, c.kept) << c.limit;
  }
  // Alpha 0 comes back opaque.
  Read(Bytes().Int(0xFF00301B, 0x00ABCDEF).bytes);
  EXPECT_EQ(colour_, 0xFFABCDEFu);
  // A tool settings pane too tall for the backdrop at 0.95 lies as low as it fits, or at 0.
  CWidget* settings = Pane(CStartPane::kToolSettings)->GetWidget();
  settings->SetSize(100, 200, 0);
  Read(Bytes().Float(0xFF00309E, 0.95f).bytes);
  // With a height of 1000, for example, 0.95 would put the top at 950 and the bottom at 1150, so
  // the pane is moved up to 800.
  EXPECT_EQ(settings->GetPosition().y, root_->GetHeight() - 200);
  settings->SetSize(100, root_->GetHeight() + 50, 0);
  Read(Bytes().Float(0xFF00309E, 0.95f).bytes);
  // The pane is 50 taller than the backdrop, so the lowest fitting position would be -50; the top
  // edge wins and y is 0.
  EXPECT_EQ(settings->GetPosition().y, 0);
  // The bias is kept within 0..1.
  Read(Bytes().Float(0xFF00301F, 7.0f).bytes);
  EXPECT_FLOAT_EQ(Bias(), 1.0f);
}

// One damaged file and what must be left after reading it. A record counts as applied when its
// setting went from 1 to 0.
struct DamageCase {
  const char* name;
  std::string bytes;
  bool sounds_applied;  // the sounds record (before the damage) applies
  bool fades_applied;   // the pane-fades record (after it) applies
  bool box;             // the reading error is shown
};

TEST_F(PreferencesTest, DamagedFilesApplyWhatCameBeforeTheDamage) {
  // Both records carry 0 while each case starts from 1, so a changed setting can only come from
  // its record. They stand on either side of the damage to show whether reading went on past it.
  const std::string sounds = Bytes().Int(0xFF003013, 0).bytes;
  const std::string fades = Bytes().Int(0xFF003094, 0).bytes;
  const int64_t negative = -8;
  const float nan = std::nanf("");
  // Eight bytes that begin with a valid tool id, so only the excess length is wrong. The tool's
  // size must stay as it was.
  const int32_t long_tool[2] = {kToolPencil, 0};
  // The cases fall into two kinds. A broken tag or length loses the place of the next record, so
  // reading stops and the fades are not applied. A bad payload with a sound length can be stepped
  // over, and the fades after it still apply. Only the cut tag brings up the error box: 2 of its 4
  // bytes are there.
  const DamageCase cases[] = {
      {"empty", "", false, false, false},
      {"cut tag", sounds + fades.substr(0, 2), true, false, true},
      {"cut length", sounds + fades.substr(0, 8), true, false, false},
      {"length past the end", sounds + Bytes().Header(0xFF003094, 100).Raw("\0\0\0\0", 4).bytes, true, false, false},
      {"negative length", sounds + Bytes().Header(0xFF003094, negative).bytes + fades, true, false, false},
      {"odd text length", sounds + Bytes().Record(0xFF003901, "a\0b\0c", 5).bytes + fades, true, true, false},
      {"not a number", sounds + Bytes().Float(0xFF00301F, nan).bytes + fades, true, true, false},
      {"tool record longer than its chunk", sounds + Bytes().Record(0xFF003082, long_tool, 8).bytes + fades, true, true, false},
      {"unknown tool", sounds + Bytes().Int(0xFF003082, 4999).bytes + fades, true, true, false},
      {"unknown tag", sounds + Bytes().Int(0x12345678, 5).bytes + fades, true, true, false},
      {"short value", sounds + Bytes().Record(0xFF003021, "\1", 1).bytes + fades, true, true, false},
  };
  for (const DamageCase& c : cases) {
    // Every case runs on the same backdrop, so the values are put back first or an earlier case
    // would show through.
    root_->SetSoundsOn(1);
    root_->SetPaneFadesOn(1);
    tool_->SetSize(0.3f);
    root_->SetPressureCurveBias(0.5f);
    headless().Clear();
    EXPECT_EQ(Read(c.bytes), kResultSuccess) << c.name;
    EXPECT_EQ(root_->GetSoundsOn(), c.sounds_applied ? 0 : 1) << c.name;
    EXPECT_EQ(root_->GetPaneFadesOn(), c.fades_applied ? 0 : 1) << c.name;
    // None of the cases may change the bias, the tool size or the recent files, even those that
    // carry a damaged record for them.
    EXPECT_FLOAT_EQ(Bias(), 0.5f) << c.name;
    EXPECT_NEAR(tool_->GetSize(), 0.3f, 1e-6) << c.name;
    EXPECT_EQ(Recent().size(), 0u) << c.name;
    ASSERT_EQ(headless().message_boxes().size(), c.box ? 1u : 0u) << c.name;
    if (c.box) {
      EXPECT_EQ(headless().message_boxes()[0].text,
                u"The preferences could not be read; the settings before the damage were kept.");
    }
  }
}

TEST_F(PreferencesTest, TenThousandRecentFilesKeepAHundred) {
  Bytes distinct;
  // The limit comes first, so it is already in force while the paths are added.
  distinct.Int(0xFF003900, 100);
  for (int i = 0; i < 10000; ++i) {
    const std::string name = "/p/" + std::to_string(i) + ".ptg";
    // The characters are plain ASCII, so widening them one by one gives correct UTF-16.
    distinct.Text(0xFF003901, std::u16string(name.begin(), name.end()));
  }
  Read(distinct.bytes);
  const std::vector<std::u16string> recent = Recent();
  ASSERT_EQ(recent.size(), 100u);
  // The last path read is the newest and stands first; the 100 kept are the latest ones, not the
  // earliest.
  EXPECT_EQ(recent.front(), u"/p/9999.ptg");
}

TEST_F(PreferencesTest, TheFileLivesInTheUserFolderAndAFailedWriteKeepsTheOldOne) {
  root_->SetSoundsOn(0);
  ASSERT_EQ(root_->SavePreferences(), kResultSuccess);
  const std::string path = config_.ProgramFolder() + "Lumivor.prs";
  const std::string first = ReadBytes(path);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(Tags(first).front(), 0xFF003013u);
  // A core that fails a query among the first records stops the writing: the old file stays whole.
  root_->SetSoundsOn(1);
  // The handler is taken off so that the scripted failing result answers the colour query instead.
  core().handlers.erase(MsgGetColour);
  core().results[MsgGetColour] = kResultReadWrite;
  EXPECT_EQ(root_->SavePreferences(), kResultReadWrite);
  // Compared byte for byte, so a partly written new file would be noticed as well as a lost one.
  EXPECT_EQ(ReadBytes(path), first);
  // Read back from the folder.
  root_->SetSoundsOn(1);
  EXPECT_EQ(root_->LoadPreferences(), kResultSuccess);
  // The failed save ran with sounds at 1, so the 0 can only come from the first file.
  EXPECT_EQ(root_->GetSoundsOn(), 0);
  std::filesystem::remove(path);
  // With no file there, loading answers kResultHandled rather than success.
  EXPECT_EQ(root_->LoadPreferences(), kResultHandled);
}

// A fresh start reads the file the last one wrote, unless Space is held.
class PreferencesStartTest : public AppStartTest {};

TEST_F(PreferencesStartTest, TheStartReadsTheFileUnlessSpaceIsHeld) {
  // The folder must exist before the start, because the file is put into it first.
  config_.MakeProgramFolder();
  {
    // The inner block closes the stream, so the bytes are on disk before Start looks for them.
    std::ofstream out(config_.ProgramFolder() + "Lumivor.prs", std::ios::binary);
    const std::string bytes = Bytes().Int(0xFF003013, 0).Int(0xFF003403, 3).bytes;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  app_.held_key = host::kVkSpace;
  ASSERT_EQ(Start(), kResultSuccess);
  // Both settings still have their defaults, although the file holds 0 for the sounds and 3 for
  // the unit.
  EXPECT_EQ(backdrop()->GetSoundsOn(), 1);
  EXPECT_EQ(backdrop()->GetNewCanvasUnit(), 0);
  app_.held_key.reset();
  // The same file is now read with Space released and both values apply, which shows that the held
  // key, not the file, kept them out at the start.
  EXPECT_EQ(backdrop()->LoadPreferences(), kResultSuccess);
  EXPECT_EQ(backdrop()->GetSoundsOn(), 0);
  EXPECT_EQ(backdrop()->GetNewCanvasUnit(), 3);
}

}  // namespace
}  // namespace lmtest
