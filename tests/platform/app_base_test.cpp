/*
 * Checks the application object from construction and Init through string and resource lookups,
 * ticks, message routing and main window creation, with fake windows in place of real ones. The
 * application's hooks and the window heartbeats append letters to one shared log, so a string such
 * as "habc" proves both which steps ran and in what order. Windows used by a test go into the
 * fixture's list, which deletes them at the end; one made by the application itself has to be
 * added by hand. Tests outside the fixture build their own application object, so that its
 * lifetime can be controlled. The Init tests rely on the ids and texts in the real resource files.
 */
#include "platform/app_base.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/files/file_ref.h"
#include "foundation/temp_folder.h"
#include "foundation/files/program_folders.h"
#include "foundation/resources/resource_file.h"
#include "platform/fake_window.h"
#include "host/messages.h"
#include "host/window_system.h"

namespace {

using lmtest::FakeContent;
using lmtest::FakeWindow;

// An application whose main windows are fake ones, and whose own notification handler and tick
// hook write into a log.
class TestApp : public CAppBase {
 public:
  // A null answer drives the out-of-memory path of main window creation. The pointer kept in
  // `made` carries no ownership, and it dangles once a failed native creation has deleted the
  // window.
  CWindowBase* NewMainWindow() override {
    if (!make_windows) return nullptr;
    made = new FakeWindow;
    // The answers are copied when the window is made, so a test has to set them before it asks for
    // the main window.
    made->fail_create = fail_create;
    made->show_answer = show_answer;
    return made;
  }
  // Runs ahead of the heartbeats in an active tick; a nonzero answer ends the tick before any
  // window beats.
  gResult OnTickHook() override {
    log += 'h';
    return hook_answer;
  }
  // First stop of an application message; a nonzero answer keeps it from the listeners and the
  // widgets.
  gResult HandleNotification(uint32_t, gCCmdTarget*, int64_t) override {
    log += 'n';
    return notification_answer;
  }

  bool make_windows = true;
  bool fail_create = false;
  gResult show_answer = kResultSuccess;
  gResult hook_answer = kResultSuccess;
  gResult notification_answer = kResultSuccess;
  FakeWindow* made = nullptr;
  std::string log;
};

class AppBaseTest : public lmtest::WindowTestWith<TestApp> {
 protected:
  // The windows go while the application and the log still exist, since their heartbeat callbacks
  // point into this fixture.
  void TearDown() override {
    for (CWindowBase* window : windows) delete window;
    WindowTestWith::TearDown();
  }

  // A window with a backdrop that writes `name` into the log on each heartbeat.
  FakeWindow* AddWindow(char name, FakeContent** backdrop = nullptr) {
    FakeContent* made = nullptr;
    FakeWindow* window = NewWindowWithBackdrop(40, 30, &made);
    // The name is captured by value because the callback outlives this call. Replacing
    // `on_heartbeat` later also drops the logging.
    made->on_heartbeat = [this, name] { app.log += name; };
    windows.push_back(window);
    if (backdrop) *backdrop = made;
    return window;
  }
  // A kWmPaint waits in the queue.
  void QueuePaint(FakeWindow* window) { host::GetWindowSystem().Invalidate(window->native, {0, 0, 5, 5}); }

  // Copies the characters out, as the gCString that holds them ends with this call.
  std::string Text(uint32_t id, int32_t variant = 0) {
    gCString text;
    app.GetString(text, id, variant);
    return std::string(text.GetAscii());
  }

  // Owned here. A test that deletes a window early must also take it off the list, or TearDown
  // deletes it twice.
  std::vector<CWindowBase*> windows;
};

// --- Construction and Init over the Resources folder beside the test program.

TEST_F(AppBaseTest, StartsWithTheProgramFolderAndTheDefaultNames) {
  EXPECT_EQ(app.GetAppCode(), CAppBase::kUnknownAppCode);
  gCString folder;
  ASSERT_EQ(GetAppFolder(folder), 0);
  EXPECT_EQ(app.GetWorkingDir(), folder);
  EXPECT_EQ(app.GetSupportDir(), folder);
  EXPECT_EQ(app.GetResourceFolderName(), gCString(u"Resources"));
  EXPECT_EQ(app.GetSystemResourceName(), gCString(u"system.vrf"));
  EXPECT_EQ(app.GetStringTableName(), gCString(u"system.vsf"));
  EXPECT_TRUE(app.GetFontResourceName().IsEmpty());
  EXPECT_EQ(app.IsActive(), 0);
  EXPECT_EQ(app.IsQuitting(), 0);
}

TEST_F(AppBaseTest, InitIndexesTheResourceFileAndLoadsTheStrings) {
  ASSERT_EQ(app.Init(), 0);
  gCFile& file = app.GetSystemResourceFile();
  ASSERT_TRUE(file.IsOpen());
  // One pass over the whole file: it stands at its end, and the format version was read.
  EXPECT_EQ(file.GetPosition(), file.GetLength());
  EXPECT_EQ(app.GetSystemResourceIndex().GetVersion(), 3);
  // The shared source points straight at the application's own file and index, so it is valid only
  // while the application lives.
  EXPECT_EQ(GetSystemResourceSource().stream, &file);
  EXPECT_EQ(GetSystemResourceSource().index, &app.GetSystemResourceIndex());

  EXPECT_EQ(Text(110022), "Resource not found");
  EXPECT_EQ(Text(3000000006), "Untitled");
  // This record has a single text, so variant 1 is out of range and gives the same error text as
  // an id that does not exist.
  EXPECT_EQ(Text(3000000006, 1), "%%String Table Error");
  EXPECT_EQ(Text(4242), "%%String Table Error");
}

TEST_F(AppBaseTest, TheFontFileIsASecondHandleWithItsOwnIndex) {
  ASSERT_EQ(app.Init(), 0);
  // The name was empty after construction; Init fills it with the system resource name. A name set
  // beforehand is kept, even if no such file exists.
  EXPECT_EQ(app.GetFontResourceName(), gCString(u"system.vrf"));
  ASSERT_TRUE(app.GetFontResourceFile().IsOpen());
  EXPECT_NE(&app.GetFontResourceFile(), &app.GetSystemResourceFile());
  EXPECT_EQ(app.GetFontResourceIndex().GetVersion(), 3);
  EXPECT_EQ(app.GetFontResourceIndex().GetCount(), app.GetSystemResourceIndex().GetCount());
  EXPECT_EQ(GetFontResourceSource().stream, &app.GetFontResourceFile());
  EXPECT_EQ(GetFontResourceSource().index, &app.GetFontResourceIndex());
}

TEST(AppBaseLanguageTest, TheStringTableFollowsTheLanguage) {
  struct Case {
    const char16_t* table;
    const char* untitled;
  } const kCases[] = {
      {u"system.vsf", "Untitled"},
      {u"system_FR.vsf", "Sans titre"},
      {u"system_DE.vsf", "Unbenannt"},
  };
  for (const Case& c : kCases) {
    // A fresh application for each language: it ends with the loop pass, before the next one
    // publishes itself.
    CAppBase app;
    app.SetStringTableName(c.table);
    ASSERT_EQ(app.Init(), 0);
    gCString text;
    EXPECT_STREQ(app.GetString(text, 3000000006, 0).GetAscii(), c.untitled);
  }
}

TEST_F(AppBaseTest, WithoutTheResourceFileTheStartFailsAndNothingLoads) {
  app.SetSystemResourceName(u"missing.vrf");
  EXPECT_EQ(app.Init(), kResultResourceNotFound);
  EXPECT_FALSE(app.GetSystemResourceFile().IsOpen());
  EXPECT_FALSE(app.GetFontResourceFile().IsOpen());
  // The string table is there, but a program without its resources reads none of it.
  EXPECT_EQ(app.GetStringTable().GetCount(), 0);
  EXPECT_EQ(GetSystemResourceSource().stream, nullptr);
}

TEST_F(AppBaseTest, AMissingStringTableOrFontFileIsNoError) {
  app.SetStringTableName(u"system_XX.vsf");
  app.SetFontResourceName(u"fonts.vrf");
  ASSERT_EQ(app.Init(), 0);
  EXPECT_TRUE(app.GetSystemResourceFile().IsOpen());
  EXPECT_EQ(app.GetStringTable().GetCount(), 0);
  EXPECT_EQ(Text(110022), "%%String Table Error");
  // There is no fallback to the system file once a font name was set, so the font source stays
  // empty while Init still succeeds.
  EXPECT_FALSE(app.GetFontResourceFile().IsOpen());
  EXPECT_EQ(GetFontResourceSource().stream, nullptr);
}

// The inner scope ends the application, and its destructor must clear the global sources that
// pointed into it.
TEST(AppBaseLifetimeTest, TheResourceSourcesGoWithTheApplication) {
  {
    CAppBase app;
    ASSERT_EQ(app.Init(), 0);
    ASSERT_NE(GetSystemResourceSource().stream, nullptr);
  }
  EXPECT_EQ(GetSystemResourceSource().stream, nullptr);
  EXPECT_EQ(GetFontResourceSource().stream, nullptr);
  EXPECT_EQ(CAppBase::GetApp(), nullptr);
}

TEST_F(AppBaseTest, GetStringPicksTheVariant) {
  // One record: id, a reserved word, the key line and the text line (UTF-16, CR LF).
  TempFolder folder;
  // The record starts with these 8 bytes, and the text follows directly.
  const uint32_t header[2] = {77, 0};
  const char16_t lines[] = u"key\r\none|two|three\r\n";
  // The 2 bytes taken off are the terminating null of the literal: 20 characters are written as 40
  // bytes, which makes a 48-byte file with the header.
  folder.WriteFile("table.vsf", std::string(reinterpret_cast<const char*>(header), sizeof(header)) +
                                    std::string(reinterpret_cast<const char*>(lines), sizeof(lines) - 2));
  gCFile table;
  const gCFRef path(folder.Path("table.vsf"));
  ASSERT_EQ(table.Open(&path, gCFile::kAccessRead), 0);
  ASSERT_EQ(app.GetStringTable().Load(&table, 1), 0);

  // The text line is split at the bars and counted from 0, so "one|two|three" has variants 0 to 2
  // and 3 is a miss.
  EXPECT_EQ(Text(77, 0), "one");
  EXPECT_EQ(Text(77, 1), "two");
  EXPECT_EQ(Text(77, 2), "three");
  EXPECT_EQ(Text(77, 3), "%%String Table Error");
  gCString text(u"old");
  // The answer is the caller's own string, which allows chained calls. A miss overwrites its old
  // content rather than leaving it.
  EXPECT_EQ(&app.GetString(text, 78, 0), &text);
  EXPECT_EQ(text, gCString(u"%%String Table Error"));
}

// --- Resource pools.

TEST_F(AppBaseTest, TheAllPoolLookupsNeverFindFonts) {
  // The new object belongs to the test until a pool accepts it.
  auto make = [](const char16_t* name, int32_t id) {
    auto* object = new gCResourceObject;
    object->SetName(name);
    object->SetId(id);
    return object;
  };
  ASSERT_EQ(app.AddResource(CAppBase::kPoolFonts, make(u"Serif", 4050)), 0);
  ASSERT_EQ(app.AddResource(3, make(u"Paper", 7)), 0);
  ASSERT_EQ(app.AddResource(CAppBase::kPoolImages, make(u"Paper", 8)), 0);
  gCResourceObject* stray = make(u"x", 1);
  // Pool 6 is refused and takes no ownership, so the object has to be deleted here.
  EXPECT_EQ(app.AddResource(6, stray), kResultBadParameter);
  delete stray;

  EXPECT_EQ(app.FindResourceByName(CAppBase::kAllPools, u"Serif"), nullptr);
  EXPECT_EQ(app.FindResourceById(CAppBase::kAllPools, 4050), nullptr);
  ASSERT_NE(app.FindResourceByName(CAppBase::kPoolFonts, u"Serif"), nullptr);
  EXPECT_EQ(app.FindResourceById(CAppBase::kPoolFonts, 4050)->GetId(), 4050);
  // Pools are searched in order: 1 before 3.
  EXPECT_EQ(app.FindResourceByName(CAppBase::kAllPools, u"Paper")->GetId(), 8);
  EXPECT_EQ(app.FindResourceById(CAppBase::kAllPools, 7)->GetName(), gCString(u"Paper"));
  // A pool number that does not exist finds nothing; it does not widen the search to the other
  // pools, where id 7 is present.
  EXPECT_EQ(app.FindResourceById(9, 7), nullptr);
  EXPECT_TRUE(app.FindResourceById(3, 7)->IsPooled());
}

// --- The tick.

TEST_F(AppBaseTest, AnInactiveTickOnlyPaints) {
  FakeWindow* main = AddWindow('a');
  FakeWindow* other = AddWindow('b');
  app.SetMainWindow(main);
  QueuePaint(other);
  // An inactive tick reports itself as handled, unlike a quitting or a normal one, which answer 0.
  // TickOnce does not pass that answer on.
  EXPECT_EQ(app.OnTick(), kResultHandled);
  EXPECT_EQ(main->paints, 1);
  EXPECT_EQ(other->paints, 1);
  EXPECT_EQ(app.log, "");
  EXPECT_EQ(app.TickOnce(), 0);

  // Nothing queued, nothing painted.
  EXPECT_EQ(other->paints, 1);
  // One tick came through OnTick and one through TickOnce; inactive ticks count too.
  EXPECT_EQ(app.GetTickCount(), 2u);
}

// Quitting wins over being active: the pending paint is still served, but neither the hook nor a
// heartbeat runs.
TEST_F(AppBaseTest, AQuittingTickAnswersZeroAfterPainting) {
  FakeWindow* main = AddWindow('a');
  app.SetMainWindow(main);
  app.Activate();
  app.Quit();
  QueuePaint(main);
  EXPECT_EQ(app.OnTick(), 0);
  EXPECT_EQ(main->paints, 1);
  EXPECT_EQ(app.log, "");
}

TEST_F(AppBaseTest, AnActiveTickRunsTheHookThenEveryHeartbeatInOrder) {
  FakeContent* backdrop = nullptr;
  FakeWindow* main = AddWindow('a', &backdrop);
  AddWindow('b');
  AddWindow('c');
  app.SetMainWindow(main);
  app.Activate();
  EXPECT_EQ(app.OnTick(), 0);
  // The hook's letter comes first, then the windows in the order they were made.
  EXPECT_EQ(app.log, "habc");
  EXPECT_EQ(backdrop->cursor_updates, 1);

  // Switches off only the cursor update; the tick itself goes on.
  app.DisableCursorTracking();
  app.OnTick();
  EXPECT_EQ(backdrop->cursor_updates, 1);
}

TEST_F(AppBaseTest, TheFirstFailingBeatEndsTheTick) {
  FakeContent* second = nullptr;
  app.SetMainWindow(AddWindow('a'));
  AddWindow('b', &second);
  AddWindow('c');
  app.Activate();
  second->heartbeat_answer = 9;
  // The second window logs its beat and then answers 9, which becomes the answer of the tick; the
  // third is never reached.
  EXPECT_EQ(app.OnTick(), 9);
  EXPECT_EQ(app.log, "hab");

  app.log.clear();
  // The second window would still answer 9, but the hook's 4 comes earlier and is the one
  // returned.
  app.hook_answer = 4;
  EXPECT_EQ(app.OnTick(), 4);
  EXPECT_EQ(app.log, "h");
}

TEST_F(AppBaseTest, WithoutAMainWindowNoWindowBeats) {
  AddWindow('a');
  app.Activate();
  QueuePaint(static_cast<FakeWindow*>(windows[0]));
  EXPECT_EQ(app.OnTick(), 0);
  EXPECT_EQ(app.log, "h");
  // Without a main window even a queued paint is left alone; only the hook runs.
  EXPECT_EQ(static_cast<FakeWindow*>(windows[0])->paints, 0);
}

TEST_F(AppBaseTest, AWindowThatGoesDuringTheTickIsNotVisited) {
  FakeContent* first = nullptr;
  app.SetMainWindow(AddWindow('a', &first));
  AddWindow('b');
  AddWindow('c');
  app.Activate();
  // The first heartbeat closes the last window.
  first->on_heartbeat = [this] {
    // This callback replaces the one from AddWindow, so it has to log the letter itself.
    app.log += 'a';
    // Deletes a window while the tick is walking over them. The walk must notice this: 'b' still
    // beats, and the deleted 'c' is not touched.
    delete windows.back();
    windows.pop_back();
  };
  EXPECT_EQ(app.OnTick(), 0);
  EXPECT_EQ(app.log, "hab");
}

// --- Cursor state.

TEST_F(AppBaseTest, SaveAndRestoreCursorStateNest) {
  // There is one saved state, not a stack: the first save holds until a restore empties it.
  app.HideSystemCursor();
  app.SaveCursorState();
  // Saving also brings the cursor back, whatever state was saved.
  EXPECT_EQ(app.IsSystemCursorShown(), 1);
  app.HideSystemCursor();
  app.SaveCursorState();  // already saved: the hidden state is not taken
  app.RestoreCursorState();
  // What was saved first was "hidden", and no cursor widget: nothing is brought back.
  EXPECT_EQ(app.IsSystemCursorShown(), 0);
  app.ShowSystemCursor();
  app.RestoreCursorState();  // nothing saved any more
  EXPECT_EQ(app.IsSystemCursorShown(), 1);

  app.SaveCursorState();
  app.HideSystemCursor();
  app.RestoreCursorState();
  EXPECT_EQ(app.IsSystemCursorShown(), 1);
  // The host's cursor has to agree with the application's own flag.
  EXPECT_TRUE(system_cursor_visible());
}

// --- Application messages.

TEST_F(AppBaseTest, MessagesGoToTheAppThenTheListenersThenTheWidgets) {
  FakeContent* backdrop = nullptr;
  app.SetMainWindow(AddWindow('a', &backdrop));
  struct Listener : gCCmdTarget {
    gResult HandleNotification(uint32_t, gCCmdTarget*, int64_t) override {
      *log += 'l';
      return answer;
    }
    std::string* log = nullptr;
    gResult answer = 0;
  } listener;
  listener.log = &app.log;
  ASSERT_EQ(app.AddListener(&listener), 0);

  // Each stage answers 0, so the message passes through all of them down to the backdrop.
  EXPECT_EQ(app.SendAppMessage(0xF0000000, nullptr, 0), 0);
  EXPECT_EQ(app.log, "nl");
  EXPECT_EQ(backdrop->notifications, (std::vector<uint32_t>{0xF0000000}));

  app.log.clear();
  listener.answer = 2;
  // The listener's 2 goes back to the sender, and the backdrop's count stays at 1.
  EXPECT_EQ(app.SendAppMessage(0xF0000001, nullptr, 0), 2);
  EXPECT_EQ(app.log, "nl");
  EXPECT_EQ(backdrop->notifications.size(), 1u);

  app.log.clear();
  app.notification_answer = 6;
  EXPECT_EQ(app.SendAppMessage(0xF0000001, nullptr, 0), 6);
  EXPECT_EQ(app.log, "n");

  // The listener still answers 2 and would end the message before the backdrop. It is also a local
  // object, so it must be off the list before the test returns.
  app.RemoveListener(&listener);
  app.notification_answer = 0;
  backdrop->notification_answer = 3;
  EXPECT_EQ(app.SendAppMessage(0xF0000002, nullptr, 0), 3);
}

// --- The main window.

TEST_F(AppBaseTest, TheMainWindowTakesTheBackdropsSizeAndName) {
  auto* backdrop = new FakeContent;
  backdrop->name = gCString(u"Lumivor");
  backdrop->layout_size = CPointF(640.9f, 480.2f);
  // A size of 0 by 0 means the backdrop's layout size, cut to whole pixels: 640.9 by 480.2 gives
  // 640 by 480. The null title likewise takes the backdrop's name.
  ASSERT_EQ(app.CreateMainWindowSized(backdrop, 7, 0, 0, nullptr, 1), 0);
  FakeWindow* window = app.made;
  EXPECT_EQ(GetMainWindow(), window);
  EXPECT_EQ(window->GetBackdrop(), backdrop);
  EXPECT_EQ(window->created_size, CPoint(640, 480));
  EXPECT_EQ(window->created_name, gCString(u"Lumivor"));
  EXPECT_EQ(window->created_icon, 7);
  EXPECT_EQ(window->GetFullScreenState(), 0);
  EXPECT_EQ(backdrop->refresh_enabled, 1);
  EXPECT_TRUE(host::GetWindowSystem().IsVisible(window->native));
  // The window gave the backdrop its client size and image.
  EXPECT_EQ(backdrop->GetWidth(), 640);
  // The application does not keep this window for cleanup here; the fixture deletes it.
  windows.push_back(window);
}

TEST_F(AppBaseTest, OnlyZeroByZeroTakesTheLayoutSize) {
  auto* backdrop = new FakeContent;
  backdrop->layout_size = CPointF(640.0f, 480.0f);
  // One nonzero side is enough to keep the given size, so the width stays 0. The title is read as
  // UTF-8, the two bytes C3 A9 becoming one character, and the last argument 0 asks for full
  // screen.
  ASSERT_EQ(app.CreateMainWindowSized(backdrop, -1, 0, 300, "Titel \xC3\xA9", 0), 0);
  EXPECT_EQ(app.made->created_size, CPoint(0, 300));
  EXPECT_EQ(app.made->created_name, gCString(u"Titel \u00E9"));
  EXPECT_EQ(app.made->GetFullScreenState(), 1);
  windows.push_back(app.made);
}

TEST_F(AppBaseTest, APlacedMainWindowGetsTheSettingsAndValues) {
  auto* backdrop = new FakeContent;
  ASSERT_EQ(app.CreateMainWindow(backdrop, 3, kPlaceCentreX | kPlaceFractionSize, 0.5f, 0.25f, -1.0f, 20.0f,
                                 "Main", 1),
            0);
  EXPECT_EQ(app.made->created_settings, kPlaceCentreX | kPlaceFractionSize);
  // The second pair of values reaches the window unchanged, the negative one included.
  EXPECT_EQ(app.made->placement, CPointF(-1.0f, 20.0f));
  windows.push_back(app.made);
}

TEST_F(AppBaseTest, FailuresToMakeTheMainWindow) {
  // No window object: 5, the backdrop stays the caller's.
  app.make_windows = false;
  auto* backdrop = new FakeContent;
  // The same backdrop is passed again below, which works only because this failure leaves it
  // untouched.
  EXPECT_EQ(app.CreateMainWindowSized(backdrop, -1, 100, 100, "x", 1), kResultOutOfMemory);
  EXPECT_EQ(GetMainWindow(), nullptr);

  // The native window fails: the window went, and the backdrop with it.
  app.make_windows = true;
  app.fail_create = true;
  // The backdrop sets this flag as it is destroyed; reading the backdrop itself afterwards would
  // be invalid.
  bool deleted = false;
  backdrop->deleted = &deleted;
  EXPECT_EQ(app.CreateMainWindowSized(backdrop, -1, 100, 100, "x", 1), kResultGenericFailure);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(GetMainWindow(), nullptr);
  // The failed window has left the global list too. It is not added to the fixture's list, as it
  // is already deleted.
  EXPECT_EQ(GetWindowCount(), 0);
}

TEST_F(AppBaseTest, AFailingAttachOrShowDetachesTheBackdrop) {
  struct Case {
    gResult attach;
    gResult show;
    // Tells how far creation got: a failed attach stops before refresh is enabled, a failed show
    // comes after it.
    int32_t refresh_enabled;
  } const kCases[] = {
      {kResultResourceNotFound, kResultSuccess, 0},
      {kResultSuccess, kResultBadParameter, 1},
  };
  for (const Case& c : kCases) {
    auto* backdrop = new FakeContent;
    backdrop->attach_answer = c.attach;
    app.show_answer = c.show;
    // The attach answer wins when it is nonzero, as the show step is then not reached.
    EXPECT_EQ(app.CreateMainWindowSized(backdrop, -1, 100, 100, "x", 1), c.attach ? c.attach : c.show);
    // The window outlives the failure, but it must have let go of the backdrop, or both the window
    // and the test would delete it.
    EXPECT_EQ(app.made->GetBackdrop(), nullptr);
    EXPECT_EQ(backdrop->refresh_enabled, c.refresh_enabled);
    // Left to the caller, which deletes it.
    delete backdrop;
    windows.push_back(app.made);
  }
}

// The application object publishes itself, to the platform and as the foundation's application
// services, while it lives.
TEST(AppBaseObjectTest, PointerFollowsTheObject) {
  EXPECT_EQ(CAppBase::GetApp(), nullptr);
  EXPECT_EQ(GetApplicationServices(), nullptr);
  {
    CAppBase app;
    EXPECT_EQ(CAppBase::GetApp(), &app);
    // The cast gives the address of the base part, which need not equal the address of the whole
    // object.
    EXPECT_EQ(GetApplicationServices(), static_cast<CApplicationServices*>(&app));
    EXPECT_EQ(app.IsActive(), 0);
    EXPECT_EQ(app.IsSystemCursorShown(), 1);
  }
  EXPECT_EQ(CAppBase::GetApp(), nullptr);
  EXPECT_EQ(GetApplicationServices(), nullptr);
}

}  // namespace
