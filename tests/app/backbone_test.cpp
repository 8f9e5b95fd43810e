// The backbone: its objects, the order in which a message reaches everybody, and the core's own
// part of the document, tool, swatch and recent-file messages.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/backbone.h"
#include "core_fixture.h"
#include "foundation/command_messages.h"
#include "foundation/math_tables.h"
#include "paint/canvas/canvas_info.h"
#include "paint/layers/layer.h"
#include "platform/pen_input.h"
#include "tools/frisket_widget.h"

namespace {

using coretest::CoreTest;

// All the doubles write into this one list, the fixture's backdrop included, so its order is the
// order in which the message went round.
std::vector<std::string> gLog;

// It stands in for the canvas and notes only that it was asked. The answer is set by each case;
// any value but kResultSuccess counts as an objection.
class LogCanvas : public CCanvas {
 public:
  gResult HandleMessage(uint32_t, gCCmdTarget*, int64_t, int32_t) override {
    gLog.push_back("canvas");
    return answer;
  }
  gResult answer = kResultSuccess;
};

class LogRenderer : public CLM3Renderer {
 public:
  gResult HandleMessage(uint32_t, gCCmdTarget*, int64_t, int32_t) override {
    gLog.push_back("renderer");
    return answer;
  }
  gResult answer = kResultSuccess;
};

// It notes its turn as the other doubles do, but for a colour message it also logs the colour it
// was given, so that a reload by the core can be told from a message passed on.
class LogTool : public CToolBase {
 public:
  LogTool() : CToolBase(kToolPencil) {}
  gResult HandleMessage(uint32_t id, gCCmdTarget*, int64_t data, int32_t set) override {
    // The colour is logged as a decimal number of its low 32 bits: 0xFF6060FF, the colour of a
    // fresh core, becomes 4284506367.
    gLog.push_back(id == MsgColourChanged ? "tool colour " + std::to_string(static_cast<uint32_t>(data)) : "tool");
    last_set = set;
    return answer;
  }
  // The brush side of the tool is empty or constant, as these tests follow messages and paint
  // nothing.
  void BuildHeadProfile() override {}
  float GetMinSize() override { return 1.0f; }
  float GetMaxSize() override { return 2.0f; }
  float GetSpacing(float) override { return 1.0f; }
  gResult ApplyDab(CPaintCell*, int32_t, const CPointF&, float, int32_t) override { return kResultSuccess; }
  gResult answer = kResultSuccess;
  int32_t last_set = -1;
};

class PassOnTest : public CoreTest {
 protected:
  // The log is cleared after the base has set up and before the doubles are attached, so each test
  // begins with an empty one. The canvas and renderer are made on the heap, while the tool is a
  // member of the fixture.
  void SetUp() override {
    CoreTest::SetUp();
    gLog.clear();
    backdrop.log = &gLog;
    canvas = new LogCanvas();
    renderer = new LogRenderer();
    core.Adopt(canvas, renderer, &tool);
  }
  void TearDown() override {
    // The tool is destroyed with this fixture, before the core that the base class holds. The core
    // has to let go of it first, or it would keep a pointer to a dead object.
    core.Adopt(nullptr, nullptr, nullptr);
    CoreTest::TearDown();
  }
  LogCanvas* canvas = nullptr;
  LogRenderer* renderer = nullptr;
  LogTool tool;
};

// The core has no part of its own in this id, so it shows the plain passing on.
constexpr uint32_t kUnknownMessage = 0xFF00AB00;

// Canvas, renderer, tool and backdrop are asked in that order. The first answer other than success
// ends the round and becomes the result, so those further on hear nothing. A query (set 0) leaves
// out the backdrop, and while the application quits nobody is asked.
TEST_F(PassOnTest, EveryoneIsAskedInTurnAndTheFirstObjectionWins) {
  struct Case {
    const char* what;
    uint32_t id;
    int32_t set;
    gResult canvas_answer, renderer_answer, tool_answer;
    int32_t quitting;
    std::vector<std::string> expected;
    gResult answer;
  };
  // Two rows differ from the plain round. Clean brush becomes a colour message with the current
  // colour, sent to the tool alone, and the tool's answer is returned. A tool reset is given to
  // the tool by the core first and then reaches it again in its normal turn.
  const std::vector<Case> cases = {
      {"a set goes on to the backdrop", kUnknownMessage, 1, 0, 0, 0, 0, {"canvas", "renderer", "tool", "backdrop"}, 0},
      {"a query stops before the backdrop", kUnknownMessage, 0, 0, 0, 0, 0, {"canvas", "renderer", "tool"}, 0},
      {"the canvas objects", kUnknownMessage, 1, kResultInvalidFile, 0, 0, 0, {"canvas"}, kResultInvalidFile},
      {"the renderer objects", kUnknownMessage, 1, 0, kResultOutOfMemory, 0, 0, {"canvas", "renderer"}, kResultOutOfMemory},
      {"the tool objects", kUnknownMessage, 1, 0, 0, kResultCancelled, 0, {"canvas", "renderer", "tool"}, kResultCancelled},
      {"nobody while quitting", kUnknownMessage, 1, kResultInvalidFile, 0, 0, 1, {}, 0},
      {"a modified query stops at the core", MsgSetModified, 0, 0, 0, 0, 0, {}, 0},
      {"a modified set stops at the core", MsgSetModified, 1, 0, 0, 0, 0, {}, 0},
      {"a project-info set stops at the core", MsgGetProjectInfo, 1, 0, 0, 0, 0, {}, 0},
      {"a tool-list set stops at the core", MsgGetToolList, 1, 0, 0, 0, 0, {}, 0},
      {"clean brush goes to the tool alone", MsgCleanBrush, 1, 0, 0, kResultBadParameter, 0, {"tool colour 4284506367"}, kResultBadParameter},
      {"a tool reset reaches the tool twice", MsgResetTool, 1, 0, 0, 0, 0, {"tool", "canvas", "renderer", "tool", "backdrop"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gLog.clear();
    canvas->answer = c.canvas_answer;
    renderer->answer = c.renderer_answer;
    tool.answer = c.tool_answer;
    app.quitting = c.quitting;
    // The data points to real storage, so a message that reads or writes through its data has
    // somewhere to do it.
    int64_t slot = 0;
    EXPECT_EQ(core.HandleMessage(c.id, nullptr, PointerToMessageData(&slot), c.set), c.answer);
    EXPECT_EQ(gLog, c.expected);
  }
}

// Quitting stops the passing on, not the core's own work: the new colour is stored although no one
// is told of it.
TEST_F(PassOnTest, TheCoresOwnWorkComesFirstEvenWhileQuitting) {
  app.quitting = 1;
  EXPECT_EQ(core.HandleMessage(MsgColourChanged, nullptr, 0xFF123456, 1), kResultSuccess);
  uint32_t colour = 0;
  core.GetColour(&colour);
  EXPECT_EQ(colour, 0xFF123456u);
  EXPECT_TRUE(gLog.empty());
}

TEST_F(PassOnTest, CleanBrushWithoutAToolPassesOn) {
  // This replaces the canvas and renderer of SetUp, so the fixture's two pointers must not be used
  // after it. With no tool to clean, the message takes the ordinary round instead of stopping at
  // the core.
  core.Adopt(new LogCanvas(), new LogRenderer(), nullptr);
  EXPECT_EQ(Send(MsgCleanBrush, 0), kResultSuccess);
  EXPECT_EQ(gLog, (std::vector<std::string>{"canvas", "renderer", "backdrop"}));
}

TEST_F(PassOnTest, StrokeDoneReloadsAnAutoCleaningToolAndMarksTheDocument) {
  // With auto clean on, the end of a stroke gives the tool the core's colour again, and this comes
  // before the message reaches anyone else.
  tool.SetAutoClean(1);
  EXPECT_EQ(Send(MsgStrokeDone, 0), kResultSuccess);
  EXPECT_EQ(gLog.front(), "tool colour 4284506367");
  EXPECT_EQ(core.GetProjectInfo().modified, 1);
}

// The document has a size before any canvas exists, and it counts as unchanged and without a file.
// A record built with a size of its own keeps the empty name it was given but takes the same
// resolution of 72.
TEST_F(CoreTest, AFreshCoreHasItsDefaults) {
  uint32_t colour = 0;
  core.GetColour(&colour);
  EXPECT_EQ(colour, 0xFF6060FFu);
  EXPECT_EQ(core.GetPaintValue(), 0.0f);
  EXPECT_EQ(core.GetRecentLimit(), 5);
  EXPECT_EQ(QueryValue<int32_t>(MsgGetRecentCount), 0);
  EXPECT_EQ(core.GetCurrentTool(), nullptr);
  const CProjectInfo& info = core.GetProjectInfo();
  EXPECT_EQ(info.width, 800);
  EXPECT_EQ(info.height, 600);
  EXPECT_EQ(info.name, gCString(u"%%%"));
  EXPECT_FALSE(info.file_ref.IsSet());
  EXPECT_EQ(info.modified, 0);
  EXPECT_EQ(info.resolution, 72.0f);
  EXPECT_EQ(info.unit, 0);
  const CProjectInfo sized(1024, 768, gCString(), gCString(), nullptr);
  EXPECT_TRUE(sized.name.IsEmpty());
  EXPECT_EQ(sized.resolution, 72.0f);
}

// The direct setter changes colour and paint value in silence. Whoever needs the tool or the panes
// to follow has to send MsgColourChanged instead.
TEST_F(CoreTest, SetColourSendsNothing) {
  core.SetColour(0xFF010203, 0.25f);
  uint32_t colour = 0;
  core.GetColour(&colour);
  EXPECT_EQ(colour, 0xFF010203u);
  EXPECT_EQ(core.GetPaintValue(), 0.25f);
  EXPECT_TRUE(backdrop.received.empty());
}

TEST_F(CoreTest, TheStartMakesTheCanvasTheToolsAndTheRenderer) {
  ASSERT_EQ(Send(MsgCoreStart, 0), kResultSuccess);
  ASSERT_NE(core.GetCanvas(), nullptr);
  ASSERT_NE(core.GetRenderer(), nullptr);
  EXPECT_EQ(core.GetRenderer()->GetLightCount(), 2);
  // Every tool made can be found by its id, first in the list first; the smudge tool has no
  // tool of its own.
  const CToolList& tools = core.GetTools();
  ASSERT_GT(tools.GetCount(), 0);
  // As FindTool gives the first match, getting back the very same tool for each entry also proves
  // that no id is in the list twice after the start.
  for (int32_t i = 0; i < tools.GetCount(); ++i) {
    const int32_t id = tools[i]->GetToolId();
    EXPECT_GE(id, kToolOilPaint);
    EXPECT_LE(id, kToolRoller);
    EXPECT_EQ(core.FindTool(id), tools[i]);
  }
  EXPECT_EQ(core.FindTool(kToolSmudge), nullptr);
  EXPECT_EQ(core.CreateTool(kToolSmudge), nullptr);
  EXPECT_NE(core.FindTool(kToolSampler), nullptr);
  EXPECT_NE(core.FindTool(kToolZoom), nullptr);
  // The eraser is tested for because the list need not hold one; when it does, the canvas uses it
  // for the other end of the pen.
  if (CToolBase* eraser = core.FindTool(kToolEraser)) {
    EXPECT_EQ(core.GetCanvas()->GetOtherEndTool(), eraser);
  }
  // MsgSetCanvas went out with the new canvas.
  CToolList* list = nullptr;
  ASSERT_EQ(Query(MsgGetToolList, PointerToMessageData(&list)), kResultSuccess);
  // The query hands out the address of the core's own list, not a copy, so later additions show
  // through it.
  EXPECT_EQ(list, &core.GetTools());

  const int32_t count = tools.GetCount();
  // CreateTool makes a new tool on each call, even for an id already present, and appends it. The
  // count grows by two, and FindTool still finds an earlier sampler than the second one.
  CToolBase* first = core.CreateTool(kToolSampler);
  CToolBase* second = core.CreateTool(kToolSampler);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(core.GetTools().GetCount(), count + 2);
  EXPECT_NE(core.FindTool(kToolSampler), second);
}

TEST_F(CoreTest, PickingUpAToolHandsTheHeadOver) {
  ASSERT_EQ(Send(MsgCoreStart, 0), kResultSuccess);
  ASSERT_EQ(Send(MsgSelectTool, kToolMove), kResultSuccess);
  CToolBase* move = core.GetCurrentTool();
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(core.GetCanvas()->GetTool(), move);
  EXPECT_EQ(QueryValue<int32_t>(MsgGetToolId), kToolMove);
  // The sample is planted in the move tool. After the change the zoom tool must report the same 12
  // and 34, so that a new tool starts where the old one left the head.
  CPenSample where;
  where.Set(12.0f, 34.0f, 0.5f, 0.9f, 0.25f, 1);
  move->TakeLastPenSample(where);
  ASSERT_EQ(Send(MsgSelectTool, kToolZoom), kResultSuccess);
  EXPECT_EQ(core.GetCurrentTool()->GetLastPenSample().x, 12.0f);
  EXPECT_EQ(core.GetCurrentTool()->GetLastPenSample().y, 34.0f);

  backdrop.received.clear();
  // The smudge tool cannot be made, and the failure is told by a message box while the send itself
  // succeeds. The old tool is not kept: the current tool becomes null, its id reads 0, and the
  // backdrop does not hear of the selection.
  EXPECT_EQ(Send(MsgSelectTool, kToolSmudge), kResultSuccess);
  EXPECT_EQ(core.GetCurrentTool(), nullptr);
  ASSERT_EQ(app.boxes.size(), 1u);
  EXPECT_EQ(app.boxes[0].code, kResultCreateObject);
  EXPECT_EQ(app.boxes[0].text, "Backbone failed to pick up the requested tool.");
  EXPECT_EQ(backdrop.Count(MsgSelectTool), 0);
  EXPECT_EQ(QueryValue<int32_t>(MsgGetToolId), 0);
}

// Width and height are held to 50 to 32000 and the resolution to 10 to 6000, each on its own. In
// the first case 40000 x 0 at 5 becomes 32000 x 50 at 10.
TEST_F(CoreTest, ANewCanvasIsClampedToWhatCanBeOpenedAgain) {
  ASSERT_EQ(Send(MsgCoreStart, 0), kResultSuccess);
  struct Case {
    int32_t width, height;
    float resolution;
    int32_t want_width, want_height;
    float want_resolution;
  } const cases[] = {
      {40000, 0, 5.0f, 32000, 50, 10.0f},
      {30, 30, 7000.0f, 50, 50, 6000.0f},
      {-5, 32001, 300.0f, 50, 32000, 300.0f},
      {640, 480, 72.0f, 640, 480, 72.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    // A new record is built for each case because the limited values are written back into it. The
    // caller, the document and the canvas must end with the same numbers.
    CProjectInfo info(c.width, c.height, gCString(u"Picture"), gCString(), nullptr);
    info.resolution = c.resolution;
    ASSERT_EQ(Send(MsgNewCanvas, PointerToMessageData(&info)), kResultSuccess);
    EXPECT_EQ(info.width, c.want_width);
    EXPECT_EQ(info.height, c.want_height);
    EXPECT_EQ(info.resolution, c.want_resolution);
    EXPECT_EQ(core.GetProjectInfo().width, c.want_width);
    EXPECT_EQ(core.GetProjectInfo().height, c.want_height);
    EXPECT_EQ(core.GetProjectInfo().resolution, c.want_resolution);
    EXPECT_EQ(core.GetCanvas()->GetWidth(), c.want_width);
    EXPECT_EQ(core.GetCanvas()->GetHeight(), c.want_height);
  }
}

TEST_F(CoreTest, ANewCanvasStartsCleanWithAnEmptyHistory) {
  StartWithCanvas(120, 90);
  // MsgSetModified marks the document as changed even with 0 as its data. A value of 0 or 1 is set
  // through MsgModifiedFlag.
  Send(MsgSetModified, 0);
  ASSERT_EQ(core.GetProjectInfo().modified, 1);
  backdrop.received.clear();
  CProjectInfo info(200, 100, gCString(u"Second"), gCString(), nullptr);
  info.unit = 2;
  ASSERT_EQ(Send(MsgNewCanvas, PointerToMessageData(&info)), kResultSuccess);
  EXPECT_EQ(core.GetProjectInfo().modified, 0);
  EXPECT_EQ(core.GetProjectInfo().name, gCString(u"Second"));
  EXPECT_EQ(core.GetProjectInfo().unit, 2);
  // The steps of the first canvas must be gone, as they could not be applied to the layers of the
  // second.
  EXPECT_EQ(QueryValue<int32_t>(MsgCanUndo), 0);
  EXPECT_EQ(backdrop.Count(MsgUpdateTitle), 1);
  // The backdrop hears of the new canvas last.
  ASSERT_FALSE(backdrop.received.empty());
  EXPECT_EQ(backdrop.received.back().id, MsgNewCanvas);
  EXPECT_EQ(core.GetLayerManager()->GetCount(), 1);
}

TEST_F(CoreTest, DocumentValuesAreSetAndQueried) {
  // Values travel by address in both directions and are limited when they are set: 5 is stored as
  // 10, 9000 as 6000 and a pressure bias of 2 as 1.
  EXPECT_EQ(SendValue(MsgResolution, 5.0f), kResultSuccess);
  EXPECT_EQ(QueryValue<float>(MsgResolution), 10.0f);
  EXPECT_EQ(core.GetProjectInfo().modified, 1);
  SendValue(MsgResolution, 9000.0f);
  EXPECT_EQ(QueryValue<float>(MsgResolution), 6000.0f);
  SendValue(MsgUnit, 3);
  EXPECT_EQ(QueryValue<int32_t>(MsgUnit), 3);
  SendValue(MsgPaintValue, 0.75f);
  EXPECT_EQ(QueryValue<float>(MsgPaintValue), 0.75f);
  SendValue(MsgPressureBias, 2.0f);
  EXPECT_EQ(QueryValue<float>(MsgPressureBias), 1.0f);
  SendValue(MsgPressureBias, 0.5f);
  SendValue(MsgTabletCursorMode, 1);
  EXPECT_EQ(gTabletCursorMode, 1);
  // The cursor mode is a global variable, so it is put back before it can reach other tests.
  SendValue(MsgTabletCursorMode, 0);
  SendValue(MsgModifiedFlag, 0);
  EXPECT_EQ(QueryValue<int32_t>(MsgModifiedFlag), 0);
  // The colour is taken over although set is 0. MsgGetColour is the message that reads it.
  core.HandleMessage(MsgColourChanged, nullptr, 0xFF00FF00, 0);
  EXPECT_EQ(QueryValue<uint32_t>(MsgGetColour), 0xFF00FF00u);
  CProjectInfo* info = nullptr;
  Query(MsgGetProjectInfo, PointerToMessageData(&info));
  EXPECT_EQ(info, &core.GetProjectInfo());
}

TEST_F(CoreTest, RecentFilesKeepOneTrimmedEntryPerPathNewestFirst) {
  auto add = [&](const char16_t* path) {
    gCString text(path);
    Send(MsgAddRecentFile, PointerToMessageData(&text));
  };
  auto entry = [&](int32_t index) {
    CRecentFileRecord record;
    // The index goes in and the text comes out of the same record. An index below 0 or past the
    // end leaves the text empty.
    record.index = index;
    Query(MsgGetRecentFile, PointerToMessageData(&record));
    return std::string(record.text.GetAscii());
  };
  add(u"/a/one.ptg");
  add(u"/a/two.ptg");
  // The path is trimmed and compared without regard to case, so it replaces /a/one.ptg instead of
  // joining it. The entry moves to the front and takes the newer spelling.
  add(u"  /A/ONE.ptg\t\n");
  ASSERT_EQ(QueryValue<int32_t>(MsgGetRecentCount), 2);
  EXPECT_EQ(entry(0), "/A/ONE.ptg");
  EXPECT_EQ(entry(1), "/a/two.ptg");
  EXPECT_EQ(entry(-1), "");
  EXPECT_EQ(entry(2), "");

  // With room for two, the next addition pushes out the oldest entry, /a/two.ptg.
  SendValue(MsgRecentLimit, 2);
  add(u"/a/three.ptg");
  ASSERT_EQ(QueryValue<int32_t>(MsgGetRecentCount), 2);
  EXPECT_EQ(entry(0), "/a/three.ptg");
  EXPECT_EQ(entry(1), "/A/ONE.ptg");

  // A removal matches in the same way as an addition, so the blanks and the capital PTG do not
  // matter.
  gCString gone(u" /a/three.PTG ");
  Send(MsgRemoveRecentFile, PointerToMessageData(&gone));
  EXPECT_EQ(QueryValue<int32_t>(MsgGetRecentCount), 1);

  // The limit is held to 0 to 100. Lowering it cuts the list at once: -3 becomes 0 and empties it,
  // so the limit has to be raised again before the next path can stay.
  SendValue(MsgRecentLimit, 150);
  EXPECT_EQ(QueryValue<int32_t>(MsgRecentLimit), 100);
  SendValue(MsgRecentLimit, -3);
  EXPECT_EQ(QueryValue<int32_t>(MsgRecentLimit), 0);
  EXPECT_EQ(QueryValue<int32_t>(MsgGetRecentCount), 0);
  SendValue(MsgRecentLimit, 5);
  add(u"/b.ptg");
  Send(MsgClearRecentFiles, 0);
  EXPECT_EQ(QueryValue<int32_t>(MsgGetRecentCount), 0);
}

TEST_F(CoreTest, SwatchesArePaddedReadAndRemoved) {
  // A record with its index left at the default is appended, and the core writes the place it got,
  // here 0, 1 and 2, back into the record.
  for (int32_t i = 0; i < 3; ++i) {
    CSwatchRecord record;
    record.colour = 0x000010u * (i + 1);
    Send(MsgSwatch, PointerToMessageData(&record));
    EXPECT_EQ(record.index, i);
  }
  CSwatchRecord tenth;
  // Index 10 lies past the three swatches, so places 3 to 9 are filled with white entries named
  // %%. That makes 11 in all, of which 4 count as used: the first three and this one.
  tenth.index = 10;
  tenth.colour = 0x123456;
  tenth.name = gCString(u"Sky");
  ASSERT_EQ(Send(MsgSwatch, PointerToMessageData(&tenth)), kResultSuccess);
  EXPECT_EQ(QueryValue<int32_t>(MsgGetSwatchCount), 11);
  EXPECT_EQ(QueryValue<int32_t>(MsgGetUsedSwatchCount), 4);
  CSwatchRecord read;
  read.index = 10;
  Query(MsgSwatch, PointerToMessageData(&read));
  EXPECT_EQ(read.colour, 0x123456u);
  EXPECT_EQ(read.name, gCString(u"Sky"));
  read.index = 5;
  Query(MsgSwatch, PointerToMessageData(&read));
  EXPECT_EQ(read.colour, 0xFFFFFFu);
  EXPECT_EQ(read.name, gCString(u"%%"));
  // Reading past the end adds no padding; the count below is still 11.
  read.index = 40;
  Query(MsgSwatch, PointerToMessageData(&read));
  EXPECT_EQ(read.name, gCString(u"%%"));

  CSwatchRecord below;
  // An index of -2 is neither a place nor a request to append, so nothing is stored.
  below.index = -2;
  Send(MsgSwatch, PointerToMessageData(&below));
  EXPECT_EQ(QueryValue<int32_t>(MsgGetSwatchCount), 11);
  // For a removal the data is the index itself. The later swatches move down, so the second
  // colour, 0x20, is now the first.
  Send(MsgRemoveSwatch, 0);
  EXPECT_EQ(QueryValue<int32_t>(MsgGetSwatchCount), 10);
  EXPECT_EQ(core.GetSwatches()[0]->colour, 0x000020u);
  Send(MsgModifiedFlag, 0);
  // The flag is cleared so that the last check can only be met by the removal that follows, in
  // which -1 takes out all the swatches.
  SendValue(MsgModifiedFlag, 0);
  Send(MsgRemoveSwatch, -1);
  EXPECT_EQ(QueryValue<int32_t>(MsgGetSwatchCount), 0);
  EXPECT_EQ(core.GetProjectInfo().modified, 1);
}

TEST_F(CoreTest, LayerPaperSettingsGoToTheLayerAndStop) {
  StartWithCanvas(64, 64);
  backdrop.received.clear();
  CCanvasInfo paper;
  paper.paperColour = 0xFF102030;
  // The data holds the layer's index, so the paper record travels in the sender argument and must
  // not be used as a target. With -1 the setting reaches the only layer. A set for layer 7, which
  // does not exist, changes nothing here but still answers success.
  ASSERT_EQ(core.HandleMessage(MsgLayerPaperSettings, reinterpret_cast<gCCmdTarget*>(&paper), -1, 1), kResultSuccess);
  auto* layer = dynamic_cast<CLayer*>(core.GetCanvas()->GetLayer(0));
  ASSERT_NE(layer, nullptr);
  uint32_t colour = 0;
  layer->GetPaperColour(&colour);
  EXPECT_EQ(colour, 0xFF102030u);
  EXPECT_EQ(backdrop.Count(MsgLayerPaperSettings), 0);
  EXPECT_EQ(core.HandleMessage(MsgLayerPaperSettings, reinterpret_cast<gCCmdTarget*>(&paper), 7, 1), kResultSuccess);
}

TEST_F(CoreTest, APaperQueryThatFindsNoLayerSaysSoAndLeavesTheRecord) {
  StartWithCanvas(64, 64);
  CCanvasInfo paper;
  paper.paperColour = 0xFF405060;
  // Unlike the set, a query for a missing layer must fail, since the caller would otherwise take
  // its own old values for the layer's. The query for layer 0 shows the record being overwritten.
  EXPECT_EQ(core.HandleMessage(MsgLayerPaperSettings, reinterpret_cast<gCCmdTarget*>(&paper), 7, 0),
            kResultBadParameter);
  EXPECT_EQ(paper.paperColour, 0xFF405060u);
  EXPECT_EQ(core.HandleMessage(MsgLayerPaperSettings, reinterpret_cast<gCCmdTarget*>(&paper), 0, 0), kResultSuccess);
  EXPECT_NE(paper.paperColour, 0xFF405060u);
}

}  // namespace

namespace {

TEST_F(CoreTest, AResizeChangesTheSizeAndUndoesAndRedoes) {
  StartWithCanvas(120, 80);
  auto resize = [&](int32_t width, int32_t height) {
    CCanvasResizeRecord record;
    record.width = width;
    record.height = height;
    // A resolution of 5 is too low and comes back as 10 in the caller's record, but only a resize
    // that was accepted is checked for this.
    record.resolution = 5.0f;
    record.unit = 1;
    const gResult result = Send(MsgResizeCanvas, PointerToMessageData(&record));
    if (result == kResultSuccess) {
      EXPECT_EQ(record.resolution, 10.0f);
    }
    return result;
  };
  // Sizes a project file could not hold change nothing.
  for (auto [w, h] : {std::pair{49, 80}, std::pair{120, 32001}, std::pair{0, 0}}) {
    // A resize refuses a bad size where a new canvas would limit it: 49 is below 50 and 32001
    // above 32000. One bad side is enough.
    EXPECT_EQ(resize(w, h), kResultBadParameter);
    EXPECT_EQ(core.GetCanvas()->GetWidth(), 120);
    EXPECT_EQ(core.GetProjectInfo().height, 80);
  }
  // A refused resize must leave no step behind, or an undo would seem to do nothing.
  EXPECT_FALSE(core.GetUndoManager().CanUndo());

  ASSERT_EQ(resize(200, 60), kResultSuccess);
  EXPECT_EQ(core.GetCanvas()->GetWidth(), 200);
  EXPECT_EQ(core.GetCanvas()->GetHeight(), 60);
  EXPECT_EQ(core.GetProjectInfo().width, 200);
  EXPECT_EQ(core.GetProjectInfo().resolution, 10.0f);
  EXPECT_EQ(core.GetProjectInfo().unit, 1);
  EXPECT_EQ(core.GetProjectInfo().modified, 1);
  EXPECT_EQ(core.GetCanvas()->GetLayer(0)->GetWidth(), 200);
  ASSERT_TRUE(core.GetUndoManager().CanUndo());

  // One step brings back the canvas, its layer and the size in the document together; if one of
  // them lagged behind, they would disagree about the picture's size.
  Send(MsgUndo, 0);
  EXPECT_EQ(core.GetCanvas()->GetWidth(), 120);
  EXPECT_EQ(core.GetCanvas()->GetLayer(0)->GetHeight(), 80);
  EXPECT_EQ(core.GetProjectInfo().width, 120);
  Send(MsgRedo, 0);
  EXPECT_EQ(core.GetCanvas()->GetWidth(), 200);
  EXPECT_EQ(core.GetCanvas()->GetLayer(0)->GetWidth(), 200);
}

}  // namespace

namespace {

// A stencil whose record is its place; deleting it only counts.
class PlacedStencil : public CFrisketWidget {
 public:
  explicit PlacedStencil(int32_t id) { SetStencilId(id); }
  // The record is a tag, a 64-bit length and then the data, here the 4 bytes of x. ReadRecord gets
  // the length as an argument and reads x alone, so the tag and length have been consumed before
  // it is called.
  gResult WriteRecord(gCStream* stream, int32_t) override {
    gResult result = stream->WriteUInt(kStencilRecordTag);
    if (result == kResultSuccess) result = stream->WriteUInt64(4);
    return result == kResultSuccess ? stream->WriteInt(x) : result;
  }
  gResult ReadRecord(gCStream* stream, int64_t length) override {
    return length == 4 ? stream->ReadInt(x) : kResultReadWrite;
  }
  // The stencils of the test live on its stack, so a deletion is counted and the object kept.
  void DeleteFromParent() override { ++deleted; }
  int32_t x = 0;
  int32_t deleted = 0;
};

// The stencil manager's answer to the journal's lookups by id; everything else reaches the
// recording backdrop.
class StencilLookup : public gCCmdTarget {
 public:
  // The journal knows a stencil by its id, which arrives in the record's index field. An id that
  // is not found gives a null stencil and still success, so the caller has to look at the pointer.
  gResult HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override {
    if (id == MsgFindStencil) {
      auto* record = MessageDataToPointer<CStencilQueryRecord>(data);
      record->stencil = nullptr;
      for (PlacedStencil* s : stencils) {
        if (s->GetStencilId() == record->index) record->stencil = s;
      }
      return kResultSuccess;
    }
    return next->HandleMessage(id, sender, data, set);
  }
  std::vector<PlacedStencil*> stencils;
  gCCmdTarget* next = nullptr;
};

TEST_F(CoreTest, StencilChangesAreRecordedForUndoAndPassOn) {
  StartWithCanvas(60, 40);
  StencilLookup lookup;
  // The lookup passes on to this target everything it does not answer, so it is set before the
  // lookup becomes the backdrop.
  lookup.next = &backdrop;
  gCCmdTarget::SetBackdropTarget(&lookup);
  PlacedStencil ruler(5);
  PlacedStencil added(6);
  lookup.stencils = {&ruler, &added};

  ruler.x = 10;
  // The message must come before the change, because the state is written down when it arrives:
  // the record holds 10, and the 99 set afterwards is what an undo replaces.
  ASSERT_EQ(Send(MsgUndoRecordStencil, PointerToMessageData(&ruler)), kResultSuccess);
  ruler.x = 99;
  ASSERT_EQ(Send(MsgUndoRecordStencilAdd, PointerToMessageData(&added)), kResultSuccess);
  EXPECT_EQ(backdrop.Count(MsgUndoRecordStencil), 1);
  EXPECT_EQ(backdrop.Count(MsgUndoRecordStencilAdd), 1);

  // The addition goes first, then the change.
  ASSERT_EQ(Send(MsgUndo, 0), kResultSuccess);
  // Undoing an addition asks the stencil to delete itself and leaves the other one alone, so the
  // ruler still stands at 99.
  EXPECT_EQ(added.deleted, 1);
  EXPECT_EQ(ruler.x, 99);
  ASSERT_EQ(Send(MsgUndo, 0), kResultSuccess);
  EXPECT_EQ(ruler.x, 10);
  // The 99 was never announced by a message, so the undo must have saved it before putting back
  // the 10.
  ASSERT_EQ(Send(MsgRedo, 0), kResultSuccess);
  EXPECT_EQ(ruler.x, 99);
  // The lookup is a local object, so the target is turned back to the fixture's backdrop before it
  // goes out of scope.
  gCCmdTarget::SetBackdropTarget(&backdrop);
}

}  // namespace
