// The resource packer's checks of text records: the faces they draw with must be font records of
// the file, and the string ids they show must be in the English string table it is given.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/resource_test_files.h"
#include "support/test_host.h"

// POSIX leaves it to the program to declare this variable. Pack passes it to posix_spawn so that
// the packer runs with the test's own environment.
extern char** environ;

namespace {

// The packer's exit code and what it wrote to its error stream.
std::pair<int, std::string> Pack(lmtest::TempFolder& folder, std::vector<std::string> arguments) {
  // By convention the first argument is the program's own path. The vector was taken by value, so
  // the caller's list stays as it was.
  arguments.insert(arguments.begin(), LM_VRFPACK);
  // These pointers lead into the strings of `arguments`, which must therefore not be changed or
  // resized until the spawn is done. The closing null marks the end of the list.
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const std::string err = folder.Path("pack.err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 2 of the child goes to the file. Truncating matters because calls sharing a folder
  // reuse the same path, and an earlier case's longer message could otherwise linger and satisfy a
  // later search.
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Stays -1 when the spawn fails, and is set to -1 when a signal ends the packer, so neither can
  // pass for the 0 or 1 the tests expect.
  int code = -1;
  pid_t pid = 0;
  if (posix_spawn(&pid, LM_VRFPACK, &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    // Waiting comes before reading the file back, so the error text is complete by then.
    waitpid(pid, &status, 0);
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  const lmtest::Bytes bytes = lmtest::ReadBytes(err);
  return {code, std::string(bytes.begin(), bytes.end())};
}

// Two records joined by a comma, without the array's brackets, ready to be spliced in ahead of a
// case's own. There is a bold face but no italic one, which is why "fbld" 1 packs and "fita" 1 is
// refused.
const char* const kFonts =
    R"({"type": "font", "id": 1, "name": "Helvetica", "file": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
       {"type": "font", "id": 2, "name": "Helvetica Bold", "file": "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"})";

TEST(TextRecordsTest, FacesAndStringIdsMustBeThere) {
  lmtest::TempFolder folder;
  // A tab parts the id from its text and "|" parts the variants: 3000000100 has variants 0 and 1,
  // while 3000000101 has only variant 0, so asking for its variant 1 fails. Ids 3000000102 and
  // 3000000109 are left out on purpose for the missing-string cases.
  const std::string strings = folder.Write("system.txt", std::string("3000000100\tOpen|Open...\n3000000101\tClose\n"));
  struct Case {
    std::string records;
    const char* message;  // null: packs
  } const kCases[] = {
      {R"({"type": "txwg", "id": 5, "name": "Title", "chunks": [["tex+", [3000000100, 1]], ["fbld", 1]]})", nullptr},
      {R"({"type": "tewg", "id": 5, "name": "Field", "chunks": [["text", "x"], ["font", "Helvetica"]]})", nullptr},
      {R"({"type": "txwg", "id": 5, "name": "Title", "chunks": [["fita", 1]]})",
       "record 'Title' draws with the face 'Helvetica Italic', which no font record has"},
      {R"({"type": "txwg", "id": 5, "name": "Title", "chunks": [["font", "Serif"], ["fbld", 0]]})",
       "the face 'Serif', which no font record has"},
      {R"({"type": "txwg", "id": 5, "name": "Title", "chunks": [["tex+", [3000000102, 0]]]})",
       "record 'Title': chunk 'tex+' shows string 3000000102, which the English string table does not have"},
      {R"({"type": "txwg", "id": 5, "name": "Title", "chunks": [["tex+", [3000000101, 1]]]})",
       "chunk 'tex+' shows variant 1 of string 3000000101, which has 1"},
      {R"({"type": "txlt", "id": 6, "name": "Menu", "rows": [[3000000100, 0], 3000000109]})",
       "record 'Menu': a row shows string 3000000109"},
      // Ids beyond 32 bits are named, not wrapped onto an id the table has (3000000100 + 2^32).
      {R"({"type": "txwg", "id": 5, "name": "Title", "chunks": [["tex+", [7294967396, 0]]]})",
       "record 'Title': chunk 'tex+' shows string 7294967396, which does not fit 32 bits"},
      {R"({"type": "txlt", "id": 6, "name": "Menu", "rows": [[7294967396, 0], 18446744073709551615]})",
       "record 'Menu': a row shows string 7294967396, which does not fit 32 bits"},
      {R"({"type": "txlt", "id": 6, "name": "Menu", "rows": [-5589934492]})",
       "record 'Menu': a row shows string -5589934492, which does not fit 32 bits"},
  };
  // The negative id in the last case would also wrap onto a known string: -5589934492 + 2 * 2^32 =
  // 3000000100.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.records);
    const std::string manifest =
        folder.Write("m.json", std::string(R"({"version": 3, "records": [)") + kFonts + ", " + c.records + "]}");
    const auto [code, err] = Pack(folder, {"--strings", strings, manifest, folder.Path("out.vrf")});
    if (!c.message) {
      EXPECT_EQ(code, 0) << err;
    } else {
      // The message is looked for as a part of the error output, so a case may give just the
      // fragment that matters to it.
      EXPECT_EQ(code, 1);
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
  }
  // Without a string table the text records are not checked.
  const std::string manifest = folder.Write(
      "ids.json", std::string(R"({"version": 3, "records": [)") +
                      R"({"type": "txwg", "id": 5, "chunks": [["tex+", [3000000999, 0]], ["font", "Serif"]]}]})");
  // This manifest has no font records and shows an id outside the table, so it packs only because
  // `--strings` is absent.
  EXPECT_EQ(Pack(folder, {manifest, folder.Path("out.vrf")}).first, 0);
  // No file was written at this path. Naming a table that cannot be read must fail, not fall back
  // to the unchecked packing above.
  EXPECT_EQ(Pack(folder, {"--strings", folder.Path("absent.txt"), manifest, folder.Path("out.vrf")}).first, 1);
}

// Each list is a node and each row whose string names a sub-menu is an edge to the list of that
// name. The edges come from the string table, not from the manifest, so both must be read together
// to follow a case.
TEST(TextRecordsTest, MenuListsNameTheirSubMenusWithoutACycle) {
  lmtest::TempFolder folder;
  // The name after ">" is the list a row opens: 3000000101 leads to Second and 3000000102 back to
  // First, which closes the two-list cycle. In 3000000104 the ">" comes first, so it names no
  // sub-menu, and the first case packs although no list is called "x".
  const std::string strings = folder.Write(
      "system.txt", std::string("3000000100\tOpen~CO\n3000000101\tMore>Second\n3000000102\tBack>First\n"
                                "3000000103\tGone>Nowhere\n3000000104\t>x\n3000000105\tMe>Self\n3000000106\tA~CS>Second\n"));
  struct Case {
    std::string records;
    const char* message;  // null: packs
  } const kCases[] = {
      // A sub-menu naming a list; ">" at the first place and a shortcut before the name.
      {R"({"type": "txlt", "id": 6, "name": "First", "rows": [3000000100, 3000000101, 3000000104]},
          {"type": "txlt", "id": 7, "name": "Second", "rows": [3000000100]},
          {"type": "txlt", "id": 8, "name": "Third", "rows": [3000000106]})",
       nullptr},
      {R"({"type": "txlt", "id": 6, "name": "First", "rows": [3000000103]})",
       "text list 'First': a row opens the sub-menu 'Nowhere', which no text list is named"},
      {R"({"type": "txlt", "id": 6, "name": "Self", "rows": [3000000105]})",
       "text list 'Self' opens itself as a sub-menu: 'Self' > 'Self'"},
      {R"({"type": "txlt", "id": 6, "name": "First", "rows": [3000000101]},
          {"type": "txlt", "id": 7, "name": "Second", "rows": [3000000102]})",
       "text list 'First' opens itself as a sub-menu: 'First' > 'Second' > 'First'"},
  };
  // In the packing case First and Third both open Second, whose row opens nothing: a shared
  // sub-menu is not a cycle.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.records);
    // No font records are needed here, since the cases hold only text lists and none names a face.
    const std::string manifest = folder.Write("m.json", std::string(R"({"version": 3, "records": [)") + c.records + "]}");
    const auto [code, err] = Pack(folder, {"--strings", strings, manifest, folder.Path("out.vrf")});
    if (!c.message) {
      EXPECT_EQ(code, 0) << err;
    } else {
      EXPECT_EQ(code, 1);
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
  }
}

}  // namespace
