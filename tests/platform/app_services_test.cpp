/*
 * Exercises the application's input queries, clipboard, settings and language lookup without a
 * desktop: a test plays the user by queuing events on the headless window system and then reads
 * the answers through app. The input fixture opens a main window and pumps until its opening
 * messages are gone; the settings fixture makes a folder for settings files. Queuing an event only
 * makes it pending, and Pump dispatches its message, so several tests check the answers at both
 * moments. The language tests use no fixture and work on names and on the process environment.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "foundation/wide_string.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "platform/app_win_fixture.h"
#include "host/keys.h"
#include "host/messages.h"
#include "platform/user_language_code.h"

namespace {

using lmtest::AppWinTest;

// --- Keys, buttons and the cursor.

class InputStateTest : public AppWinTest {
 protected:
  void SetUp() override {
    AppWinTest::SetUp();
    window = OpenMainWindow(300, 200);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use window and
    // native without checking them.
    ASSERT_NE(window, nullptr);
    native = window->GetNative();
    // Takes any messages left by opening the window, so that a test meets only the events it
    // queues itself.
    Pump();
  }
  // Belongs to the application as its main window; the base TearDown destroys it, so a test must
  // not delete it.
  CWinWindow* window = nullptr;
  host::NativeWindow* native = nullptr;
};

TEST_F(InputStateTest, KeyStateIsLiveWithoutTheLoop) {
  // The right Control and the left Shift are queued, so the general queries have to recognise a
  // key of one particular side.
  windows().QueueKey(native, host::kVkRControl, true);
  windows().QueueKey(native, host::kVkLShift, true);
  // Nothing has been dispatched: the queries take the pending events themselves.
  EXPECT_EQ(app.IsControlDown(), 1);
  EXPECT_EQ(app.IsShiftDown(), 1);
  EXPECT_EQ(app.IsAltDown(), 0);
  EXPECT_EQ(app.IsKeyDown(host::kVkRControl), 1);
  // Queued after the earlier queries took the pending events, so the next query has to look again
  // instead of relying on the first look.
  windows().QueueKey(native, host::kVkApps, true);
  EXPECT_EQ(app.IsAppsKeyDown(), 1);
}

// Down follows the button as soon as its event is pending, while Held also needs the queue to be
// free of button messages. After the press Down is 1 and Held is 0; after Pump both are 1.
TEST_F(InputStateTest, AButtonIsHeldOnlyWhileNoButtonMessageWaits) {
  windows().QueueButton(native, host::kVkLButton, true, {10, 10});
  EXPECT_EQ(app.IsPrimaryButtonDown(), 1);
  EXPECT_EQ(app.IsPrimaryButtonHeld(), 0);  // its button-down message is still queued
  EXPECT_EQ(app.IsButtonMessagePending(), 1);
  Pump();
  EXPECT_EQ(app.IsPrimaryButtonHeld(), 1);
  EXPECT_EQ(app.IsAnyButtonHeld(), 1);
  windows().QueueButton(native, host::kVkLButton, false, {10, 10});
  EXPECT_EQ(app.IsPrimaryButtonDown(), 0);
  EXPECT_EQ(app.IsAnyButtonDown(), 0);
  // Clears the release message, so that the middle button's part starts with no button message
  // waiting.
  Pump();
  windows().QueueButton(native, host::kVkMButton, true, {10, 10});
  EXPECT_EQ(app.IsMiddleButtonDown(), 1);
  EXPECT_EQ(app.IsMiddleButtonHeld(), 0);
  Pump();
  EXPECT_EQ(app.IsMiddleButtonHeld(), 1);
}

TEST_F(InputStateTest, SwappedButtonsMakeTheRightButtonPrimary) {
  windows().SetButtonsSwapped(true);
  windows().QueueButton(native, host::kVkRButton, true, {10, 10});
  Pump();
  EXPECT_EQ(app.IsPrimaryButtonDown(), 1);
  EXPECT_EQ(app.IsSecondaryButtonDown(), 0);
  EXPECT_EQ(app.IsSecondaryButtonHeld(), 0);
  EXPECT_EQ(app.IsPrimaryButtonHeld(), 1);
}

TEST_F(InputStateTest, ThePointerAndTheSystemCursor) {
  EXPECT_EQ(app.SetMousePosition(321, 123), kResultSuccess);
  EXPECT_EQ(app.GetMousePosition(), CPoint(321, 123));
  // If shows were counted, three shows and one hide would leave a count of 2 and a visible cursor.
  // The checks demand that a single hide, and later a single show, is enough.
  for (int i = 0; i < 3; ++i) app.ShowSystemCursor();
  app.HideSystemCursor();  // hidden at once, whatever came before
  EXPECT_FALSE(windows().cursor_visible());
  EXPECT_EQ(app.IsSystemCursorShown(), 0);
  app.ShowSystemCursor();
  EXPECT_TRUE(windows().cursor_visible());
}

TEST_F(InputStateTest, MinimiseAndRestoreTheMainWindow) {
  EXPECT_EQ(app.MinimizeMainWindow(), kResultSuccess);
  EXPECT_TRUE(windows().IsMinimized(native));
  EXPECT_EQ(app.RestoreMainWindow(), kResultSuccess);
  EXPECT_FALSE(windows().IsMinimized(native));
}

// --- Clipboard.

TEST_F(AppWinTest, ClipboardTextRoundTripsWholeUnits) {
  // The old text shows that an empty clipboard not only answers kResultHandled but also leaves the
  // caller's string untouched.
  gCString out(u"old");
  EXPECT_EQ(app.GetClipboardText(out), kResultHandled);  // nothing there
  EXPECT_EQ(out, gCString(u"old"));
  // The last character lies beyond 16 bits and takes two UTF-16 units, so the round trip has to
  // keep a surrogate pair together.
  const gCString text(u"Caf\u00e9 \u20ac \U0001F3A8");
  EXPECT_EQ(app.PutClipboardText(text), kResultSuccess);
  EXPECT_EQ(app.GetClipboardText(out), kResultSuccess);
  EXPECT_EQ(out, text);
}

TEST_F(AppWinTest, ClipboardImagesKeepEveryPixelAndAlpha) {
  CImage image(3, 2);
  {
    // Lives only in this block, so its access to the pixels is over before the image goes to the
    // clipboard.
    CImNav nav(&image);
    ASSERT_TRUE(nav.IsLocked());
    // Alpha takes the values FF, 80, 01 and 00, and the third pixel keeps a colour under zero
    // alpha. A copy that multiplied by alpha or dropped it would change some of these values.
    const uint32_t pixels[] = {0xFF112233u, 0x80445566u, 0x00778899u, 0xFFAABBCCu, 0x01DDEEFFu, 0xFF010203u};
    // Fills row by row in an image three pixels wide: i = 4 gives row 1, column 1.
    for (int i = 0; i < 6; ++i) nav.Row(i / 3)[i % 3] = pixels[i];
  }
  EXPECT_EQ(app.PutClipboardImage(&image), kResultSuccess);
  CImage back;
  EXPECT_EQ(app.GetClipboardImage(&back), kResultSuccess);
  ASSERT_EQ(back.GetWidth(), 3);
  ASSERT_EQ(back.GetHeight(), 2);
  CImNav a(&image), b(&back);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(b.Row(y)[x], a.Row(y)[x]) << x << "," << y;
  // Text replaces the image.
  EXPECT_EQ(app.PutClipboardText(gCString(u"t")), kResultSuccess);
  EXPECT_EQ(app.GetClipboardImage(&back), kResultHandled);
  EXPECT_EQ(app.GetClipboardImage(nullptr), kResultHandled);
}

TEST_F(AppWinTest, ImagesWithoutPixelsLeaveTheClipboardAlone) {
  // The text is a witness: each image refused below must leave it on the clipboard, where the last
  // check finds it.
  ASSERT_EQ(app.PutClipboardText(gCString(u"kept")), kResultSuccess);
  CImage empty;
  EXPECT_EQ(app.PutClipboardImage(nullptr), kResultHandled);
  EXPECT_EQ(app.PutClipboardImage(&empty), kResultHandled);
  CImage flat(64, 64);
  // A temporary, so its access to the pixels ends with this statement, before Compress runs.
  CImNav(&flat).Fill(0xFF336699u);
  ASSERT_EQ(flat.Compress(), kResultSuccess);
  ASSERT_EQ(flat.IsCompressed(), 1);
  EXPECT_EQ(app.PutClipboardImage(&flat), kResultHandled);
  gCString out;
  EXPECT_EQ(app.GetClipboardText(out), kResultSuccess);
  EXPECT_EQ(out, gCString(u"kept"));
}

// --- Settings.

class SettingsTest : public AppWinTest {
 protected:
  void SetUp() override {
    AppWinTest::SetUp();
    // The process id keeps test processes that run at the same time out of each other's files.
    folder = std::filesystem::temp_directory_path() / ("lumivor_settings_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    std::filesystem::remove_all(folder);
    AppWinTest::TearDown();
  }
  // Gives a reference, so that a test can replace the whole store by assignment and so choose the
  // file it works on.
  host::SettingsStore& store() { return windows().Settings(); }
  std::filesystem::path folder;
};

TEST_F(SettingsTest, ValuesComeBackWithTheirTypeAndCaseInsensitiveNames) {
  const gCString key(u"Software\\Lumivor\\Window"), name(u"Title");
  EXPECT_EQ(app.SetUserString(key, name, gCString(u"\u00c9t\u00e9")), kResultSuccess);
  EXPECT_EQ(app.SetUserDword(key, gCString(u"Width"), 1280), kResultSuccess);
  gCString text;
  uint32_t number = 0;
  // The key and the value name are both spelled in another case than when they were written, so
  // neither may be compared exactly.
  EXPECT_EQ(app.GetUserString(gCString(u"software\\lumivor\\WINDOW"), gCString(u"title"), text), kResultSuccess);
  EXPECT_EQ(text, gCString(u"\u00c9t\u00e9"));
  EXPECT_EQ(app.GetUserDword(key, gCString(u"Width"), &number), kResultSuccess);
  EXPECT_EQ(number, 1280u);
  EXPECT_EQ(app.SetUserString(key, gCString(u"Empty"), gCString(u"")), kResultSuccess);
  // A stored empty text is a success with an empty result, unlike a missing value, which answers
  // kResultPreference.
  EXPECT_EQ(app.GetUserString(key, gCString(u"Empty"), text), kResultSuccess);
  EXPECT_TRUE(text.IsEmpty());
  // Seeded in the store directly, because the application's own setters for machine values refuse.
  store().SeedMachineValue(u"Software\\Lumivor", u"Build", uint32_t{42});
  EXPECT_EQ(app.GetMachineDword(gCString(u"Software\\Lumivor"), gCString(u"Build"), &number), kResultSuccess);
  EXPECT_EQ(number, 42u);
}

TEST_F(SettingsTest, EveryFailureIsEleven) {
  const gCString key(u"Software\\Lumivor"), name(u"Value");
  // One value is a number and the other a text, so that each can be read below as the wrong type.
  ASSERT_EQ(app.SetUserDword(key, name, 7), kResultSuccess);
  ASSERT_EQ(app.SetUserString(key, gCString(u"Text"), gCString(u"x")), kResultSuccess);
  gCString text(u"unchanged");
  uint32_t number = 99;
  EXPECT_EQ(app.GetUserString(gCString(u"Software\\Other"), name, text), kResultPreference);  // no key
  EXPECT_EQ(app.GetUserString(key, gCString(u"Missing"), text), kResultPreference);          // no value
  EXPECT_EQ(app.GetUserString(key, name, text), kResultPreference);                          // a number
  EXPECT_EQ(app.GetUserDword(key, gCString(u"Text"), &number), kResultPreference);            // a text
  EXPECT_EQ(app.GetUserDword(key, name, nullptr), kResultPreference);
  EXPECT_EQ(text, gCString(u"unchanged"));
  EXPECT_EQ(number, 99u);
  // The machine's settings are the installation's: never written.
  EXPECT_EQ(app.SetMachineString(key, name, gCString(u"x")), kResultPreference);
  EXPECT_EQ(app.SetMachineDword(key, name, 1), kResultPreference);
  // Fails although the user's settings hold a value of this name: the two sets are separate, and
  // the refused writes left nothing behind.
  EXPECT_EQ(app.GetMachineString(key, name, text), kResultPreference);
}

TEST_F(SettingsTest, FilesThatCannotBeReadOrWrittenAreEleven) {
  const std::filesystem::path user = folder / "settings.ini";
  {
    std::ofstream file(user);
    // The digits after dword: are read as decimal, so 640 comes back as 640 and not as hexadecimal
    // 640, which would be 1600.
    file << "[Software\\Lumivor]\nWidth=dword:640\n";
  }
  store() = host::SettingsStore("", user.string());
  uint32_t number = 0;
  EXPECT_EQ(app.GetUserDword(gCString(u"Software\\Lumivor"), gCString(u"Width"), &number), kResultSuccess);
  EXPECT_EQ(number, 640u);
  // A user file below a plain file cannot be written.
  std::ofstream(folder / "plain") << "x";
  store() = host::SettingsStore("", (folder / "plain" / "settings.ini").string());
  EXPECT_EQ(app.SetUserDword(gCString(u"K"), gCString(u"N"), 1), kResultPreference);
  // A user file that is a folder cannot be read, and is then left alone.
  store() = host::SettingsStore("", folder.string());
  EXPECT_EQ(app.GetUserDword(gCString(u"K"), gCString(u"N"), &number), kResultPreference);
  EXPECT_EQ(app.SetUserDword(gCString(u"K"), gCString(u"N"), 1), kResultPreference);
  // Leaves a default store behind, so that none points into the folder when TearDown deletes it.
  store() = host::SettingsStore();
}

// --- Language.

TEST(UserLanguageCode, LocaleNamesMapToLanguageCodes) {
  // For Chinese the script or region decides: TW, HK and Hant give 8, while CN, SG and a bare zh
  // give 7. In zh.Big5-HKSCS the HK belongs to the encoding after the dot, so the answer stays 7.
  struct Case {
    const char* name;
    int32_t code;
  } const kCases[] = {
      {"en_US.UTF-8", 0}, {"C", 0},           {"POSIX", 0},       {"C.UTF-8", 0},      {"fr_CA", 1},
      {"de_AT@euro", 2},  {"it_IT.UTF-8", 3}, {"es_ES", 4},       {"nl_BE", 5},        {"ru_RU.KOI8-R", 6},
      {"zh_CN.UTF-8", 7}, {"zh_SG", 7},       {"zh", 7},          {"zh_TW.UTF-8", 8},  {"zh_HK", 8},
      {"zh-Hant-MO", 8},  {"zh_Hant", 8},     {"zh.Big5-HKSCS", 7}, {"ja_JP.UTF-8", 9}, {"pt_BR", -1},
      {"", -1},           {"english", -1},
  };
  // A name must begin with a whole language code: english is not taken for en and gives -1, as
  // does a language outside the table of codes such as pt.
  for (const Case& c : kCases) EXPECT_EQ(LanguageCodeFromLocaleName(c.name), c.code) << c.name;
}

TEST(UserLanguageCode, TheFirstVariableSetDecides) {
  // Runs from the strongest variable to the weakest. The test sets them from the last to the
  // first, so each one with a value has to override those set before it.
  const char* const names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  // An empty optional means the variable was not set, which the restore at the end must tell apart
  // from one set to an empty text.
  std::optional<std::string> saved[4];
  for (int i = 0; i < 4; ++i) {
    if (const char* v = std::getenv(names[i])) saved[i] = v;
    unsetenv(names[i]);
  }
  // With no variable set the answer is 0, as for the C locale, and not the -1 that an empty name
  // gets.
  EXPECT_EQ(GetUserLanguageCode(), 0);
  setenv("LANG", "ja_JP.UTF-8", 1);
  EXPECT_EQ(GetUserLanguageCode(), 9);
  setenv("LC_MESSAGES", "it_IT", 1);
  EXPECT_EQ(GetUserLanguageCode(), 3);
  setenv("LC_ALL", "", 1);  // empty counts as unset
  EXPECT_EQ(GetUserLanguageCode(), 3);
  // LANGUAGE can hold a list, and its first entry decides: nl gives 5, where de would give 2.
  setenv("LANGUAGE", "nl:de", 1);
  EXPECT_EQ(GetUserLanguageCode(), 5);
  // The checks above are EXPECTs, so even a failed one lets the test get here and put the
  // environment back.
  for (int i = 0; i < 4; ++i) {
    if (saved[i]) setenv(names[i], saved[i]->c_str(), 1);
    else unsetenv(names[i]);
  }
}

}  // namespace
