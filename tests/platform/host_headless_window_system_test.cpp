/*
 * Drives the headless window system with scripted input and checks the messages, window state and
 * pixels that come out. The Queue calls on the window system script events, and these become
 * messages or live key state when a test peeks at the queue or polls the state. Tests then either
 * inspect the drained messages or dispatch them to a handler backed by the default handling. The
 * window system and the message queue are reached through global accessors, so the fixture resets
 * the window system around each test to keep windows and held keys from leaking into the next.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "host/headless/headless_window_system.h"
#include "host/keys.h"
#include "host/messages.h"
#include "host/window_system.h"
#include "support/test_host.h"

namespace {

using host::Message;
using host::Point;
using host::Rect;

// What a window handler was sent, with DefaultWindowProc behind it.
struct Handler {
  std::vector<uint32_t> sent;
  // Records the id before passing the message on, because the default handling can send further
  // messages into this same handler; the list then stays in the order of arrival.
  static int64_t Proc(void* user, const Message& m) {
    static_cast<Handler*>(user)->sent.push_back(m.id);
    return host::GetWindowSystem().DefaultWindowProc(m);
  }
};

class HeadlessWindowsTest : public lmtest::HeadlessTest {
 protected:
  // The base fixture is set up first and torn down last, so both resets run while it is in place.
  void SetUp() override {
    HeadlessTest::SetUp();
    ws().Reset();
  }
  void TearDown() override {
    ws().Reset();
    HeadlessTest::TearDown();
  }
  host::HeadlessWindowSystem& ws() { return host::GetHeadlessWindowSystem(); }
  host::MessageQueue& queue() { return host::GetMessageQueue(); }

  // Without a handler the window has no proc, which is enough for tests that read drained messages
  // and never dispatch them.
  host::NativeWindow* Open(Rect client = {100, 50, 40, 30}, Handler* handler = nullptr) {
    host::WindowOptions options;
    options.title = u"Test";
    options.client = client;
    options.proc = handler ? &Handler::Proc : nullptr;
    options.user = handler;
    return ws().CreateWindow(options);
  }
  // Every message now queued (after one pump), taken off the queue.
  std::vector<Message> Drain() {
    // Messages are removed but not dispatched, so no handler runs here. The null window and the 0,
    // 0 range let through messages of any window and id.
    std::vector<Message> out;
    Message m;
    while (queue().Peek(m, nullptr, 0, 0, true)) out.push_back(m);
    return out;
  }
  static std::vector<uint32_t> Ids(const std::vector<Message>& messages) {
    std::vector<uint32_t> ids;
    for (const Message& m : messages) ids.push_back(m.id);
    return ids;
  }
};

TEST_F(HeadlessWindowsTest, DestroySendsDestroyThenNcDestroyAndLeavesAHarmlessHandle) {
  Handler handler;
  host::NativeWindow* window = Open({0, 0, 10, 10}, &handler);
  ASSERT_NE(window, nullptr);
  // One message belongs to the window and one to no window; destroying the window must drop the
  // first and keep the second.
  queue().Post(window, host::kWmChar, 'a', 0);
  queue().Post(nullptr, host::kWmTimer, host::kTickTimerId, 0);
  ws().DestroyWindow(window);
  EXPECT_EQ(handler.sent, (std::vector<uint32_t>{host::kWmDestroy, host::kWmNcDestroy}));
  EXPECT_EQ(Ids(Drain()), (std::vector<uint32_t>{host::kWmTimer})) << "its queued messages are gone";
  EXPECT_FALSE(ws().IsWindow(window));
  // The dead handle can still be passed in: setting the title does nothing, and the getters answer
  // with an empty title and rectangle.
  ws().SetTitle(window, u"ignored");
  EXPECT_EQ(ws().GetTitle(window), u"");
  EXPECT_EQ(ws().GetClientRect(window), Rect{});
  ws().DestroyWindow(window);
  EXPECT_EQ(handler.sent.size(), 2u) << "a second destroy sends nothing";
}

TEST_F(HeadlessWindowsTest, CloseRequestAndAltF4DestroyThroughTheDefaultHandling) {
  Handler first, second;
  host::NativeWindow* a = Open({0, 0, 10, 10}, &first);
  host::NativeWindow* b = Open({0, 0, 10, 10}, &second);
  ws().QueueClose(a);
  // Alt has to go down first, since it is what makes the F4 press a system key message.
  ws().QueueKey(b, host::kVkMenu, true);
  ws().QueueKey(b, host::kVkF4, true);
  Message m;
  while (queue().Peek(m, nullptr, 0, 0, true)) host::MessageQueue::Dispatch(m);
  EXPECT_FALSE(ws().IsWindow(a));
  EXPECT_FALSE(ws().IsWindow(b));
  EXPECT_EQ(first.sent, (std::vector<uint32_t>{host::kWmClose, host::kWmDestroy, host::kWmNcDestroy}));
  // The two system key messages are Alt and F4. The default handling of F4 leads to the close
  // message, and the default handling of that destroys the window, so the handler sees the whole
  // chain.
  EXPECT_EQ(second.sent, (std::vector<uint32_t>{host::kWmSysKeyDown, host::kWmSysKeyDown, host::kWmClose,
                                                host::kWmDestroy, host::kWmNcDestroy}));
}

TEST_F(HeadlessWindowsTest, InvalidationQueuesOnePaintUntilTheRectangleIsTaken) {
  host::NativeWindow* window = Open({0, 0, 40, 30});
  ws().Show(window, true);  // showing invalidates the whole client
  ws().Invalidate(window, {30, 20, 100, 100});
  // Two invalidations leave one paint message. Draining it does not validate anything: the
  // rectangle is still there to be taken below.
  EXPECT_EQ(Ids(Drain()), (std::vector<uint32_t>{host::kWmPaint}));
  Rect invalid;
  ASSERT_TRUE(ws().TakeInvalidRect(window, invalid));
  EXPECT_EQ(invalid, (Rect{0, 0, 40, 30}));

  ws().Invalidate(window, {2, 3, 4, 5});
  ws().Invalidate(window, {10, 1, 2, 2});
  ws().Invalidate(window, {50, 50, 5, 5});  // outside the client: nothing
  Message m;
  // Peeks without removing, so the paint message is still queued when the rectangle is taken.
  ASSERT_TRUE(queue().Peek(m, window, host::kWmPaint, host::kWmPaint, false));
  ASSERT_TRUE(ws().TakeInvalidRect(window, invalid));
  // The bounding box of the two rectangles inside the client: x from 2 to 12 and y from 1 to 8,
  // hence 10 wide and 7 high.
  EXPECT_EQ(invalid, (Rect{2, 1, 10, 7}));
  EXPECT_FALSE(queue().Peek(m, nullptr, host::kWmPaint, host::kWmPaint, false)) << "validating removes the paint";
  EXPECT_FALSE(ws().TakeInvalidRect(window, invalid));
}

TEST_F(HeadlessWindowsTest, PresentCopiesTheRectangleOpaquelyAndClipsIt) {
  host::NativeWindow* window = Open({0, 0, 4, 3});
  // A 6-pixel-stride source of 5x3 with transparent and half-transparent pixels.
  std::vector<uint32_t> source(6 * 3);
  // The alpha byte climbs by 0x11 a pixel, from 0 at the first to 0xFF at index 15, and the low
  // colour byte carries the index, so a pixel fetched from the wrong place shows.
  for (size_t i = 0; i < source.size(); ++i) source[i] = ((static_cast<uint32_t>(i) * 0x11u) << 24) | (0x102030u + static_cast<uint32_t>(i));
  // The rectangle runs past both the 5x3 source and the 4x3 window, leaving columns 2 to 3 of rows
  // 1 to 2 to be copied.
  ws().Present(window, source.data(), 5, 3, 6, {2, 1, 10, 10});
  const host::Image32& screen = ws().Record(window)->screen;
  ASSERT_EQ(screen.width, 4);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      // Source and window share coordinates: pixel (2, 1) comes from index 1 * 6 + 2 = 8 and must
      // read 0xFF102038, its alpha forced to opaque. Outside the rectangle the screen stays opaque
      // black.
      const uint32_t expected = (x >= 2 && y >= 1) ? (0xFF000000u | (0x102030u + y * 6 + x)) : 0xFF000000u;
      EXPECT_EQ(screen.pixels[y * 4 + x], expected) << x << "," << y;
    }
  }
  ws().Present(window, source.data(), 5, 3, 4, {0, 0, 5, 3});  // a stride below the width is refused
  EXPECT_EQ(ws().Record(window)->present_count, 1);
}

TEST_F(HeadlessWindowsTest, KeysGiveWin32MessagesAndTheCharactersTheyType) {
  struct Case {
    std::vector<std::pair<uint32_t, bool>> keys;
    std::vector<std::pair<uint32_t, uint64_t>> expected;  // id, wParam
  };
  // Left and right modifiers are reported under their common code. Ctrl+A types character 1, Alt+X
  // becomes a system key with no character, and Ctrl with Alt gives ordinary key messages, again
  // with no character. F10 is a system key even by itself.
  const Case cases[] = {
      {{{host::kVkReturn, true}, {host::kVkReturn, false}},
       {{host::kWmKeyDown, host::kVkReturn}, {host::kWmChar, 13}, {host::kWmKeyUp, host::kVkReturn}}},
      {{{host::kVkLControl, true}, {'A', true}},
       {{host::kWmKeyDown, host::kVkControl}, {host::kWmKeyDown, 'A'}, {host::kWmChar, 1}}},
      {{{host::kVkLMenu, true}, {'X', true}},
       {{host::kWmSysKeyDown, host::kVkMenu}, {host::kWmSysKeyDown, 'X'}}},
      {{{host::kVkRControl, true}, {host::kVkLMenu, true}, {'X', true}},
       {{host::kWmKeyDown, host::kVkControl}, {host::kWmKeyDown, host::kVkMenu}, {host::kWmKeyDown, 'X'}}},
      {{{host::kVkF10, true}, {host::kVkF10, false}}, {{host::kWmSysKeyDown, host::kVkF10}, {host::kWmSysKeyUp, host::kVkF10}}},
      {{{host::kVkLeft, true}}, {{host::kWmKeyDown, host::kVkLeft}}},
  };
  for (const Case& c : cases) {
    // Some cases leave modifiers held down, which would change the messages of the next case.
    ws().Reset();
    host::NativeWindow* w = Open();
    for (const auto& [vk, down] : c.keys) ws().QueueKey(w, vk, down);
    const std::vector<Message> got = Drain();
    ASSERT_EQ(got.size(), c.expected.size()) << c.keys.front().first;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].id, c.expected[i].first) << i;
      EXPECT_EQ(got[i].wparam, c.expected[i].second) << i;
      EXPECT_EQ(got[i].window, w);
    }
  }
}

TEST_F(HeadlessWindowsTest, KeyFlagsTrackRepeatReleaseAndEitherSideOfAModifier) {
  host::NativeWindow* w = Open();
  ws().QueueKey(w, 'K', true);
  // A second press with no release between counts as a repeat, which the was-down flag marks.
  ws().QueueKey(w, 'K', true);
  ws().QueueKey(w, 'K', false);
  ws().QueueKey(w, host::kVkLShift, true);
  ws().QueueKey(w, host::kVkRShift, true);
  ws().QueueKey(w, host::kVkLShift, false);
  const std::vector<Message> got = Drain();
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[0].lparam, 1);
  EXPECT_EQ(got[1].lparam, 1 | host::kKeyFlagWasDown);
  EXPECT_EQ(got[2].lparam, 1 | host::kKeyFlagWasDown | host::kKeyFlagReleased);
  // The message names the common Shift code although the left key was released, so the handler has
  // to ask for the key state to learn that the right one is still held.
  EXPECT_EQ(got[5].wparam, host::kVkShift);
  EXPECT_TRUE(ws().IsKeyDown(host::kVkShift)) << "the right Shift is still down";
  EXPECT_TRUE(ws().IsKeyDown(host::kVkRShift));
  EXPECT_FALSE(ws().IsKeyDown(host::kVkLShift));
  EXPECT_FALSE(ws().IsKeyDown('K'));
}

// A chord let go before its messages are handled, as on a busy machine: each key's handler reads
// the modifiers its key went down with; a mouse message run inside one, and code outside any
// handler, read the live state.
TEST_F(HeadlessWindowsTest, KeyHandlersReadTheModifiersTheirKeyWentDownWith) {
  struct Reader {
    std::vector<std::pair<uint32_t, bool>> read;  // message id, Control as its handler found it
    static int64_t Proc(void* user, const Message& m) {
      auto* self = static_cast<Reader*>(user);
      host::WindowSystem& windows = host::GetWindowSystem();
      self->read.push_back({m.id, windows.IsKeyDown(host::kVkControl)});
      if (m.id == host::kWmChar) {
        // Send runs this handler again before it returns, so the mouse entry lands between the two
        // character entries. The second reading shows that the key's own modifiers are back after
        // the nested message.
        host::GetMessageQueue().Send(m.window, host::kWmMouseMove, 0, 0);
        self->read.push_back({m.id, windows.IsKeyDown(host::kVkControl)});
      }
      return 0;
    }
  } reader;
  host::WindowOptions options;
  options.title = u"Test";
  options.client = {100, 50, 40, 30};
  options.proc = &Reader::Proc;
  options.user = &reader;
  host::NativeWindow* w = ws().CreateWindow(options);
  ws().QueueKey(w, host::kVkLControl, true);
  ws().QueueKey(w, 'I', true);
  ws().QueueKey(w, 'I', false);
  ws().QueueKey(w, host::kVkLControl, false);
  const std::vector<Message> got = Drain();
  // Draining has already played the whole script, so Control is up in the live state; a handler
  // that reads it as down must be getting the state kept for its message.
  ASSERT_FALSE(ws().IsKeyDown(host::kVkControl));
  for (const Message& m : got) host::MessageQueue::Dispatch(m);
  using Read = std::pair<uint32_t, bool>;
  EXPECT_EQ(reader.read, (std::vector<Read>{{host::kWmKeyDown, true},
                                            {host::kWmKeyDown, true},
                                            {host::kWmChar, true},
                                            {host::kWmMouseMove, false},
                                            {host::kWmChar, true},
                                            {host::kWmKeyUp, true},
                                            {host::kWmKeyUp, false}}));
  EXPECT_EQ(got[2].wparam, 9u) << "Ctrl+I types the control character";
  EXPECT_FALSE(ws().IsKeyDown(host::kVkControl));
}

TEST_F(HeadlessWindowsTest, TextArrivesAsWholeUtf16Units) {
  host::NativeWindow* w = Open();
  ws().QueueText(w, u"a\u00e9\u20ac\U0001F600");
  std::vector<uint64_t> units;
  for (const Message& m : Drain()) {
    EXPECT_EQ(m.id, host::kWmChar);
    units.push_back(m.wparam);
  }
  // Four characters give five messages, because U+1F600 lies beyond 16 bits and is sent as the
  // surrogate pair D83D, DE00.
  EXPECT_EQ(units, (std::vector<uint64_t>{'a', 0xE9, 0x20AC, 0xD83D, 0xDE00}));
}

TEST_F(HeadlessWindowsTest, ButtonStateIsLiveAheadOfTheQueueAndPausesSplitThePumps) {
  host::NativeWindow* w = Open({100, 50, 40, 30});
  ws().QueueKey(w, host::kVkLShift, true);
  ws().QueueButton(w, host::kVkLButton, true, {5, 6});
  // The pause ends the first pump, so the press and the release reach two separate polls.
  ws().QueuePause();
  ws().QueueButton(w, host::kVkLButton, false, {7, 8});
  // A drag loop polls the button without taking messages: the first poll sees it down, the second
  // (the next pump) sees the release although its message is still queued.
  EXPECT_TRUE(ws().IsKeyDown(host::kVkLButton));
  EXPECT_FALSE(ws().IsKeyDown(host::kVkLButton));
  Message m;
  ASSERT_TRUE(queue().Peek(m, w, host::kWmLButtonDown, host::kWmMButtonDblClk, false));
  const std::vector<Message> got = Drain();
  ASSERT_EQ(Ids(got), (std::vector<uint32_t>{host::kWmKeyDown, host::kWmLButtonDown, host::kWmLButtonUp}));
  // The flags describe the moment of the event: the press counts its own button, the release no
  // longer does, and Shift is held through both.
  EXPECT_EQ(got[1].wparam, host::kMkLButton | host::kMkShift);
  EXPECT_EQ(got[1].lparam, host::MakeParam(5, 6));
  EXPECT_EQ(got[2].wparam, host::kMkShift);
  // The release at client (7, 8) in a window whose client starts at (100, 50) puts the pointer at
  // screen (107, 58).
  EXPECT_EQ(ws().GetPointerPosition(), (Point{107, 58}));
  ws().QueueMouseMove(w, {1, 2});
  EXPECT_EQ(ws().GetPointerPosition(), (Point{101, 52})) << "the position query takes pending events first";
}

TEST_F(HeadlessWindowsTest, CaptureSendsPointerEventsToTheCapturingWindowInItsCoordinates) {
  host::NativeWindow* a = Open({100, 100, 50, 50});
  host::NativeWindow* b = Open({300, 100, 50, 50});
  ws().SetCapture(a);
  ws().QueueMouseMove(b, {10, 20});
  ws().QueueButton(b, host::kVkRButton, true, {10, 20});
  const std::vector<Message> got = Drain();
  ASSERT_EQ(got.size(), 2u);
  for (const Message& m : got) {
    EXPECT_EQ(m.window, a);
    // Point (10, 20) in b is (310, 120) on the screen, and taking off a's origin of (100, 100)
    // leaves (210, 20), well outside a's own client.
    EXPECT_EQ(m.lparam, host::MakeParam(210, 20));
  }
  ws().DestroyWindow(a);
  EXPECT_EQ(ws().GetCapture(), nullptr) << "destroying the capturing window releases the capture";
}

TEST_F(HeadlessWindowsTest, WheelGathersSmoothMovementIntoWholeNotches) {
  host::NativeWindow* w = Open({100, 50, 40, 30});
  ws().QueueWheel(w, 1, {4, 5});
  ws().QueueWheel(w, -2, {4, 5});
  // Ten additions of 0.1 come to just under 1 in double arithmetic. Whether the notch falls on the
  // tenth step or on the 0.6 after it, one delta of 120 results and about 0.6 is left over.
  for (int i = 0; i < 10; ++i) ws().QueueWheel(w, 0.1, {4, 5});
  ws().QueueWheel(w, 0.6, {4, 5});
  ws().QueueWheel(w, -0.5, {4, 5});  // turning back drops the gathered 0.6
  ws().QueueWheel(w, -0.5, {4, 5});
  std::vector<int32_t> deltas;
  for (const Message& m : Drain()) {
    EXPECT_EQ(m.id, host::kWmMouseWheel);
    EXPECT_EQ(m.lparam, host::MakeParam(104, 55)) << "screen coordinates";
    deltas.push_back(host::WheelDelta(m.wparam));
  }
  // Two notches in one event arrive as a single -240. The final -120 needs the leftover dropped:
  // 0.6 - 0.5 - 0.5 would not reach a notch.
  EXPECT_EQ(deltas, (std::vector<int32_t>{120, -240, 120, -120}));
}

TEST_F(HeadlessWindowsTest, DroppedFilesAreTakenOnceAndGoWithTheirWindow) {
  Handler handler;
  host::NativeWindow* w = Open({0, 0, 10, 10}, &handler);
  ws().QueueDrop(w, {"/tmp/a.png", "/tmp/b c.psd"});
  ws().QueueDrop(w, {});
  ws().QueueDrop(w, {"/tmp/d.png"});
  const std::vector<Message> got = Drain();
  ASSERT_EQ(Ids(got), (std::vector<uint32_t>{host::kWmDropFiles, host::kWmDropFiles})) << "an empty drop posts nothing";
  std::vector<std::string> paths;
  // The message's wparam is the key to the paths, and taking them uses it up.
  ASSERT_TRUE(ws().TakeDroppedFiles(got[0].wparam, paths));
  EXPECT_EQ(paths, (std::vector<std::string>{"/tmp/a.png", "/tmp/b c.psd"}));
  EXPECT_FALSE(ws().TakeDroppedFiles(got[0].wparam, paths));
  ws().DefaultWindowProc(got[1]);
  EXPECT_FALSE(ws().TakeDroppedFiles(got[1].wparam, paths)) << "the default handling releases a drop";
}

TEST_F(HeadlessWindowsTest, FocusMovesActivationAndReleasesKeys) {
  host::NativeWindow* a = Open();
  host::NativeWindow* b = Open();
  ws().QueueFocus(a, true);
  ws().QueueKey(a, 'Q', true);
  ws().QueueFocus(b, true);
  const std::vector<Message> got = Drain();
  // The four are a activated, the press of Q, a deactivated and b activated. The held key gets no
  // release message, yet its state is cleared.
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].window, a);
  EXPECT_EQ(got[0].id, host::kWmNcActivate);
  EXPECT_EQ(got[0].wparam, 1u);
  EXPECT_EQ(got[2].window, a);
  EXPECT_EQ(got[2].wparam, 0u);
  EXPECT_EQ(got[3].window, b);
  EXPECT_EQ(got[3].wparam, 1u);
  EXPECT_FALSE(ws().IsKeyDown('Q'));
  EXPECT_EQ(ws().focus(), b);
}

TEST_F(HeadlessWindowsTest, MaximiseFullScreenMinimiseAndRestoreReportTheirSizes) {
  // The work area is 40 shorter than the monitor, which tells a maximised size from a full-screen
  // one.
  ws().SetMonitor({{0, 0, 800, 600}, {0, 0, 800, 560}});
  host::NativeWindow* w = Open({10, 20, 300, 200});
  ws().SetMaximized(w, true);
  ws().SetFullScreen(w, true);
  ws().SetFullScreen(w, false);
  ws().Minimize(w);
  ws().Restore(w);
  std::vector<std::vector<int64_t>> sizes;
  for (const Message& m : Drain()) {
    if (m.id != host::kWmSize) continue;
    sizes.push_back({static_cast<int64_t>(m.wparam), host::ParamLow(m.lparam), host::ParamHigh(m.lparam)});
  }
  // Full screen covers the whole monitor and is reported as restored. Five calls give six sizes,
  // because the single Restore goes from minimised back to maximised and then on to the size the
  // window was opened with.
  const std::vector<std::vector<int64_t>> expected = {
      {host::kSizeMaximized, 800, 560}, {host::kSizeRestored, 800, 600}, {host::kSizeMaximized, 800, 560},
      {host::kSizeMinimized, 0, 0},     {host::kSizeMaximized, 800, 560}, {host::kSizeRestored, 300, 200}};
  EXPECT_EQ(sizes, expected);
  EXPECT_EQ(ws().GetClientRect(w), (Rect{10, 20, 300, 200}));
  EXPECT_FALSE(ws().IsMinimized(w));
}

TEST_F(HeadlessWindowsTest, FrameAndPointerLookupFollowTheWindowsState) {
  host::NativeWindow* below = Open({0, 0, 100, 100});
  host::NativeWindow* above = Open({50, 50, 100, 100});
  ws().SetKeepAbove(below, true);
  ws().Show(below, true);
  ws().Show(above, true);
  // This point lies in both windows, the next one in the newer window alone.
  ws().SetPointerPosition({60, 60});
  EXPECT_EQ(ws().WindowUnderPointer(), below) << "kept above wins over newer";
  ws().SetPointerPosition({120, 120});
  EXPECT_EQ(ws().WindowUnderPointer(), above);
  ws().SetPointerPosition({500, 500});
  EXPECT_EQ(ws().WindowUnderPointer(), nullptr);
  // The frame adds 4 on the left, right and bottom and 28 on top: 50 - 4 = 46, 50 - 28 = 22, 100 +
  // 8 = 108 and 100 + 32 = 132.
  EXPECT_EQ(ws().GetFrameRect(above), (Rect{46, 22, 108, 132}));
  ws().SetDecorated(above, false);
  EXPECT_EQ(ws().GetFrameRect(above), (Rect{50, 50, 100, 100}));
}

TEST_F(HeadlessWindowsTest, ClipboardHoldsOneThingAndRefusesBrokenImages) {
  host::Image32 image{2, 1, {0x80112233u, 0xFF445566u}};
  ASSERT_EQ(ws().SetClipboardImage(image), host::ClipboardStatus::kOk);
  host::Image32 read;
  ASSERT_EQ(ws().GetClipboardImage(read), host::ClipboardStatus::kOk);
  EXPECT_EQ(read.pixels, image.pixels);
  // A 3x3 image needs nine pixels and this one brings two.
  EXPECT_EQ(ws().SetClipboardImage({3, 3, {1, 2}}), host::ClipboardStatus::kFailed);
  EXPECT_EQ(ws().GetClipboardImage(read), host::ClipboardStatus::kOk) << "a refused put leaves the clipboard";
  std::u16string text;
  EXPECT_EQ(ws().GetClipboardText(text), host::ClipboardStatus::kEmpty);
  ASSERT_EQ(ws().SetClipboardText(u"\u20ac 5"), host::ClipboardStatus::kOk);
  // Putting text on the clipboard replaces the image.
  EXPECT_EQ(ws().GetClipboardImage(read), host::ClipboardStatus::kEmpty);
  ASSERT_EQ(ws().GetClipboardText(text), host::ClipboardStatus::kOk);
  EXPECT_EQ(text, u"\u20ac 5");
}

TEST_F(HeadlessWindowsTest, TheProcessQueueIsFedByTheHeadlessScript) {
  host::NativeWindow* w = Open();
  ws().QueueText(w, u"z");
  ws().QueueDisplayChange({{0, 0, 640, 480}, {0, 0, 640, 450}});
  Message m;
  // Nothing has pumped the script yet, so Get itself has to bring the events in.
  ASSERT_TRUE(queue().Get(m));
  EXPECT_EQ(m.id, host::kWmChar);
  ASSERT_TRUE(queue().Get(m));
  EXPECT_EQ(m.id, host::kWmDisplayChange);
  EXPECT_EQ(ws().GetMonitorArea(w).work_area, (Rect{0, 0, 640, 450}));
}

}  // namespace
