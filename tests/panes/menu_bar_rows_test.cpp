// Every row the shipped menu bar offers does something: the rows are read from the menus the
// titles open over the shipped lists (the root and every sub-menu the pop-up manager builds), each
// is run as the bar runs a chosen row, and what it left behind is looked for everywhere a command
// can act: a command to the core or the backdrop, a pane's call, a message box, a file dialog, an
// opened link, the backdrop's switches, the window's full screen, the application's quitting.

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_panes.h"
#include "foundation/command_messages.h"
#include "host/headless/headless_backend.h"
#include "host/headless/headless_file_dialogs.h"
#include "host/headless/headless_launch.h"
#include "host/keys.h"
#include "menu_bar_fixture.h"
#include "paint/layers/layer_messages.h"
#include "panes/popup_menu.h"
#include "platform/app_base.h"
#include "platform/window_base.h"
#include "widgets/text_widget.h"

namespace lmtest {
namespace {

// The colour picker's wheel modes as the bar reaches them, each change logged.
class RecordingWheelPane : public RecordingPane, public CColourWheelModes {
 public:
  RecordingWheelPane() : RecordingPane("colour-picker", &PaneLog()) {}
  int32_t GetMode() const override { return mode_; }
  void SetMode(int32_t mode) override {
    mode_ = mode;
    PaneLog().push_back("mode " + std::to_string(mode));
  }

 private:
  int32_t mode_ = 1;
};
CBackdropPane* NewRecordingWheelPane(const CPaneRow&) { return new RecordingWheelPane(); }

struct BarRow {
  int32_t list;
  int32_t value;
  std::u16string label;
};

// Everything a command can leave behind, counted.
struct Traces {
  size_t commands = 0;  // set messages to the core or the backdrop, probe calls
  size_t panes = 0;
  size_t boxes = 0;
  size_t dialogs = 0;
  size_t launches = 0;
  int32_t sounds = 0;
  int32_t fades = 0;
  int32_t full_screen = 0;
  int32_t quitting = 0;
};

class MenuBarRowsTest : public MenuBarTest {
 protected:
  void SetUp() override {
    MenuBarTest::SetUp();
    Install(CStartPane::kColourPicker, NewRecordingWheelPane);
    for (CStartPane pane : {CStartPane::kNewCanvas, CStartPane::kTracingControls, CStartPane::kPaperControls})
      Install(pane, NewRecordingPane);
    for (CLaterPane pane : {CLaterPane::kAbout, CLaterPane::kUpdate, CLaterPane::kDownload, CLaterPane::kViewTransform})
      InstallLater(pane, NewRecordingLaterPane);
  }

  // A stack of three on the top layer, so that every layer and mode row has a layer to act on,
  // and one recent file that is gone by now.
  void ScriptDocument() {
    core().handlers[MsgCurrentLayer] = [](uint32_t, gCCmdTarget*, int64_t data, int32_t) {
      MessageDataToPointer<CLayerIndexRecord>(data)->index = 2;
      return kResultSuccess;
    };
    core().handlers[MsgGetLayerCount] = [](uint32_t, gCCmdTarget*, int64_t data, int32_t) {
      MessageDataToPointer<CLayerIndexRecord>(data)->index = 3;
      return kResultSuccess;
    };
    gCString gone(u"/nowhere/Harbour.ptg");
    core().HandleMessage(MsgAddRecentFile, nullptr, PointerToMessageData(&gone), 1);
  }

  // The item rows of every menu each title opens, sub-menus included, as the menus hold them.
  std::vector<BarRow> ShippedRows() {
    std::vector<BarRow> rows;
    std::set<std::pair<int32_t, int32_t>> seen;
    for (int32_t title = 0; title < 4; ++title) {
      Click(TitleCentre(title));
      Run();
      const CArrayT<CLM2PopupMenu*>& menus = popups()->GetMenus();
      EXPECT_GT(menus.GetCount(), 0) << title;
      for (int32_t m = 0; m < menus.GetCount(); ++m) {
        const CLM2PopupMenu* menu = menus[m];
        for (int32_t r = 0; r < menu->GetRows().GetCount(); ++r) {
          const CLM2Button* row = menu->GetRows()[r];
          if (!menu->SubmenuOf(row).IsEmpty()) continue;
          CWidget* widget = row->GetWidget();
          const int32_t value = widget->GetUserData(0);
          gCString label;
          if (auto* text = dynamic_cast<CTxWidget*>(widget->FindChildById(CLM2PopupMenu::kLabelId)))
            text->GetTextString(label);
          if (seen.insert({menu->GetListId(), value}).second) rows.push_back({menu->GetListId(), value, Text(label)});
        }
      }
      Key(host::kVkEscape);
      Run();
    }
    return rows;
  }

  Traces Now() const {
    Traces now;
    for (const HarnessEvent& event : log_) now.commands += event.set != 0 || event.id == 0 ? 1 : 0;
    for (const RecordedMessage& message : core_->messages) now.commands += message.set != 0 ? 1 : 0;
    now.panes = PaneLog().size();
    now.boxes = host::GetHeadless().message_boxes().size();
    now.dialogs = host::GetHeadlessFileDialogs().requests().size();
    now.launches = host::GetHeadlessLauncher().launches().size();
    // Quitting closes the window and its backdrop.
    now.sounds = backdrop() ? backdrop()->GetSoundsOn() : -1;
    now.fades = backdrop() ? backdrop()->GetPaneFadesOn() : -1;
    CWindowBase* window = CAppBase::GetApp()->GetMainWindow();
    now.full_screen = window ? window->GetFullScreenState() : 0;
    now.quitting = CAppBase::GetApp()->IsQuitting();
    return now;
  }

  // What changed between two counts, in words; empty when nothing did.
  static std::string Changed(const Traces& a, const Traces& b) {
    std::ostringstream out;
    auto note = [&out](const char* what, bool changed) {
      if (changed) out << what << ' ';
    };
    note("command", a.commands != b.commands);
    note("pane", a.panes != b.panes);
    note("box", a.boxes != b.boxes);
    note("dialog", a.dialogs != b.dialogs);
    note("launch", a.launches != b.launches);
    note("sounds", a.sounds != b.sounds);
    note("fades", a.fades != b.fades);
    note("full-screen", a.full_screen != b.full_screen);
    note("quit", a.quitting != b.quitting);
    return out.str();
  }
};

TEST_F(MenuBarRowsTest, EveryShippedRowRunsSomething) {
  StartBar();
  ScriptDocument();
  std::vector<BarRow> rows = ShippedRows();
  // Every title's list and the sub-menus they name: File, Edit, Painting, Help and beyond.
  std::set<int32_t> lists;
  for (const BarRow& row : rows) lists.insert(row.list);
  for (int32_t list : {8040, 8041, 8042, 8045, 8043, 8091, 9034, 9035, 9037, 9038, 9039, 50296, 50510, 51790, 54200})
    EXPECT_TRUE(lists.count(list)) << "no rows of list " << list;
  // The look-out sees nothing of a pair no menu holds, nor of an unknown tool.
  for (const auto& [list, value] : {std::pair<int32_t, int32_t>{CLM2MenuBar::kHelpList, Row(100)}, {8043, 4899}}) {
    const Traces before = Now();
    bar_->RunCommand(list, value);
    EXPECT_EQ(Changed(before, Now()), "") << list << " " << value;
  }
  // The quitting row last: after it the application is on its way out.
  std::stable_partition(rows.begin(), rows.end(),
                        [](const BarRow& row) { return !(row.list == CLM2MenuBar::kFileList && row.value == Row(0x63)); });
  for (const BarRow& row : rows) {
    const Traces before = Now();
    bar_->RunCommand(row.list, row.value);
    const std::string changed = Changed(before, Now());
    EXPECT_FALSE(changed.empty()) << "list " << row.list << " row " << static_cast<uint32_t>(row.value) << " \""
                                  << std::string(row.label.begin(), row.label.end()) << "\" did nothing";
  }
}

}  // namespace
}  // namespace lmtest
