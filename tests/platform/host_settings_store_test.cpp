/*
 * Each test builds stores over two ini files in a fresh temporary folder, one for the machine root
 * and one for the user root, and checks both the status that comes back and what stands on disk.
 * The tests write through one store and read through another, so a value that comes back must have
 * passed through the file. Hand-written files feed the reader with damaged, oversized or unusable
 * input. A last test covers a store built without paths and the path chosen from the environment.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/settings_store.h"

namespace {

using host::SettingsRoot;
using host::SettingsStatus;
using host::SettingsStore;

class SettingsStoreTest : public testing::Test {
 protected:
  // mkdtemp replaces the X characters in place, so the pattern is a writable array and the folder
  // name is taken from it afterwards. Neither file exists yet, nor does the config folder: the
  // first user write has to create the folders.
  void SetUp() override {
    char pattern[] = "/tmp/lm_settings_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    user_ = folder_ + "/config/Lumivor/settings.ini";
    machine_ = folder_ + "/machine.ini";
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // A new store over the same two paths, holding nothing from an earlier one, which makes a read
  // through it a check of the file.
  SettingsStore Store() { return SettingsStore(machine_, user_); }
  static void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    return names;
  }

  std::string folder_, user_, machine_;
};

TEST_F(SettingsStoreTest, ValuesKeepTheirTypeAndSurviveANewStore) {
  {
    // This store goes out of scope before the next one is made, so the reads below cannot be
    // answered from its memory.
    SettingsStore store = Store();
    ASSERT_EQ(store.SetString(SettingsRoot::kUser, u"Software\\Lumivor\\Prefs", u"Folder", u"/home/\u00e9l\u00e8ve/\u20ac"),
              SettingsStatus::kOk);
    // The largest 32-bit value: a signed number on the way to the file or back would spoil it.
    ASSERT_EQ(store.SetDword(SettingsRoot::kUser, u"Software\\Lumivor\\Prefs", u"Count", 4294967295u), SettingsStatus::kOk);
    ASSERT_EQ(store.SetString(SettingsRoot::kUser, u"Software\\Lumivor\\Prefs", u"Empty", u""), SettingsStatus::kOk);
  }
  SettingsStore store = Store();
  std::u16string text;
  uint32_t number = 0;
  ASSERT_EQ(store.GetString(SettingsRoot::kUser, u"software\\LUMIVOR\\prefs", u"folder", text), SettingsStatus::kOk)
      << "keys and names ignore ASCII case";
  EXPECT_EQ(text, u"/home/\u00e9l\u00e8ve/\u20ac");
  ASSERT_EQ(store.GetDword(SettingsRoot::kUser, u"Software\\Lumivor\\Prefs", u"Count", number), SettingsStatus::kOk);
  EXPECT_EQ(number, 4294967295u);
  ASSERT_EQ(store.GetString(SettingsRoot::kUser, u"Software\\Lumivor\\Prefs", u"Empty", text), SettingsStatus::kOk);
  EXPECT_EQ(text, u"");

  // A value of the other type is told apart from a missing one: no conversion is tried, not even
  // from number to text.
  EXPECT_EQ(store.GetDword(SettingsRoot::kUser, u"Software\\Lumivor\\Prefs", u"Folder", number), SettingsStatus::kWrongType);
  EXPECT_EQ(store.GetString(SettingsRoot::kUser, u"Software\\Lumivor\\Prefs", u"Count", text), SettingsStatus::kWrongType);
  EXPECT_EQ(store.GetString(SettingsRoot::kUser, u"Software\\Lumivor\\Prefs", u"Missing", text), SettingsStatus::kNotFound);
  EXPECT_EQ(store.GetString(SettingsRoot::kUser, u"Software\\Other", u"Folder", text), SettingsStatus::kNotFound);
  EXPECT_EQ(store.GetString(SettingsRoot::kMachine, u"Software\\Lumivor\\Prefs", u"Folder", text), SettingsStatus::kNotFound)
      << "the roots are separate";
}

TEST_F(SettingsStoreTest, SpecialCharactersRoundTripThroughTheFile) {
  // The texts hold the characters the file format itself uses: brackets, the equals sign, the
  // percent sign and line breaks. The %41 in the value must come back as those three characters,
  // not as the letter A.
  const std::u16string key = u"Odd [key] = 100%";
  const std::u16string name = u"line\nbreak=and]bracket";
  const std::u16string value = u"a=b\r\n[c]%41\t;not a comment";
  ASSERT_EQ(Store().SetString(SettingsRoot::kUser, key, name, value), SettingsStatus::kOk);
  const std::string file = Read(user_);
  // Line breaks inside texts have to be escaped. Written raw, the one in the name and the one in
  // the value would bring the count from 3 to 5.
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 3) << file;  // comment, key, value
  std::u16string text;
  ASSERT_EQ(Store().GetString(SettingsRoot::kUser, key, name, text), SettingsStatus::kOk);
  EXPECT_EQ(text, value);
}

TEST_F(SettingsStoreTest, MachineRootIsReadOnlyAndReadFromItsFile) {
  Write(machine_, "[Software\\Vendor]\nPath=sz:/opt/thing\nLevel=dword:7\n");
  SettingsStore store = Store();
  std::u16string text;
  uint32_t number = 0;
  ASSERT_EQ(store.GetString(SettingsRoot::kMachine, u"Software\\Vendor", u"Path", text), SettingsStatus::kOk);
  EXPECT_EQ(text, u"/opt/thing");
  ASSERT_EQ(store.GetDword(SettingsRoot::kMachine, u"Software\\Vendor", u"Level", number), SettingsStatus::kOk);
  EXPECT_EQ(number, 7u);
  // The refusal is a status, and the file is compared byte for byte below to show that nothing was
  // rewritten.
  EXPECT_EQ(store.SetDword(SettingsRoot::kMachine, u"Software\\Vendor", u"Level", 8), SettingsStatus::kReadOnly);
  EXPECT_EQ(Read(machine_), "[Software\\Vendor]\nPath=sz:/opt/thing\nLevel=dword:7\n");
}

TEST_F(SettingsStoreTest, DamagedLinesAreSkippedAndTheRestIsRead) {
  // Lines end in both CRLF and LF, and [Good] appears twice around the damage. A comes from the
  // first section and J from the second, so a repeated header adds to its key instead of replacing
  // it. 4294967296 is one more than 32 bits can hold.
  Write(machine_,
        "Orphan=sz:before any key\n"
        "[Good]\r\n"
        "A=dword:12\r\n"
        "B=dword:4294967296\n"   // too large
        "C=dword:-1\n"
        "D=dword:12x\n"
        "E=dword:\n"
        "F=sz:bad%4\n"           // cut escape
        "G=sz:bad%zz\n"
        "H=binary:00ff\n"        // unknown type
        "no equals sign\n"
        "[Broken\n"
        "I=sz:under a broken key\n"
        "[Good]\n"
        "J=sz:ok%3D\n");
  SettingsStore store = Store();
  uint32_t number = 0;
  std::u16string text;
  ASSERT_EQ(store.GetDword(SettingsRoot::kMachine, u"Good", u"A", number), SettingsStatus::kOk);
  EXPECT_EQ(number, 12u);
  for (const char16_t* name : {u"B", u"C", u"D", u"E", u"F", u"G", u"H", u"I", u"Orphan"})
    EXPECT_EQ(store.GetString(SettingsRoot::kMachine, u"Good", name, text), SettingsStatus::kNotFound);
  ASSERT_EQ(store.GetString(SettingsRoot::kMachine, u"Good", u"J", text), SettingsStatus::kOk);
  EXPECT_EQ(text, u"ok=");
}

TEST_F(SettingsStoreTest, WritesReplaceTheFileWholeAndKeepOtherWritersValues) {
  // Both stores exist before anything is written. The second writes after the first, so it has to
  // take in the value the first has put in the file, or One would be lost.
  SettingsStore first = Store();
  SettingsStore second = Store();
  ASSERT_EQ(first.SetDword(SettingsRoot::kUser, u"K", u"One", 1), SettingsStatus::kOk);
  ASSERT_EQ(second.SetDword(SettingsRoot::kUser, u"K", u"Two", 2), SettingsStatus::kOk);
  uint32_t number = 0;
  EXPECT_EQ(SettingsStore(machine_, user_).GetDword(SettingsRoot::kUser, u"K", u"One", number), SettingsStatus::kOk);
  EXPECT_EQ(FilesIn(folder_ + "/config/Lumivor"), std::vector<std::string>{"settings.ini"}) << "no temporary file is left";
  struct stat info {};
  ASSERT_EQ(stat((folder_ + "/config/Lumivor").c_str(), &info), 0);
  // The mask drops the file type bits. The folder the store created is open to its owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(SettingsStoreTest, FailuresAnswerClearlyAndDestroyNothing) {
  // The user file's folder cannot exist: a plain file stands where it should be.
  Write(folder_ + "/config", "not a folder");
  SettingsStore blocked = Store();
  EXPECT_EQ(blocked.SetString(SettingsRoot::kUser, u"K", u"N", u"v"), SettingsStatus::kWriteFailed);
  std::u16string text;
  EXPECT_EQ(blocked.GetString(SettingsRoot::kUser, u"K", u"N", text), SettingsStatus::kNotFound)
      << "a failed write leaves the store as it was";
  EXPECT_EQ(Read(folder_ + "/config"), "not a folder");

  // A user file that cannot be read is neither read nor overwritten.
  std::filesystem::remove(folder_ + "/config");
  // This makes settings.ini itself a folder. A file that is absent gives kNotFound, while one that
  // is there but cannot be read gives kUnreadable and also blocks writing.
  std::filesystem::create_directories(user_);  // a folder where the file should be
  SettingsStore unreadable = Store();
  EXPECT_EQ(unreadable.GetString(SettingsRoot::kUser, u"K", u"N", text), SettingsStatus::kUnreadable);
  EXPECT_EQ(unreadable.SetString(SettingsRoot::kUser, u"K", u"N", u"v"), SettingsStatus::kUnreadable);
  EXPECT_TRUE(std::filesystem::is_directory(user_));

  // An oversized file is not taken for settings.
  Write(machine_, std::string(5 << 20, 'x'));
  // 5 << 20 is 5242880 bytes, which the store refuses instead of skipping the contents as one
  // damaged line.
  EXPECT_EQ(Store().GetString(SettingsRoot::kMachine, u"K", u"N", text), SettingsStatus::kUnreadable);

  // Nor is a FIFO, and waiting for a writer that never comes would hang the reader.
  std::filesystem::remove(machine_);
  ASSERT_EQ(mkfifo(machine_.c_str(), 0600), 0);
  EXPECT_EQ(Store().GetString(SettingsRoot::kMachine, u"K", u"N", text), SettingsStatus::kUnreadable);
}

TEST_F(SettingsStoreTest, MemoryStoreAndTheCurrentUsersFiles) {
  SettingsStore memory;
  // SetString and SetDword are not the way into the machine root, so a test fills it through this
  // call.
  memory.SeedMachineValue(u"Software\\Fonts", u"Arial", std::u16string(u"arial.ttf"));
  std::u16string text;
  ASSERT_EQ(memory.GetString(SettingsRoot::kMachine, u"software\\fonts", u"ARIAL", text), SettingsStatus::kOk);
  EXPECT_EQ(text, u"arial.ttf");
  ASSERT_EQ(memory.SetString(SettingsRoot::kUser, u"K", u"N", u"v"), SettingsStatus::kOk);
  ASSERT_EQ(memory.GetString(SettingsRoot::kUser, u"K", u"N", text), SettingsStatus::kOk);

  const char* saved = std::getenv("XDG_CONFIG_HOME");
  // The old value is copied because setenv may invalidate the pointer that getenv returned. The
  // check below is an EXPECT, so the variable is put back even when it fails.
  const std::string old = saved ? saved : "";
  setenv("XDG_CONFIG_HOME", (folder_ + "/xdg").c_str(), 1);
  EXPECT_EQ(SettingsStore::ForCurrentUser().user_path(), folder_ + "/xdg/Lumivor/settings.ini");
  if (saved) setenv("XDG_CONFIG_HOME", old.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
