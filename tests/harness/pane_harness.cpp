/*
 * Runs the application without a screen so that tests can drive its panes and look at what
 * happened. Start brings the application up with only the pane factories a test named, over a
 * headless window system and a manual clock, and puts recorders around the backdrop and the core.
 * Input calls such as Click or Key only queue timed script segments; Run and Advance then play
 * them tick by tick. The recorders and probe panes write to one shared log, so the order of events
 * across them can be checked. TearDown takes everything apart again in a fixed order.
 */
#include "pane_harness.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "foundation/files/file.h"
#include "foundation/files/file_ref.h"
#include "foundation/keep_ticking.h"
#include "host/clock.h"
#include "host/headless/headless_window_system.h"
#include "host/keys.h"
#include "host/message_queue.h"
#include "host/messages.h"
#include "imaging/codecs/codecs.h"
#include "imaging/image.h"
#include "panes/button.h"
#include "panes/install_panes.h"
#include "panes/popup_menu.h"
#include "widgets/text_widget.h"
#include "platform/win_window.h"

namespace lmtest {

namespace {

host::HeadlessWindowSystem& Windows() { return host::GetHeadlessWindowSystem(); }

// The application of the harness: the recording core, a tick that moves the manual clock on and
// lets no press loop outlive the script.
class HarnessApp : public CGSBApp {
 public:
  // The application creates the core itself, so the harness passes the address of its own pointer
  // and NewBackbone fills it in.
  explicit HarnessApp(RecordingCore** core) : core_(core) {}

  // Loops that the application runs while a button is held tick through here and not through
  // PaneHarness::TickOnce, so the clock has to move here too, or the script's timed segments would
  // not come due.
  gResult TickOnce() override {
    TestClock().AdvanceMs(PaneHarness::kTickMs);
    // With no script left nothing would bring the button up, and the loop would hang the test. The
    // failure is recorded and the held buttons are released where the mouse is, so the loop can
    // end.
    if (!Windows().HasScript() && IsAnyButtonDown()) {
      ADD_FAILURE() << "a press loop outlived its script: the buttons are released";
      const CPoint at = GetMousePosition();
      for (uint32_t vk : {host::kVkLButton, host::kVkRButton}) {
        if (IsKeyDown(vk)) Windows().QueueButton(MainNativeWindow(), vk, false, {at.x, at.y});
      }
    }
    return CGSBApp::TickOnce();
  }

 protected:
  CGSBBackbone* NewBackbone() override {
    *core_ = new RecordingCore();
    return *core_;
  }

 private:
  RecordingCore** core_;
};

CBackdropPane* NewRecordingPopupManager(const CPaneRow&) { return new RecordingPopupManager(); }

// A missing widget and one that holds no text both give an empty text.
std::u16string TextOf(CWidget* widget) {
  auto* text = dynamic_cast<CTxWidget*>(widget);
  if (!text) return u"";
  gCString out;
  text->GetTextString(out);
  return Text(out);
}

bool Shown(CWidget* widget) { return widget && widget->IsVisible(); }

// Indexed by the language option; Start uses entry 0 for values outside 0 to 2.
const char16_t* const kTables[] = {u"panes.vsf", u"panes_FR.vsf", u"panes_DE.vsf"};

// Eight lower-case digits, so 0x1a becomes "0x0000001a". ProbePane::OnMessage looks up its answers
// under this form, and a test must write its keys the same way.
std::string Hex(uint32_t id) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", id);
  return text;
}

}  // namespace

// ---- The recording backdrop target.

gResult RecordingBackdropTarget::HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) {
  // Logged before it is handled, so the entry stands ahead of whatever the handling itself logs. A
  // handler set by the test replaces the backdrop for that id, and the message goes no further
  // unless the handler passes it on.
  log_->push_back({"backdrop", id, sender, data, set, ""});
  if (auto handler = handlers.find(id); handler != handlers.end()) return handler->second(id, sender, data, set);
  return backdrop_ ? backdrop_->HandleMessage(id, sender, data, set) : kResultSuccess;
}

// ---- The recording pop-up manager.

gResult RecordingPopupManager::OpenMenu(int32_t list_id, int32_t title_id, int32_t placement, const CIdList* disabled,
                                        const CIdList* checked, int32_t x, int32_t y, gCCmdTarget* owner) {
  // The lists are copied because the record outlives the call. A null list and an empty one look
  // the same in it.
  auto copy = [](const CIdList* list) {
    return list && list->items ? std::vector<int32_t>(list->items, list->items + list->count) : std::vector<int32_t>();
  };
  OpenMenuCall call{list_id, title_id, placement, copy(disabled), copy(checked), CPoint(x, y), owner, 0};
  // The real menu is opened as well, and the call is recorded only after that, together with its
  // result.
  call.result = CLM2PopupManager::OpenMenu(list_id, title_id, placement, disabled, checked, x, y, owner);
  calls.push_back(call);
  return call.result;
}

// ---- The probe pane.

ProbePane::ProbePane(std::string pane_name, HarnessLog* log, int32_t resource_id, int32_t tab_child_id,
                     uint32_t kind, int32_t modal)
    : CLM2Pane(resource_id, tab_child_id, kind, modal), name(std::move(pane_name)), log_(log) {}

ProbePane::~ProbePane() {
  for (int32_t i = 0; i < controls_.GetCount(); ++i) delete controls_[i];
  controls_.Free();
}

// The probe takes over the control in either case: on success it is deleted with the probe, on
// failure it is deleted here, so the caller must not use it again after an error. If attaching
// works but the array cannot store the control, the answer is kResultCreateObject.
gResult ProbePane::AttachControl(CLM2Control* control, int32_t widget_id, const void* argument) {
  if (!control) return kResultCreateObject;
  CWidget* widget = widget_ ? widget_->FindChildById(widget_id) : nullptr;
  const gResult result = control->Attach(widget, this, -1, argument);
  if (result != kResultSuccess || controls_.Append(control) != kResultSuccess) {
    delete control;
    return result != kResultSuccess ? result : kResultCreateObject;
  }
  return kResultSuccess;
}

// Calls are recorded with their arguments, but steps and answers are looked up by the bare name,
// so "OnSlideStart 0" and "OnSlideStart 1" share one entry. The step runs before the answer is
// looked up and can therefore still change it. Without an answer the call succeeds.
gResult ProbePane::Call(const std::string& text, const std::string& name_only) {
  const std::string key = name_only.empty() ? text : name_only;
  calls.push_back(text);
  log_->push_back({name, 0, nullptr, 0, 0, text});
  if (auto step = during.find(key); step != during.end()) step->second();
  auto answer = answers.find(key);
  return answer == answers.end() ? kResultSuccess : answer->second;
}

// Matches a whole entry or a name followed by a space: "OnSlideStart" counts the calls with any
// argument, "OnSlideStart 1" only those with 1. The space keeps a name from matching a longer one
// that starts the same.
int ProbePane::Count(const std::string& call) const {
  int count = 0;
  for (const std::string& entry : calls) count += entry == call || entry.rfind(call + " ", 0) == 0 ? 1 : 0;
  return count;
}

gResult ProbePane::OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) {
  log_->push_back({name, id, sender, data, set, ""});
  if (on_message) on_message(id, data);
  auto answer = answers.find(Hex(id));
  return answer == answers.end() ? kResultSuccess : answer->second;
}

gResult ProbePane::CanToggleOpen(int32_t open, int32_t animate) {
  return Call("CanToggleOpen " + std::to_string(open) + " " + std::to_string(animate), "CanToggleOpen");
}

gResult ProbePane::OnSlideStart(int32_t open) { return Call("OnSlideStart " + std::to_string(open), "OnSlideStart"); }

// This one answers with a flag, so any answer other than kResultSuccess means no.
int32_t ProbePane::CanOpen() { return Call("CanOpen") == kResultSuccess ? 1 : 0; }

gResult ProbePane::PrepareShow(int32_t fade, int32_t refresh, int64_t data) {
  return Call("PrepareShow " + std::to_string(fade) + " " + std::to_string(refresh) + " " + std::to_string(data),
              "PrepareShow");
}

gResult ProbePane::PrepareHide(int32_t fade, int32_t refresh, int64_t result) {
  return Call("PrepareHide " + std::to_string(fade) + " " + std::to_string(refresh) + " " + std::to_string(result),
              "PrepareHide");
}

gResult ProbePane::OnResult(int64_t result) { return Call("OnResult " + std::to_string(result), "OnResult"); }

gResult ProbePane::OnBackdropResized(int32_t width, int32_t height, int32_t refresh) {
  return Call("OnBackdropResized " + std::to_string(width) + " " + std::to_string(height) + " " +
                  std::to_string(refresh),
              "OnBackdropResized");
}

// ---- The fixture.

void PaneHarness::SetUp() {
  HeadlessTest::SetUp();
  // Requests are kept outside the fixture, so those of an earlier test would still show in
  // TicksRequested.
  ForgetTickingRequests();
}

// The probes go first, while the application and its backdrop still exist. The backdrop target is
// unregistered before the application is destroyed and before the target itself is freed, so no
// message can reach a deleted target.
void PaneHarness::TearDown() {
  probes_.clear();
  pen_.reset();
  if (app_) {
    app_->Exit();
    if (CWindowBase* window = app_->GetMainWindow()) window->Destroy();
  }
  gCCmdTarget::SetBackdropTarget(nullptr);
  app_.reset();
  target_.reset();
  // A later Start in the same test is a first start again: what the closed window kept goes.
  std::error_code ignored;
  // The error code form does not throw for file system errors, such as a folder that cannot be
  // removed.
  std::filesystem::remove_all(config_.ProgramFolder(), ignored);
  HeadlessTest::TearDown();
}

// Only noted here and applied by Start, so it must be called before it. A null factory stands for
// the program's own one.
void PaneHarness::Install(CStartPane row, CPaneFactory factory) { rows_[row] = factory; }

void PaneHarness::InstallLater(CLaterPane pane, CLaterPaneFactory factory) { later_[pane] = factory; }

// Stops at the first step that fails and returns its result. What was set up until then is left
// for TearDown, which copes with a partly started application.
gResult PaneHarness::Start(const PaneHarnessOptions& options) {
  // The program's factories, of which only the rows the test named stay.
  ClearPaneFactories();
  InstallPaneFactories();
  CPaneFactory program[static_cast<int32_t>(CStartPane::kCount)];
  CLaterPaneFactory program_later[static_cast<int32_t>(CLaterPane::kCount)];
  for (int32_t i = 0; i < static_cast<int32_t>(CStartPane::kCount); ++i)
    program[i] = GetPaneFactory(static_cast<CStartPane>(i));
  for (int32_t i = 0; i < static_cast<int32_t>(CLaterPane::kCount); ++i)
    program_later[i] = GetLaterPaneFactory(static_cast<CLaterPane>(i));
  // The program's factories are now held in the two local arrays. Clearing them again leaves each
  // row empty that the test did not name.
  ClearPaneFactories();
  // The program's pop-up manager records its activations.
  program[static_cast<int32_t>(CStartPane::kPopupManager)] = NewRecordingPopupManager;
  // A test that names the pop-up row with a null factory gets the recording manager, which is what
  // popups() looks for.
  for (const auto& [row, factory] : rows_) SetPaneFactory(row, factory ? factory : program[static_cast<int32_t>(row)]);
  for (const auto& [pane, factory] : later_)
    SetLaterPaneFactory(pane, factory ? factory : program_later[static_cast<int32_t>(pane)]);

  Windows().SetMonitor({{0, 0, options.width, options.height}, {0, 0, options.width, options.height}});
  app_ = std::make_unique<HarnessApp>(&core_);
  app_->SetResourceFolderName(gCString(u"../test_resources"));
  // Each char becomes one UTF-16 unit without decoding, so the file name has to be plain ASCII.
  app_->SetSystemResourceName(gCString(std::u16string(options.resource_file.begin(), options.resource_file.end()).c_str()));
  app_->SetStringTableName(gCString(kTables[options.language < 0 || options.language > 2 ? 0 : options.language]));
  app_->SetSplashResourceName(gCString(u"../Resources/splash.vrf"));
  gResult result = app_->Init();
  if (result != kResultSuccess) return result;
  result = app_->Start(gCString(u""));
  if (result != kResultSuccess) return result;
  CGSBBackdrop* root = backdrop();
  if (!root) return kResultCreateObject;
  root->SetPaneFadesOn(options.fades ? 1 : 0);
  root->SetRolloverEnabled(1);
  core_->echo_sets = true;
  // Set after Init and Start, so what the core receives during those two calls is not in the log.
  // The same goes for the backdrop target below.
  core_->on_message = [this](const RecordedMessage& message) {
    log_.push_back({"core", message.id, message.sender, message.data, message.set, ""});
  };
  // Wraps the real backdrop and takes its place as the target of messages, passing them on after
  // logging.
  target_ = std::make_unique<RecordingBackdropTarget>(root, &log_);
  gCCmdTarget::SetBackdropTarget(target_.get());
  Windows().QueueFocus(MainNativeWindow(), true);
  app_->Activate();
  // The splash closes once its time is up.
  Advance(CGSBApp::kSplashMilliseconds + 60);
  // Script time starts from now, after the ticks spent on the splash.
  script_ms_ = host::GetClock().Milliseconds();
  return kResultSuccess;
}

ProbePane* PaneHarness::AddProbe(const std::string& name, int32_t resource_id, int32_t tab_child_id, uint32_t kind,
                                 const std::function<void(ProbePane&)>& prepare, gResult* result) {
  auto probe = std::make_unique<ProbePane>(name, &log_, resource_id, tab_child_id, kind, 0);
  // Runs before Create, so that answers and steps are in place for the calls that creating the
  // pane makes.
  if (prepare) prepare(*probe);
  const gResult created = probe->Create(nullptr, backdrop());
  if (result) *result = created;
  // The probe is destroyed on return here, and the caller learns the reason only through the
  // result argument.
  if (created != kResultSuccess) return nullptr;
  // The harness owns the probe. The returned pointer stays valid until TearDown, also when more
  // probes are added, because the vector holds pointers and not the panes themselves.
  probes_.push_back(std::move(probe));
  return probes_.back().get();
}

// ---- Input.

void PaneHarness::QueueSegment(const std::function<void()>& queue) {
  const uint32_t now = host::GetClock().Milliseconds();
  if (script_ms_ < now) script_ms_ = now;
  script_ms_ += kTickMs;
  Windows().QueueWaitUntil(script_ms_);
  queue();
  Windows().QueuePause();
}

void PaneHarness::MoveTo(CPoint point) {
  QueueSegment([point] { Windows().QueueMouseMove(MainNativeWindow(), {point.x, point.y}); });
}

// The mouse moves to the point first, so the button goes down where the pointer already is. The
// button stays down until a Release is queued.
void PaneHarness::Press(CPoint point, Button button) {
  const uint32_t vk = button == kRight ? host::kVkRButton : host::kVkLButton;
  QueueSegment([point, vk] {
    Windows().QueueMouseMove(MainNativeWindow(), {point.x, point.y});
    Windows().QueueButton(MainNativeWindow(), vk, true, {point.x, point.y});
  });
}

void PaneHarness::Release(CPoint point, Button button) {
  const uint32_t vk = button == kRight ? host::kVkRButton : host::kVkLButton;
  QueueSegment([point, vk] {
    Windows().QueueMouseMove(MainNativeWindow(), {point.x, point.y});
    Windows().QueueButton(MainNativeWindow(), vk, false, {point.x, point.y});
  });
}

// The pen is made on the first tap and kept until TearDown, and pen input is set up only once it
// exists. Contact and lifting are separate segments, so the pen touches for one tick.
void PaneHarness::Tap(CPoint point) {
  if (!pen_) {
    pen_ = std::make_unique<host::ScriptedPen>(MainNativeWindow());
    // As the application's run does after its start, now over the tablet.
    app_->InitPenInput();
  }
  host::ScriptedPenState touch;
  touch.x = point.x;
  touch.y = point.y;
  touch.pressure = 0.5;
  touch.contact = true;
  QueueSegment([this, touch] { pen_->Queue(touch); });
  QueueSegment([this] { pen_->Lift(); });
}

void PaneHarness::Click(CPoint point, Button button) {
  Press(point, button);
  Release(point, button);
}

// Down and up share a segment and come in the same tick, while Click leaves a tick between them.
void PaneHarness::QuickClick(CPoint point, Button button) {
  const uint32_t vk = button == kRight ? host::kVkRButton : host::kVkLButton;
  QueueSegment([point, vk] {
    Windows().QueueMouseMove(MainNativeWindow(), {point.x, point.y});
    Windows().QueueButton(MainNativeWindow(), vk, true, {point.x, point.y});
    Windows().QueueButton(MainNativeWindow(), vk, false, {point.x, point.y});
  });
}

// Multiplying before dividing makes the last move land exactly on the end point: 0 to 10 in 3
// steps goes 3, 6, 10. With 0 steps there is no move in between and nothing is divided.
void PaneHarness::Drag(CPoint from, CPoint to, int32_t steps, Button button) {
  Press(from, button);
  for (int32_t i = 1; i <= steps; ++i) {
    MoveTo(CPoint(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps));
  }
  Release(to, button);
}

// The modifiers go down before the key and come up after it, so they are held for both of its
// events. Their bits can be combined.
void PaneHarness::Key(uint32_t vk, uint32_t modifiers) {
  QueueSegment([vk, modifiers] {
    const struct {
      uint32_t bit;
      uint32_t vk;
    } kModifiers[] = {{kShift, host::kVkShift}, {kControl, host::kVkControl}, {kAlt, host::kVkMenu}};
    for (const auto& modifier : kModifiers)
      if (modifiers & modifier.bit) Windows().QueueKey(MainNativeWindow(), modifier.vk, true);
    Windows().QueueKey(MainNativeWindow(), vk, true);
    Windows().QueueKey(MainNativeWindow(), vk, false);
    for (const auto& modifier : kModifiers)
      if (modifiers & modifier.bit) Windows().QueueKey(MainNativeWindow(), modifier.vk, false);
  });
}

void PaneHarness::Type(const std::u16string& text) {
  QueueSegment([text] { Windows().QueueText(MainNativeWindow(), text); });
}

void PaneHarness::TickOnce() {
  TestClock().AdvanceMs(kTickMs);
  // The script's due events must be in the queue before it is emptied, and the application ticks
  // last, so it sees their effects in the same tick.
  Windows().Pump();
  host::Message message;
  while (host::GetMessageQueue().Peek(message, nullptr, 0, 0, true)) {
    // Already taken off the queue by Peek and dropped here, so a quit request does not end the
    // test's ticking.
    if (message.id == host::kWmQuit) continue;
    host::MessageQueue::Dispatch(message);
  }
  // The qualified name bypasses the override in HarnessApp, which would move the clock on a second
  // time.
  if (app_) app_->CAppBase::TickOnce();
}

void PaneHarness::Run() {
  while (Windows().HasScript()) TickOnce();
  // One more tick lets the application act on what the last segment caused.
  TickOnce();
}

// Rounds up to whole ticks, so two and a half ticks' worth of time runs three. Script segments
// that come due are played as well.
void PaneHarness::Advance(uint32_t ms) {
  for (uint32_t elapsed = 0; elapsed < ms; elapsed += kTickMs) TickOnce();
}

// ---- Inspection.

CWidget* PaneHarness::Widget(int32_t id) const {
  CGSBBackdrop* root = backdrop();
  return root ? root->FindChildById(id) : nullptr;
}

// A frame is relative to the widget's parent, so the parent converts it; a widget without one is
// at the root already. A null widget gives a default rectangle, so Frame and Centre do not tell a
// test that an id is missing.
CRect PaneHarness::FrameInBackdrop(CWidget* widget) {
  if (!widget) return CRect();
  CRect frame = widget->GetFrame();
  if (CWidget* parent = widget->GetParent()) parent->LocalToRootRect(frame);
  return frame;
}

CRect PaneHarness::Frame(int32_t id) const { return FrameInBackdrop(Widget(id)); }

CPoint PaneHarness::Centre(int32_t id) const {
  const CRect frame = Frame(id);
  return CPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
}

// Returns copies of what the core itself kept, which stay as they are when more messages arrive.
std::vector<RecordedMessage> PaneHarness::CoreMessages(uint32_t id) const {
  std::vector<RecordedMessage> found;
  if (!core_) return found;
  for (const RecordedMessage& message : core_->messages)
    if (message.id == id) found.push_back(message);
  return found;
}

// Counts the entries of all recorders, so a message seen by the backdrop and by the core counts
// twice. Calls noted by ProbePane::Call carry id 0.
int PaneHarness::CountInLog(uint32_t id) const {
  int count = 0;
  for (const HarnessEvent& event : log_) count += event.id == id ? 1 : 0;
  return count;
}

std::vector<std::u16string> PaneHarness::MessageBoxTexts() const {
  std::vector<std::u16string> texts;
  for (const host::RecordedMessageBox& box : host::GetHeadless().message_boxes()) texts.push_back(box.text);
  return texts;
}

bool PaneHarness::TicksRequested() const { return IsTickingRequested(host::GetClock().Milliseconds()); }

bool PaneHarness::Capture(const std::string& name) const {
  const char* folder = std::getenv("LM_PANE_CAPTURES");
  // Without a folder in the environment nothing is written and the answer is true, so tests can
  // expect success whether captures are wanted or not.
  if (!folder || !*folder) return true;
  const host::HeadlessWindow* record = Windows().Record(MainNativeWindow());
  if (!record) return false;
  CImage image(record->screen.width, record->screen.height);
  if (!image.HasPixels()) return false;
  uint8_t* pixels = nullptr;
  if (image.LockAll(&pixels) != kResultSuccess) return false;
  for (int32_t y = 0; y < record->screen.height; ++y) {
    // Rows are found by the image's byte stride, which may be larger than the width in pixels. The
    // top byte of each pixel is set to 0xFF to make the picture opaque.
    auto* row = reinterpret_cast<uint32_t*>(pixels + static_cast<int64_t>(y) * image.GetByteStride());
    for (int32_t x = 0; x < record->screen.width; ++x)
      row[x] = record->screen.pixels[static_cast<size_t>(y) * record->screen.width + x] | 0xFF000000u;
  }
  image.UnlockAll();
  const std::string path = std::string(folder) + "/" + name + ".png";
  gCFRef ref(gCString(std::u16string(path.begin(), path.end()).c_str()));
  gCFile file;
  if (file.OpenOrCreate(&ref, gCFile::kAccessWrite) != kResultSuccess) return false;
  const gResult written = WritePngAtLevel(&file, &image, 6);
  file.Close();
  return written == kResultSuccess;
}

// Null before Start, and also when the test did not install the pop-up row or gave it a factory of
// its own.
RecordingPopupManager* PaneHarness::popups() const {
  CGSBBackdrop* root = backdrop();
  return root ? dynamic_cast<RecordingPopupManager*>(root->GetPane(CStartPane::kPopupManager)) : nullptr;
}

// An index without an open menu gives no rows, so a test should check the size before it reads
// one.
std::vector<MenuRowView> PaneHarness::OpenMenuRows(int32_t open_index) const {
  std::vector<MenuRowView> rows;
  RecordingPopupManager* manager = popups();
  if (!manager || open_index < 0 || open_index >= manager->GetOpenMenus().GetCount()) return rows;
  const CLM2PopupMenu* menu = manager->GetOpenMenus()[open_index];
  for (int32_t i = 0; i < menu->GetRows().GetCount(); ++i) {
    CWidget* row = menu->GetRows()[i]->GetWidget();
    CWidget* shortcut = row->FindChildById(CLM2PopupMenu::kShortcutId);
    std::u16string shortcut_text = TextOf(shortcut);
    // A single space stands for no shortcut and is reported as empty.
    if (shortcut_text == u" ") shortcut_text.clear();
    // The last flag is set when either arrow is visible, whichever side it is on.
    rows.push_back({TextOf(row->FindChildById(CLM2PopupMenu::kLabelId)), shortcut_text, row->GetUserData(0),
                    row->IsActive() != 0, Shown(row->FindChildById(CLM2PopupMenu::kCheckId)),
                    Shown(row->FindChildById(CLM2PopupMenu::kArrowId)) ||
                        Shown(row->FindChildById(CLM2PopupMenu::kArrowLeftId))});
  }
  return rows;
}

CRect PaneHarness::RowFrame(int32_t open_index, int32_t row) const {
  RecordingPopupManager* manager = popups();
  if (!manager || open_index < 0 || open_index >= manager->GetOpenMenus().GetCount()) return CRect();
  const CLM2PopupMenu* menu = manager->GetOpenMenus()[open_index];
  if (row < 0 || row >= menu->GetRows().GetCount()) return CRect();
  return FrameInBackdrop(menu->GetRows()[row]->GetWidget());
}

}  // namespace lmtest
