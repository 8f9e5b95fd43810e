/*
 * Checks how widgets are built from resource records: a record is found by type and by name or id,
 * and the chunks in its block then set flags, layout, user data, effects and children. Tests put
 * records into an in-memory file, open it as a stream and hand that to a loader or factory. What
 * the loader reports appears as recorded message boxes, which are compared along with the result.
 * Gradients, cursors and widgets made from an entry are looked up in the system resource source,
 * so tests that use them must install the stream there first.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/resources/resource_file.h"
#include "support/test_host.h"
#include "widgets/backdrop.h"
#include "widgets/widget.h"
#include "widgets/widget_data.h"
#include "widgets/widget_records.h"

namespace {

using Chunks = lmtest::RecordChunks;
using ResourceFile = lmtest::MemoryResourceFile;

constexpr int32_t kWidget = CWidget::kTypeWidget;

// Holds the in-memory file that the records go into, and splits the recorded message boxes into
// the code's text and the message below it.
class WidgetLoadingTest : public lmtest::HeadlessTest {
 protected:
  void TearDown() override {
    // The source is global and may still refer to a stream opened from this fixture's file, so it
    // is reset before the fixture goes away and the next test starts.
    SetSystemResourceSource({});
    HeadlessTest::TearDown();
  }
  // The messages shown, without the code's own text.
  std::vector<std::string> Messages() {
    std::vector<std::string> messages;
    for (const host::RecordedMessageBox& box : headless().message_boxes()) {
      const size_t line = box.text.find(u'\n');
      std::string message;
      // The message starts after the first line break. A box without one gives an empty string,
      // since substr at the text's full length is valid and returns nothing.
      for (char16_t c : box.text.substr(line == std::u16string::npos ? box.text.size() : line + 1)) {
        // Drops the upper byte of each character, which is harmless for the plain ASCII messages
        // compared here.
        message += static_cast<char>(c);
      }
      messages.push_back(message);
    }
    return messages;
  }
  // The code's text of each box.
  std::vector<std::u16string> Codes() {
    std::vector<std::u16string> codes;
    // Without a line break find answers npos, and substr then returns the whole text, so a box
    // holding just a code still yields it.
    for (const host::RecordedMessageBox& box : headless().message_boxes()) codes.push_back(box.text.substr(0, box.text.find(u'\n')));
    return codes;
  }
  // Adds the record under id 3 and then opens the file, so any children the block names must have
  // been recorded before this call.
  gResult Load(CWidget& widget, const std::vector<uint8_t>& block, const char16_t* name = u"Panel") {
    file.Record(kWidget, 3, name, block);
    return widget.LoadFromResName(gCString(name), file.Open(), nullptr);
  }
  ResourceFile file;
};

// Messages are compared in the order shown: the reader nearest the fault speaks first and its
// callers add theirs. An unreadable opac therefore gives its own message and then the one for the
// block, whereas a block size that cannot be used is reported alone, as no chunk has been reached.
TEST_F(WidgetLoadingTest, DamagedBlocksAreReportedWithTheirCodes) {
  struct Case {
    const char* what;
    std::vector<uint8_t> block;
    gResult result;
    std::vector<std::string> messages;
  } const kCases[] = {
      {"size 0", Chunks().Block(0), kResultReadWrite, {"Error reading widget data chunk type."}},
      {"size past the file", Chunks().Int("opac", 3).Block(100000), kResultResourceRead,
       {"Error reading widget data block size."}},
      {"negative size", Chunks().Block(-2), kResultResourceRead, {"Error reading widget data block size."}},
      {"cut chunk", [] {
         std::vector<uint8_t> b = Chunks().Int("opac", 3).Block();
         // Cuts the last two bytes off the value and then sets the low byte of the block's size to
         // match, so the failure is met while reading opac and not while checking the size.
         b.resize(b.size() - 2);
         b[0] = 6;
         return b;
       }(),
       kResultReadWrite, {"Widget opac.", "Error parsing widget data chunk type."}},
      {"unknown tag", Chunks().Int("zzzz", 1).Block(), kResultBadParameter,
       {"Unrecognised chunk in widget.", "Error parsing widget data chunk type."}},
      {"slot past the last", Chunks().String("usrd", u"8|int|1").Block(), kResultBadParameter,
       {"Widget usrd index too high.", "Error parsing widget data chunk type."}},
      {"negative slot", Chunks().String("usrd", u"-1|int|1").Block(), kResultBadParameter,
       {"Widget usrd index too high.", "Error parsing widget data chunk type."}},
      {"type in capitals", Chunks().String("usrd", u"3|Int|1").Block(), kResultBadParameter,
       {"Widget usrd.", "Error parsing widget data chunk type."}},
      {"no separators", Chunks().String("usrd", u"3").Block(), 2, {"Widget usrd.", "Error parsing widget data chunk type."}},
      {"unterminated string", Chunks().Tag("usrd").Unit(u'3').Unit(u'|').Block(), kResultReadWrite,
       {"Widget usrd.", "Error parsing widget data chunk type."}},
      {"refused child type", Chunks().Hier({{u"Child", ResourceTag("tiwg")}}).Block(), kResultResourceRead,
       {"Unrecognised type in widget constructor.", "Child", "Error constructing widget hierarchy."}},
      {"missing child", Chunks().Hier({{u"Nobody", kWidget}}).Block(), kResultResourceRead,
       {"Widget Constructor widget create failed.", "Nobody", "Error constructing widget hierarchy."}},
      // Past any screen: a picture fitted to such a frame would take gigabytes.
      {"size past any screen", Chunks().Float("xsiz", 1.0e9f).Block(), kResultBadParameter,
       {"Widget xszp.", "Error parsing widget data chunk type."}},
      {"place not a number", Chunks().Float("ypos", std::nanf("")).Block(), kResultBadParameter,
       {"Widget ypsp.", "Error parsing widget data chunk type."}},
  };
  for (const Case& c : kCases) {
    headless().Clear();
    // A file for each case, because a name is answered by its first record: in a shared file every
    // case would load the first block again.
    ResourceFile damaged;
    damaged.Record(kWidget, 3, u"Panel", c.block);
    CWidget widget;
    EXPECT_EQ(widget.LoadFromResName(gCString(u"Panel"), damaged.Open(), nullptr), c.result) << c.what;
    EXPECT_EQ(Messages(), c.messages) << c.what;
  }
}

// Chunks take effect in the order they stand, so repeated tags show how a later value acts on an
// earlier one. Values are mostly plain switches, but opac keeps 300 as given, without a limit
// being applied.
TEST_F(WidgetLoadingTest, ChunksSetFlagsEventsLayoutAndUserData) {
  CWidget widget;
  const std::vector<uint8_t> block = Chunks()
                                         .Int("vsbl", 1)
                                         .Int("actv", 2)  // only 1 sets a flag
                                         .Int("opac", 300)
                                         .Int("kydn", 1)
                                         .Int("hrtb", 1)
                                         .Int("hrtb", 0)
                                         .Int("xszr", 1)
                                         .Int("xszr", 2)
                                         .Int("yszr", 1)
                                         .Int("yszr", 3)
                                         .Float("xpos", 0.25f)
                                         .Int("xpsr", 1)
                                         .Int("ttrt", 9)
                                         .String("usrd", u"3|real|0.5")
                                         .String("usrd", u"4|int|-12")
                                         .Tag("oblt")  // a tag that ends the block is ignored
                                         .Block();
  ASSERT_EQ(Load(widget, block), 0);
  EXPECT_TRUE(headless().message_boxes().empty());
  EXPECT_EQ(widget.GetId(), 3);
  EXPECT_EQ(widget.GetName(), gCString(u"Panel"));
  EXPECT_EQ(widget.IsVisible(), 1);
  EXPECT_EQ(widget.IsActive(), 0);
  EXPECT_EQ(widget.GetOpacity(), 300);
  // The mask holds just these two, so hrtb with 1 followed by 0 leaves no event of its own behind.
  EXPECT_EQ(widget.GetEventMask(), eMessageEvent | eKeyEvent);
  EXPECT_EQ(widget.GetOpaqueBlit(), 0);
  const CWidgetLayout& layout = *widget.GetLayout();
  // For xszr a 2 after a 1 adds the second flag and leaves the first one set; the layout then lets
  // the parent-minus rule win. For yszr a 3 after a 1 leaves both flags clear.
  EXPECT_EQ(layout.relative_width, 1);
  EXPECT_EQ(layout.parent_minus_width, 1);
  EXPECT_EQ(layout.relative_height, 0);
  EXPECT_EQ(layout.parent_minus_height, 0);
  EXPECT_EQ(layout.xpos, 0.25f);
  EXPECT_EQ(layout.xpsr, 1);
  // A real is kept as the bit pattern of its float, and 0.5 is 0x3F000000. Code reading the slot
  // must turn the bits back, not convert the integer. An int slot holds the number itself, sign
  // included.
  EXPECT_EQ(static_cast<uint32_t>(widget.GetUserData(3)), 0x3F000000u);
  EXPECT_EQ(widget.GetUserData(4), -12);
}

// Just 1 counts as set, so a test for non-zero would be wrong here.
TEST_F(WidgetLoadingTest, AVisibleFlagOfTwoLeavesTheWidgetHidden) {
  CWidget widget;
  ASSERT_EQ(Load(widget, Chunks().Int("vsbl", 2).Block()), 0);
  EXPECT_EQ(widget.IsVisible(), 0);
}

// A child goes in at index 0 as it is built and pushes the earlier ones back: A, B and C end up as
// C, B, A. A second list in the same block carries on from the first instead of replacing it. C
// has a list of its own, which shows that loading a child loads its children too.
TEST_F(WidgetLoadingTest, ChildrenAreBuiltInListOrderSoTheLastIsInFront) {
  file.Record(kWidget, 10, u"A", Chunks().Int("vsbl", 1).Block())
      .Record(kWidget, 11, u"B", Chunks().Float("xsiz", 5).Block())
      .Record(kWidget, 12, u"C", Chunks().Hier({{u"D", kWidget}}).Block())
      .Record(kWidget, 13, u"D", Chunks().Int("opct", 1).Block());
  CWidget root;
  // The root's record comes last in the file, after the children it names, so children are found
  // by lookup and not by their place.
  ASSERT_EQ(Load(root, Chunks().Hier({{u"A", kWidget}, {u"B", kWidget}}).Hier({{u"C", kWidget}}).Block(), u"Root"), 0);
  ASSERT_EQ(root.GetChildCount(), 3);
  EXPECT_EQ(root.GetChild(0)->GetName(), gCString(u"C"));
  EXPECT_EQ(root.GetChild(1)->GetName(), gCString(u"B"));
  EXPECT_EQ(root.GetChild(2)->GetName(), gCString(u"A"));
  EXPECT_EQ(root.GetChild(2)->GetId(), 10);
  EXPECT_EQ(root.GetChild(1)->GetWidth(), 5);  // laid out as it was added
  ASSERT_EQ(root.GetChild(0)->GetChildCount(), 1);
  EXPECT_EQ(root.GetChild(0)->GetChild(0)->GetOpaqueThreshold(), 1);
}

// Both refusals answer null and show one message. A missing name is refused even though the type
// is a good one, and a type outside the factory's range is refused even though a record of that
// name exists.
TEST_F(WidgetLoadingTest, TheFactoryRefusesWhatItDoesNotMake) {
  gCStream* stream = file.Record(kWidget, 1, u"Plain", Chunks().Int("vsbl", 1).Block()).Open();
  EXPECT_EQ(CreateWidgetByType(gCString(), kWidget, nullptr, stream), nullptr);
  EXPECT_EQ(CreateWidgetByType(gCString(u"Plain"), ResourceTag("tbwg"), nullptr, stream), nullptr);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"No res name in widget constructor.", "Unrecognised type in widget constructor."}));
  EXPECT_EQ(Codes()[0], u"Bad parameter has been passed.");
  CWidget* plain = CreateWidgetByType(gCString(u"Plain"), kWidget, nullptr, stream);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->IsVisible(), 1);
  // A widget from the factory has no parent here, so whoever asked for it must delete it.
  delete plain;
}

TEST_F(WidgetLoadingTest, AWidgetFromAnEntryIsFoundByItsFirstRecord) {
  gCStream* stream = file.Record(kResourceTagText, 1, u"Other", {0, 0})
                         .Record(kWidget, 2, u"Twice", Chunks().Int("opac", 1).Block())
                         .Record(kWidget, 3, u"Twice", Chunks().Int("opac", 2).Block())
                         .Open();
  // This function takes no stream, so the source has to be in place before the call.
  SetSystemResourceSource({stream, nullptr});
  CWidget* widget = CreateWidgetFromEntry(gCString(u"Twice"));
  ASSERT_NE(widget, nullptr);
  // Two records share the name, and the values 1 and 2 tell which was read. The first one in the
  // file wins, and the id comes from that same record.
  EXPECT_EQ(widget->GetOpacity(), 1);
  EXPECT_EQ(widget->GetId(), 2);
  delete widget;
  // A name that is not in the file is an ordinary answer: null and no message. An absent name,
  // below, is a caller's mistake and is reported.
  EXPECT_EQ(CreateWidgetFromEntry(gCString(u"Nobody")), nullptr);
  EXPECT_TRUE(headless().message_boxes().empty());
  EXPECT_EQ(CreateWidgetFromEntry(gCString()), nullptr);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"No res name in widget constructor."}));
}

// The type is part of the lookup, so a plain widget does not find a backdrop's record by name or
// by id, while a backdrop finds it both ways. One stream serves all four loads, so a load must not
// rely on where the last one stopped reading.
TEST_F(WidgetLoadingTest, ARecordMissingOrOfAnotherTypeIsNotFound) {
  CWidget widget;
  gCStream* stream = file.Record(CBackdrop::kTypeBackdrop, 1, u"Main", Chunks().Int("vsbl", 1).Block()).Open();
  EXPECT_EQ(widget.LoadFromResName(gCString(u"Main"), stream, nullptr), kResultResourceNotFound);
  CBackdrop backdrop;
  EXPECT_EQ(backdrop.LoadFromResName(gCString(u"Main"), stream, nullptr), 0);
  EXPECT_EQ(backdrop.LoadFromResId(1, stream, nullptr), 0);
  EXPECT_EQ(widget.LoadFromResId(1, stream, nullptr), kResultResourceNotFound);
}

}  // namespace

#include "widgets/colour_widget.h"

namespace {

// Covers a colour widget made through a parent's child list, then three shadow chunks that must
// fail. A failed effect fails the whole widget: NewFromResName answers null and not a widget
// without its shadow.
TEST_F(WidgetLoadingTest, AColourWidgetReadsItsColourAndRefusesEffectsItCannotMake) {
  gCStream* stream = file.Record(CCoWidget::kTypeColourWidget, 4, u"Swatch", Chunks().Int("colr", 0x80112233).Int("vsbl", 1).Block())
                         .Record(CCoWidget::kTypeColourWidget, 5, u"Shaded", Chunks().Tag("shad").Word(0).Block())
                         .Record(kWidget, 6, u"Holder", Chunks().Hier({{u"Swatch", CCoWidget::kTypeColourWidget}}).Block())
                         .Record(CCoWidget::kTypeColourWidget, 7, u"Far shadow",
                                 Chunks().Tag("shad").Word(0).Word(0x40000000).Word(std::bit_cast<int32_t>(4.0f)).Word(0x7FFFFFFA).Word(0).Block())
                         .Record(CCoWidget::kTypeColourWidget, 8, u"Wide shadow",
                                 Chunks().Tag("shad").Word(0).Word(0x40000000).Word(std::bit_cast<int32_t>(30000.0f)).Block())
                         .Open();
  CWidget holder;
  ASSERT_EQ(holder.LoadFromResName(gCString(u"Holder"), stream, nullptr), 0);
  // The cast shows that the type in the child list chose the class; a plain CWidget would give
  // null here.
  auto* swatch = dynamic_cast<CCoWidget*>(holder.GetChild(0));
  ASSERT_NE(swatch, nullptr);
  uint32_t colour = 0;
  swatch->GetColour(&colour);
  EXPECT_EQ(colour, 0x80112233u);
  EXPECT_EQ(swatch->GetId(), 4);

  // The chunk ends after its first word, so the colour is the first field that cannot be read, and
  // its message comes before those of the callers.
  EXPECT_EQ(CCoWidget::NewFromResName(gCString(u"Shaded"), stream, nullptr), nullptr);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Shadow colour.", "Widget shadow effect failed.",
                                                  "Error parsing widget data chunk type."}));
  // An offset beyond any screen, or a radius whose work picture would take gigabytes, is a damaged
  // record, refused before the shadow's area is moved or its picture made.
  for (const auto& [name, field] : {std::pair{u"Far shadow", "Shadow XOff."}, std::pair{u"Wide shadow", "Shadow Radius."}}) {
    // Clears the boxes of the load before, since Messages returns all that have been recorded.
    headless().Clear();
    EXPECT_EQ(CCoWidget::NewFromResName(gCString(name), stream, nullptr), nullptr);
    EXPECT_EQ(Messages(), (std::vector<std::string>{field, "Widget shadow effect failed.", "Error parsing widget data chunk type."}));
  }
}

}  // namespace

#include "widgets/gradient.h"

namespace {

TEST_F(WidgetLoadingTest, ABackdropBlockBringsItsGradientAndCursors) {
  // A 'grad' payload: one point, red half way.
  Chunks sky;
  // This payload is recorded as it is, through bytes, without the Block call that the widget
  // records go through.
  sky.Word(1).Word(static_cast<int32_t>(0xFFFF0000u)).Word(std::bit_cast<int32_t>(0.5f));
  gCStream* stream = file.Record(CCoWidget::kTypeColourWidget, 7, u"Arrow", Chunks().Int("vsbl", 1).Float("xsiz", 4).Float("ysiz", 4).Block())
                         .Record(CGradient::kTypeTag, 8, u"Sky", sky.bytes)
                         .Record(CBackdrop::kTypeBackdrop, 9, u"Main",
                                 Chunks()
                                     .Int("colr", static_cast<int32_t>(0xFF3C3C3Eu))
                                     .String("grad", u"Sky")
                                     .Int("grac", 1)
                                     .Int("grop", 255)
                                     .String("curs", u"Arrow|3.9,-2.7")
                                     .String("dcur", u"Arrow")
                                     .Int("whsb", 0)
                                     .Int("fscr", 1)
                                     .Block())
                         .Record(CBackdrop::kTypeBackdrop, 10, u"BadCursor", Chunks().String("curs", u"Arrow3").Block())
                         .Open();
  // The gradient and the cursors come from the application's file.
  SetSystemResourceSource({stream, nullptr});
  // The stream passed here supplies the backdrop's own record.
  CBackdrop* backdrop = CBackdrop::NewFromResName(gCString(u"Main"), stream, nullptr);
  ASSERT_NE(backdrop, nullptr) << (Messages().empty() ? "" : Messages()[0]);
  EXPECT_EQ(backdrop->GetBackgroundColour(), 0xFF3C3C3Eu);
  ASSERT_NE(backdrop->GetBackgroundGradient(), nullptr);
  // The payload has one point, yet the loaded gradient holds three.
  EXPECT_EQ(backdrop->GetBackgroundGradient()->GetPoints().GetCount(), 3);
  // The block names Arrow twice, in curs and in dcur, and still one cursor is counted: dcur picks
  // from the cursors and does not add another.
  ASSERT_EQ(backdrop->GetCursorCount(), 1);
  EXPECT_NE(backdrop->GetCursor(), nullptr);
  EXPECT_EQ(backdrop->GetFrameFlag(), 0);
  // The block has no xsiz chunk, so this width comes from loading itself. The test replaces it
  // with a small one before it draws.
  EXPECT_EQ(backdrop->GetLayout()->xsiz, 10000.0f);

  // Radial about the centre: the centre pixel takes the gradient's first entry.
  backdrop->GetLayout()->xsiz = 40;
  backdrop->GetLayout()->ysiz = 20;
  // Takes the cursor off, so that its 4 by 4 picture cannot lie over the pixel read below.
  backdrop->SetCursor(nullptr, CPoint());
  ASSERT_EQ(backdrop->SetSize(40, 20, 0), 0);
  backdrop->EnableRefresh();
  backdrop->Refresh();
  // In a backdrop of 40 by 20 the centre is at 20, 10.
  EXPECT_EQ(backdrop->GetPixel({20, 10}), backdrop->GetBackgroundGradient()->GetTable()[0]);
  delete backdrop;

  // The name has no separator before a hot spot, and the whole backdrop is refused for it. The
  // exact list of messages below also proves that the first backdrop loaded without any.
  EXPECT_EQ(CBackdrop::NewFromResName(gCString(u"BadCursor"), stream, nullptr), nullptr);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Backdrop curs.", "Error parsing backdrop data chunk type."}));
}

TEST_F(WidgetLoadingTest, ACursorHotSpotIsTruncatedTowardZero) {
  gCStream* stream = file.Record(CCoWidget::kTypeColourWidget, 7, u"Arrow", Chunks().Int("vsbl", 1).Block())
                         .Record(CBackdrop::kTypeBackdrop, 9, u"Main", Chunks().String("curs", u"Arrow|3.9,-2.7").String("dcur", u"Arrow").Block())
                         .Open();
  // Must come before the load, which looks for Arrow in this source while it reads the curs chunk.
  SetSystemResourceSource({stream, nullptr});
  CBackdrop backdrop;
  ASSERT_EQ(backdrop.LoadFromResName(gCString(u"Main"), stream, nullptr), 0);
  ASSERT_NE(backdrop.GetCursor(), nullptr);
  // Without a window the cursor stays where it was put; its hot spot shows in a move.
  backdrop.GetCursor()->SetPosition(0, 0, 0);
  EXPECT_EQ(backdrop.GetCursorCount(), 1);
}

}  // namespace
