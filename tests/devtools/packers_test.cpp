// The packers as the build runs them: what they write reads back through the program's own readers
// record for record, and a source they cannot pack faithfully is refused with the line at fault.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "foundation/resources/resource_file.h"
#include "foundation/resources/resource_index.h"
#include "foundation/resources/string_table.h"
#include "support/resource_test_files.h"
#include "support/test_host.h"

// Runs the string-table packer, the resource packer and the resource dumper as child processes on
// inputs written to a temporary folder, then judges their exit codes, printed text and output
// files. Packed data is checked in two ways: read with the program's own readers and compared with
// values or bytes built by hand, or, for widget and gradient records, dumped to manifest text,
// packed again from that text and compared byte for byte. Refusals are recognised by exit code 1
// and a given piece of error text. File names are reused within a test, so the order of its writes
// and runs matters.
extern char** environ;

namespace {

using lmtest::Bytes;
using lmtest::Std;
using lmtest::Wide;

// What one child process left behind. An exit code of -1 means that it did not start or was ended
// by a signal, so a crash cannot pass for the 0 of success or the 1 of an orderly refusal.
struct CToolRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// GoogleTest builds a new fixture object for each test, so a test gets its own folder_ and does
// not see files packed by another one. Within a test the folder is shared by its runs.
class PackersTest : public lmtest::HeadlessTest {
 protected:
  // Runs a packer with its output streams caught in files.
  CToolRun Run(const char* tool, std::vector<std::string> arguments) {
    // The tool's path goes in first, as argv[0], before the pointers are taken: argv holds the
    // addresses of the strings' own characters, and a later insertion could move them. data() is
    // used because argv needs writable char pointers, and the closing null marks the end of the
    // list.
    arguments.insert(arguments.begin(), tool);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // Both streams go to files, so a tool with much output cannot fill a pipe and stall while this
    // process waits for it. The two names are the same for each run and O_TRUNC empties them,
    // which keeps an earlier run's text out of the result.
    const std::string out = folder_.Path("tool.out");
    const std::string err = folder_.Path("tool.err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    CToolRun run;
    pid_t pid = 0;
    // posix_spawn returns 0 when the child was started and does not search PATH, so tool has to be
    // a path to the program. Waiting here also means that both output files are complete when they
    // are read below.
    if (posix_spawn(&pid, tool, &actions, nullptr, argv.data(), environ) == 0) {
      int status = 0;
      waitpid(pid, &status, 0);
      run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    const Bytes out_bytes = lmtest::ReadBytes(out);
    const Bytes err_bytes = lmtest::ReadBytes(err);
    run.out.assign(out_bytes.begin(), out_bytes.end());
    run.err.assign(err_bytes.begin(), err_bytes.end());
    return run;
  }
  // F_OK asks whether the name exists, not whether it can be read, so a half-written output counts
  // as existing too.
  bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

  lmtest::TempFolder folder_;
};

// ---- String tables ----

TEST_F(PackersTest, StringSourceReadsBackThroughTheStringTable) {
  // The source mixes the forms the packer has to accept: a leading byte-order mark, CRLF and LF
  // line ends, decimal and hexadecimal ids, lines with and without a key, and an empty text.
  // 0xB2D05E26 is 3000000038, the id it is looked up by below. The literal is split after \x9C
  // because the b and e of "bersicht" are hexadecimal digits and would otherwise be read as part
  // of the escape.
  const std::string source =
      "\xEF\xBB\xBF# comments and blank lines are skipped\r\n"
      "\r\n"
      "110022\tResource not found\r\n"
      "0xB2D05E26\tENGLISH\n"
      "3000000100\tOpen|Open...|Ouvrir\n"
      "3000000101\tgreeting\tHello\\tthere \\\\ \\| stop\n"
      "3000000102\t\xC3\x9C" "bersicht \xE2\x80\x93 caf\xC3\xA9\n"
      "3000000103\t\n";
  const std::string packed = folder_.Path("table.vsf");
  const CToolRun pack = Run(LM_VSFPACK, {folder_.Write("table.txt", source), packed});
  ASSERT_EQ(pack.exit_code, 0) << pack.err;

  gCStringTable table;
  gCFile file;
  ASSERT_EQ(lmtest::OpenForReading(file, packed), kResultSuccess);
  ASSERT_EQ(table.Load(&file, 1), kResultSuccess);
  // The comment and the blank line make no record, which leaves six; the record with the empty
  // text still counts.
  ASSERT_EQ(table.GetCount(), 6);
  EXPECT_EQ(Std(table.GetText(110022, 0)), u"Resource not found");
  EXPECT_EQ(Std(table.GetText(3000000038, 0)), u"ENGLISH");
  // The bars in "Open|Open...|Ouvrir" separate variants counted from 0, so variant 2 is the third
  // part.
  EXPECT_EQ(Std(table.GetText(3000000100, 2)), u"Ouvrir");
  // GetTextAt takes a position instead of an id and gives the whole text with its bar, where
  // GetText picks one variant. The escapes for the tab and the backslash have been stored as the
  // characters they stand for.
  EXPECT_EQ(Std(table.GetTextAt(3)), u"Hello\tthere \\ | stop");
  EXPECT_EQ(Std(table.GetText(3000000102, 0)), u"\u00DCbersicht \u2013 caf\u00E9");
  EXPECT_EQ(Std(table.GetText(3000000103, 0)), kStringTableError);  // an empty text
  // The lookup by id gave the error text for the empty record, so its position is used to show
  // that the record itself was packed.
  EXPECT_EQ(table.GetIdAt(5), 3000000103u);
  // The lookup by key reads the file again, not the loaded table, so the file must still be open
  // here. The escaped bar of the source is stored as a plain bar and splits the text like the
  // others: variant 1 is what follows it.
  EXPECT_EQ(Std(ReadStringFromTableFileByKey(&file, Wide(u"greeting"), 1)), u" stop");

  const CToolRun list = Run(LM_VSFPACK, {"--list", packed});
  ASSERT_EQ(list.exit_code, 0) << list.err;
  // The listing has the form of a source but is no copy of it: the hexadecimal id comes out in
  // decimal, the line ends are LF, and the bar has lost its backslash because the table does not
  // record that it was escaped.
  EXPECT_EQ(list.out,
            "110022\tResource not found\n"
            "3000000038\tENGLISH\n"
            "3000000100\tOpen|Open...|Ouvrir\n"
            "3000000101\tgreeting\tHello\\tthere \\\\ | stop\n"
            "3000000102\t\xC3\x9C" "bersicht \xE2\x80\x93 caf\xC3\xA9\n"
            "3000000103\t\n");
}

TEST_F(PackersTest, StringSourcesThatCannotBePackedFaithfullyAreRefused) {
  // The message is a part of the expected error text. Where it includes a line number it begins
  // with src.txt, the name the source is written under below. 4294967296 is one more than the
  // largest 32-bit unsigned id. \xC3 followed by a space is a UTF-8 lead byte without its second
  // byte, and a byte-order mark, skipped at the start of a source, is refused inside a text.
  struct Case {
    const char* source;
    const char* message;
  } const kCases[] = {
      {"1\tone\nx2\ttwo\n", "src.txt:2: the id 'x2' is not a 32-bit unsigned number"},
      {"4294967296\tbig\n", "is not a 32-bit unsigned number"},
      {"1\ta\tb\tc\n", "src.txt:1: expected id<TAB>text or id<TAB>key<TAB>text"},
      {"1\tline\\nbreak\n", "cannot hold a line break"},
      {"1\tbad \\q escape\n", "unknown escape \\q"},
      {"1\tends with \\\n", "a lone backslash"},
      {"1\tone\n2\ttwo\n1\tagain\n", "src.txt:3: id 1 was given on line 1"},
      {"1\tk\tone\n2\tk\ttwo\n", "src.txt:2: key 'k' was given on line 1"},
      {"1\tbad \xC3 utf8\n", "not valid UTF-8"},
      {"1\tzero\xEF\xBB\xBFwidth\n", "byte-order marks"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.source);
    const std::string output = folder_.Path("out.vsf");
    const CToolRun run = Run(LM_VSFPACK, {folder_.Write("src.txt", std::string(c.source)), output});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // The cases share one output name, so a case that wrongly left a file would make the later
    // ones fail here as well.
    EXPECT_FALSE(Exists(output));
  }
}

TEST_F(PackersTest, TranslationMustHoldTheSameIdsAsItsReference) {
  const std::string reference = folder_.Write("en.txt", std::string("1\tOne\n2\tTwo\n"));
  const std::string output = folder_.Path("fr.vsf");
  // This list differs from the reference in both directions: id 2 is missing and id 3 is extra.
  // One run has to report both, so the comparison must not stop at the first fault.
  const std::string missing_two = folder_.Write("fr.txt", std::string("1\tUn\n3\tTrois\n"));
  const CToolRun short_one = Run(LM_VSFPACK, {"--match", reference, missing_two, output});
  EXPECT_EQ(short_one.exit_code, 1);
  EXPECT_NE(short_one.err.find("id 2 of " + reference + " has no text here"), std::string::npos) << short_one.err;
  EXPECT_NE(short_one.err.find("id 3 is not in " + reference), std::string::npos) << short_one.err;
  EXPECT_FALSE(Exists(output));

  // This writes to fr.txt again, the path that missing_two holds, so the refused run has to come
  // first. The ids stand in another order than in the reference, which is accepted because they
  // are compared as a set.
  const std::string reordered = folder_.Write("fr.txt", std::string("2\tDeux\n1\tUn\n"));
  const CToolRun good = Run(LM_VSFPACK, {"--match", reference, reordered, output});
  EXPECT_EQ(good.exit_code, 0) << good.err;
}

TEST_F(PackersTest, TranslationKeepsTheMenuPartsOfItsReference) {
  // One text has a shortcut after '~', one a sub-menu name after '>', one starts with '>', and the
  // lone '-' is the separator. A translation may change the words before '~' or '>' and the text
  // of id 3, but must keep the shortcut, the sub-menu name and the separator.
  const std::string reference = folder_.Write(
      "en.txt", std::string("1\tSave~CS\n2\tMore>Fixture submenu\n3\t>x\n3000000077\t-\n"));
  const std::string output = folder_.Path("de.vsf");
  const std::string good = folder_.Write(
      "de.txt", std::string("1\tSichern~CS\n2\tMehr>Fixture submenu\n3\t>y\n3000000077\t-\n"));
  const CToolRun kept = Run(LM_VSFPACK, {"--match", reference, good, output});
  EXPECT_EQ(kept.exit_code, 0) << kept.err;
  // Written over the good de.txt, which has been packed by now. Ids 1, 2 and 3000000077 break a
  // rule and id 3 does not. The output gets a name of its own because de.vsf exists after the good
  // run and would defeat the check for a missing file.
  const std::string bad = folder_.Write(
      "de.txt", std::string("1\tSichern~CU\n2\tMehr>Untermenü\n3\t>y\n3000000077\t—\n"));
  const CToolRun changed = Run(LM_VSFPACK, {"--match", reference, bad, folder_.Path("bad.vsf")});
  EXPECT_EQ(changed.exit_code, 1);
  EXPECT_NE(changed.err.find("id 1 changes the menu shortcut"), std::string::npos) << changed.err;
  EXPECT_NE(changed.err.find("id 2 changes the sub-menu name"), std::string::npos) << changed.err;
  EXPECT_NE(changed.err.find("id 3000000077 is the menu separator"), std::string::npos) << changed.err;
  // The space after the 3 matters: without it the search would also match "id 3000000077", which
  // is expected in the same text.
  EXPECT_EQ(changed.err.find("id 3 "), std::string::npos) << changed.err;
  EXPECT_FALSE(Exists(folder_.Path("bad.vsf")));
}

TEST_F(PackersTest, SeveralStringSourcesPackAsOneTableInOrder) {
  const std::string first = folder_.Write("en.txt", std::string("1\tOne\n2\tTwo\n"));
  const std::string more = folder_.Write("more.txt", std::string("700\tFixture\n"));
  const std::string output = folder_.Path("both.vsf");
  // The last path is the output and the ones before it are sources, whose records follow one
  // another in the order given.
  const CToolRun packed = Run(LM_VSFPACK, {first, more, output});
  ASSERT_EQ(packed.exit_code, 0) << packed.err;
  const CToolRun listed = Run(LM_VSFPACK, {"--list", output});
  EXPECT_EQ(listed.out, "1\tOne\n2\tTwo\n700\tFixture\n");
  // The reference is matched by the first source alone.
  const CToolRun matched = Run(LM_VSFPACK, {"--match", first, first, more, output});
  // Id 700 comes from the second source and is not in the reference, yet the run succeeds. In the
  // first source it would be refused like the extra id 3 of the translation test.
  EXPECT_EQ(matched.exit_code, 0) << matched.err;
}

// ---- Resource files ----

// A WAV as editors write it: PCM with a LIST chunk between fmt and data, which the packer drops.
Bytes EditorWav() {
  Bytes wav;
  // Chunk names are four characters with no end mark, so exactly four bytes are copied and the
  // literal's closing zero is left out.
  auto id = [&wav](const char* text) { wav.insert(wav.end(), text, text + 4); };
  auto word = [&wav](uint32_t value) { lmtest::AppendInt32(wav, value); };
  auto half = [&wav](uint16_t value) {
    wav.insert(wav.end(), {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)});
  };
  id("RIFF");
  // The RIFF size leaves out its own 8-byte head: 4 for "WAVE", 24 for fmt (8 of head, 16 of
  // data), 16 for LIST (8 and 8) and 12 for data (8 and 4). That makes 56 in a file of 64 bytes.
  // LIST starts at byte 36, and the tests that cut it out or change the format number rely on
  // these positions.
  word(4 + 24 + 16 + 12);
  id("WAVE");
  id("fmt ");
  word(16);
  // Format 1 is PCM, here with one channel at 22050 samples a second. A 16-bit sample takes 2
  // bytes, hence 44100 bytes a second and a block size of 2.
  half(1);
  half(1);
  word(22050);
  word(44100);
  half(2);
  half(16);
  id("LIST");
  word(8);
  id("INFO");
  id("ISFT");
  id("data");
  word(4);
  // Two samples in one word, low half first: 0x8001 is -32767 and 0x7FFF is 32767.
  word(0x7FFF8001);
  return wav;
}

// The payload bytes of the record the reader finds for (tag, id).
Bytes PayloadOf(gCFile& file, CResourceIndex& index, int32_t tag, int32_t id, gCString* name = nullptr) {
  // The tag tells records of different types apart when they have the same id. A failed lookup or
  // read gives empty bytes, which look the same as an empty payload, so the callers compare with
  // contents that are not empty.
  gCResourceObject object(tag);
  CResourceSource used;
  if (LocateResourceById(object, id, &file, &index, used) != kResultSuccess) return {};
  if (name) *name = object.GetName();
  // The lookup has read past the head of the record, so the file now stands at the first byte of
  // its payload.
  int64_t start = file.GetPosition();
  // The record ends where the next one starts, or at the end of the file.
  int64_t end = file.GetLength();
  // This relies on the index listing records in file order, so that the first offset beyond start
  // belongs to the next record. The record's own offset lies before start, because its head
  // precedes the payload, and is therefore not mistaken for the end.
  for (int32_t i = 0; i < index.GetCount(); ++i) {
    if (index.GetEntry(i)->offset > start) {
      end = index.GetEntry(i)->offset;
      break;
    }
  }
  Bytes payload(static_cast<size_t>(end - start));
  if (file.ReadData(payload.data(), static_cast<int64_t>(payload.size())) != kResultSuccess) return {};
  return payload;
}

TEST_F(PackersTest, ManifestRecordsReadBackThroughTheResourceReaders) {
  // The PNG signature and three bytes of filler, 11 bytes in all. That is enough here because the
  // packer recognises the kind of picture by its first bytes and stores the file as it is.
  const Bytes picture = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 1, 2, 3};
  folder_.Write("knob.png", picture);
  folder_.Write("click.wav", EditorWav());
  folder_.Write("sans.ttf", Bytes{0, 1, 0, 0, 9});
  const std::string manifest = folder_.Write("manifest.json", std::string(R"({
    "version": 3,
    "records": [
      {"type": "imag", "id": 1000, "name": "knob", "file": "knob.png"},
      {"type": "imlt", "id": 1000, "name": "knobs", "exclusive": true, "images": ["knob", "knob"]},
      {"type": "txlt", "id": 1002, "rows": [[3000000100, 1], 3000000101]},
      {"type": "text", "id": 1003, "name": "caption", "text": "Caf\u00e9 \"ok\""},
      {"type": "audi", "id": 90000, "file": "click.wav"},
      {"type": "font", "id": 4050, "file": "sans.ttf"}
    ]})"));
  const std::string packed = folder_.Path("system.vrf");
  const std::string depfile = folder_.Path("system.vrf.d");
  const CToolRun pack = Run(LM_VRFPACK, {"--depfile", depfile, manifest, packed});
  ASSERT_EQ(pack.exit_code, 0) << pack.err;

  gCFile file;
  ASSERT_EQ(lmtest::OpenForReading(file, packed), kResultSuccess);
  CResourceIndex index;
  ASSERT_EQ(index.Build(&file), kResultSuccess);
  EXPECT_EQ(index.GetVersion(), 3);
  // The version is written as a record too, but the index hands it out through GetVersion and does
  // not count it, which leaves the six records of the manifest.
  ASSERT_EQ(index.GetCount(), 6);
  EXPECT_EQ(index.GetEntry(0)->offset, 12);  // after the version record
  EXPECT_EQ(Std(index.GetEntry(1)->name), u"knobs");

  // A picture's payload is its byte count as a 32-bit number, followed by the bytes of the file
  // unchanged.
  Bytes expected;
  lmtest::AppendInt32(expected, static_cast<uint32_t>(picture.size()));
  expected.insert(expected.end(), picture.begin(), picture.end());
  gCString name;
  EXPECT_EQ(PayloadOf(file, index, kResourceTagImage, 1000, &name), expected);
  EXPECT_EQ(Std(name), u"knob");

  // The exclusive flag comes first, then the number of images, then their names one to a line; a
  // name given twice is stored twice.
  expected.clear();
  lmtest::AppendInt32(expected, 1);
  lmtest::AppendInt32(expected, 2);
  lmtest::AppendLine(expected, u"knob");
  lmtest::AppendLine(expected, u"knob");
  EXPECT_EQ(PayloadOf(file, index, kResourceTagImageList, 1000), expected);  // same id, found past the image

  expected.clear();
  // In order: not exclusive, two rows, then a string id and a variant for each row. The second row
  // was given as a bare id, which stands for variant 0.
  for (const uint32_t word : {0u, 2u, 3000000100u, 1u, 3000000101u, 0u}) lmtest::AppendInt32(expected, word);
  EXPECT_EQ(PayloadOf(file, index, kResourceTagTextList, 1002), expected);

  expected.clear();
  lmtest::AppendLine(expected, u"Caf\u00E9 \"ok\"");
  EXPECT_EQ(PayloadOf(file, index, kResourceTagText, 1003), expected);

  // LIST takes bytes 36 to 51. Without these 16 bytes the file has 48, and its RIFF size becomes
  // 40. That fits the lowest byte of the size, so the other three can stay 0.
  Bytes wav = EditorWav();
  wav.erase(wav.begin() + 36, wav.begin() + 36 + 16);  // without its LIST chunk
  wav[4] = static_cast<uint8_t>(wav.size() - 8);
  expected.clear();
  lmtest::AppendInt32(expected, static_cast<uint32_t>(wav.size()));
  expected.insert(expected.end(), wav.begin(), wav.end());
  EXPECT_EQ(PayloadOf(file, index, kResourceTagSound, 90000), expected);

  // The count 5 as four bytes, then the five bytes of the font file. The round brackets around
  // Bytes are needed because the preprocessor does not respect braces and would split their
  // contents at the commas into further macro arguments.
  EXPECT_EQ(PayloadOf(file, index, kResourceTagFont, 4050), (Bytes{5, 0, 0, 0, 0, 1, 0, 0, 9}));

  // The dependency file is one make rule: the output, then the manifest and the files its records
  // name, in record order. With it a build can tell that a changed picture, sound or font calls
  // for packing again.
  const Bytes rule = lmtest::ReadBytes(depfile);
  EXPECT_EQ(std::string(rule.begin(), rule.end()), packed + ": " + manifest + " " + folder_.Path("knob.png") + " " +
                                                        folder_.Path("click.wav") + " " + folder_.Path("sans.ttf") +
                                                        "\n");

  const CToolRun dump = Run(LM_VRFDUMP, {packed});
  ASSERT_EQ(dump.exit_code, 0) << dump.err;
  EXPECT_NE(dump.out.find("0\tvers\tversion 3\n"), std::string::npos) << dump.out;
  // From here on the searches begin at the tab before the type, so the first column of these lines
  // is not checked.
  EXPECT_NE(dump.out.find("\timag\t1000\t\"knob\"\t11 bytes of PNG\n"), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("\timlt\t1000\t\"knobs\"\texclusive, 2 images: \"knob\" \"knob\"\n"), std::string::npos);
  EXPECT_NE(dump.out.find("\ttxlt\t1002\t\"\"\t2 rows: [3000000100, 1] [3000000101, 0]\n"), std::string::npos);
  EXPECT_NE(dump.out.find("\ttext\t1003\t\"caption\"\t\"Caf\xC3\xA9 \\\"ok\\\"\"\n"), std::string::npos);
  EXPECT_NE(dump.out.find("\tfont\t4050\t\"\"\t5 bytes of TrueType\n"), std::string::npos);
}

TEST_F(PackersTest, SeveralManifestsPackAsOneAndRefuseATypeAndIdTwice) {
  // A file named in a manifest is looked up from that manifest's own folder: first.json says
  // knob.png, while the manifests one folder up say art/knob.png for the same picture.
  mkdir(folder_.Path("art").c_str(), 0755);
  folder_.Write("art/knob.png", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 1});
  const std::string first = folder_.Write("art/first.json", std::string(R"({"version": 3, "records": [
      {"type": "imag", "id": 1, "name": "knob", "file": "knob.png"}]})"));
  // The list names "knob", which only the other manifest defines, so names have to be resolved
  // over the manifests together and not one by one.
  const std::string second = folder_.Write("second.json", std::string(R"({"version": 3, "records": [
      {"type": "imlt", "id": 2, "name": "knobs", "exclusive": true, "images": ["knob"]}]})"));
  const std::string packed = folder_.Path("both.vrf");
  const CToolRun pack = Run(LM_VRFPACK, {first, second, packed});
  ASSERT_EQ(pack.exit_code, 0) << pack.err;
  gCFile file;
  ASSERT_EQ(lmtest::OpenForReading(file, packed), kResultSuccess);
  CResourceIndex index;
  ASSERT_EQ(index.Build(&file), kResultSuccess);
  ASSERT_EQ(index.GetCount(), 2);
  EXPECT_EQ(Std(index.GetEntry(1)->name), u"knobs");
  file.Close();

  // This picture has a name of its own but repeats the type and id of the one in first.json, so
  // the id alone must be enough for a refusal.
  const std::string twice = folder_.Write("twice.json", std::string(R"({"version": 3, "records": [
      {"type": "imag", "id": 1, "name": "other", "file": "art/knob.png"}]})"));
  const CToolRun refused = Run(LM_VRFPACK, {first, twice, folder_.Path("twice.vrf")});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("id 1 of its type is taken"), std::string::npos) << refused.err;

  // Marked as sharing it, the second record keeps the id; its name must still be its own.
  const std::string shared = folder_.Write("shared.json", std::string(R"({"version": 3, "records": [
      {"type": "imag", "id": 1, "name": "other", "shares_id": true, "file": "art/knob.png"}]})"));
  const CToolRun kept = Run(LM_VRFPACK, {first, shared, folder_.Path("shared.vrf")});
  EXPECT_EQ(kept.exit_code, 0) << kept.err;
  // shares_id lifts the rule on ids but not the one on names: other records refer to a picture by
  // its name, which therefore has to lead to a single record of the type.
  const std::string renamed = folder_.Write("renamed.json", std::string(R"({"version": 3, "records": [
      {"type": "imag", "id": 1, "name": "knob", "shares_id": true, "file": "art/knob.png"}]})"));
  const CToolRun same_name = Run(LM_VRFPACK, {first, renamed, folder_.Path("renamed.vrf")});
  EXPECT_EQ(same_name.exit_code, 1);
  EXPECT_NE(same_name.err.find("name 'knob' of its type is taken"), std::string::npos) << same_name.err;
}

TEST_F(PackersTest, TextListRowsFollowTheFileVersion) {
  // payload builds the bytes that the record should hold: the exclusive flag, the row count and
  // the rows. Without a version a row is a plain text. In version 2 it is a text and a signed
  // number, so -9 is stored as the word 0xFFFFFFF7. The string-id rows of version 3 are checked in
  // the manifest test above.
  struct Case {
    const char* manifest;
    Bytes (*payload)();
  } const kCases[] = {
      {R"({"records": [{"type": "txlt", "id": 1, "rows": ["Open", "Close"]}]})",
       [] {
         Bytes b;
         lmtest::AppendInt32(b, 0);
         lmtest::AppendInt32(b, 2);
         lmtest::AppendLine(b, u"Open");
         lmtest::AppendLine(b, u"Close");
         return b;
       }},
      {R"({"version": 2,
           "records": [{"type": "txlt", "id": 1, "exclusive": 1, "rows": [["Seven", 7], ["Nine", -9]]}]})",
       [] {
         Bytes b;
         lmtest::AppendInt32(b, 1);
         lmtest::AppendInt32(b, 2);
         lmtest::AppendLine(b, u"Seven");
         lmtest::AppendInt32(b, 7);
         lmtest::AppendLine(b, u"Nine");
         lmtest::AppendInt32(b, static_cast<uint32_t>(-9));
         return b;
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.manifest);
    const std::string packed = folder_.Path("rows.vrf");
    const CToolRun run = Run(LM_VRFPACK, {folder_.Write("rows.json", std::string(c.manifest)), packed});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    gCFile file;
    ASSERT_EQ(lmtest::OpenForReading(file, packed), kResultSuccess);
    CResourceIndex index;
    ASSERT_EQ(index.Build(&file), kResultSuccess);
    EXPECT_EQ(PayloadOf(file, index, kResourceTagTextList, 1), c.payload());
  }
}

TEST_F(PackersTest, ManifestsThatCannotBePackedFaithfullyAreRefused) {
  folder_.Write("knob.png", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
  folder_.Write("notes.txt", std::string("not a picture"));
  // The format number stands at byte 20, after 12 bytes of RIFF head and 8 of the fmt chunk's
  // head. Changing it is enough for this case; the samples stay as they were.
  Bytes float_wav = EditorWav();
  float_wav[20] = 3;  // IEEE float samples
  folder_.Write("float.wav", float_wav);
  // The message is a part of the expected error text. 2147483648 is one more than a signed 32-bit
  // number can hold: record ids are signed, while string ids such as 3000000100 are not. Some
  // rules look at one record, such as its fields and value ranges. Others, such as a child, cursor
  // or gradient name that no record has, need the whole manifest to be known.
  struct Case {
    const char* manifest;
    const char* message;
  } const kCases[] = {
      {R"({"records": [)", "syntax error"},
      {R"({"records": [{"type": "zzzz", "id": 1}]})", "unknown record type 'zzzz'"},
      {R"({"records": [{"type": "vers", "id": 1}]})", "comes from the manifest's \"version\""},
      {R"({"version": 4, "records": []})", "\"version\" must be 1, 2 or 3"},
      {R"({"records": [{"type": "text", "text": "a"}]})", "record 0: \"id\" is missing"},
      {R"({"records": [{"type": "text", "id": 2147483648, "text": "a"}]})", "must be a whole number that fits 32 bits"},
      {R"({"records": [{"type": "text", "id": 1, "txt": "a"}]})", "'text' records have no field \"txt\""},
      {R"({"records": [{"type": "text", "id": 1, "name": "two\nlines", "text": "a"}]})", "a line end cannot be stored"},
      {R"({"records": [{"type": "imlt", "id": 1, "images": ["missing"]}]})",
       "names 'missing', which no image record has"},
      {R"({"records": [{"type": "imag", "id": 1, "file": "knob.png"}, {"type": "imag", "id": 1, "file": "knob.png"}]})",
       "record 1: id 1 of its type is taken by record 0"},
      {R"({"records": [{"type": "imag", "id": 1, "file": "notes.txt"}]})", "no picture the image reader knows"},
      {R"({"records": [{"type": "imag", "id": 1, "file": "absent.png"}]})", "absent.png: cannot be opened"},
      {R"({"records": [{"type": "audi", "id": 1, "file": "float.wav"}]})", "only uncompressed PCM is played"},
      {R"({"version": 3, "records": [{"type": "txlt", "id": 1, "rows": ["Open"]}]})", "[string id, variant]"},
      {R"({"records": [{"type": "wdgt", "id": 1, "chunks": [["colr", 1]]}]})",
       "record 0: chunk 0 'colr': no chunk of that tag in this class or its bases"},
      {R"({"records": [{"type": "cowg", "id": 1, "chunks": [["vsbl", 2]]}]})", "chunk 0 'vsbl' is a flag: 0 or 1"},
      {R"({"records": [{"type": "cowg", "id": 1, "chunks": [["vsbl", 1], ["colr", "red"]]}]})",
       "chunk 1 'colr' must be a colour"},
      {R"({"records": [{"type": "bkdp", "id": 1, "chunks": [["hier", [["Table", "tbwg"]]]]}]})",
       "names a child type 'tbwg' that no record builds"},
      {R"({"records": [{"type": "bkdp", "id": 1}]})", "gives either \"chunks\" or \"file\""},
      {R"({"records": [{"type": "font", "id": 1, "file": "absent.ttf", "package": "fonts-x"}]})",
       "(the font comes from the Debian package fonts-x: run scripts/setup-deps)"},
      {R"({"records": [{"type": "grad", "id": 1, "points": [["0xFF000000", 1.5]]}]})",
       "point 0: the position must lie in 0 to 1"},
      {R"({"records": [{"type": "wdgt", "id": 1, "chunks": [["usrd", "9|int|1"]]}]})",
       "chunk 0 'usrd' needs a slot index of 0 to 7"},
      {R"({"records": [{"type": "wdgt", "id": 1, "chunks": [["usrd", "1|Int|1"]]}]})", "has the type \"real\" or \"int\""},
      {R"({"records": [{"type": "wdgt", "id": 1, "name": "Root", "chunks": [["hier", [["Gone", "cowg"]]]]}]})",
       "record 'Root': chunk 'hier' names 'Gone', which no record of that type has"},
      {R"({"records": [{"type": "bkdp", "id": 1, "name": "Main", "chunks": [["curs", "Arrow|1,1"]]}]})",
       "chunk 'curs' names 'Arrow', which no widget record has"},
      {R"({"records": [{"type": "cowg", "id": 2, "name": "Arrow", "chunks": []}, {"type": "bkdp", "id": 1,
         "chunks": [["dcur", "Arrow"], ["curs", "Hand|1,1"]]}]})",
       "chunk 'dcur' names 'Arrow', which no 'curs' chunk of the record gives"},
      {R"({"records": [{"type": "bkdp", "id": 1, "name": "Main", "chunks": [["grad", "Sky"]]}]})",
       "chunk 'grad' names 'Sky', which no record of that type has"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.manifest);
    const std::string output = folder_.Path("out.vrf");
    const CToolRun run = Run(LM_VRFPACK, {folder_.Write("bad.json", std::string(c.manifest)), output});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // A refusal has to leave no file at all, since a build that found one could take it for a
    // finished output.
    EXPECT_FALSE(Exists(output));
  }
}

TEST_F(PackersTest, DumperStopsAtADamagedRecord) {
  Bytes bytes;
  // One good record, which fills bytes 0 to 31. Its payload comes from a lambda that is called on
  // the spot.
  lmtest::AppendResourceRecord(bytes, kResourceTagText, 1, u"ok", [] {
    Bytes line;
    lmtest::AppendLine(line, u"fine");
    return line;
  }());
  // The second record starts at byte 32 and the file ends after two of its words. The dumper must
  // still print the good record before it stops, and its error has to give the byte where the
  // damaged record begins.
  lmtest::AppendInt32(bytes, static_cast<uint32_t>(kResourceTagText));
  lmtest::AppendInt32(bytes, 1000);
  const CToolRun run = Run(LM_VRFDUMP, {folder_.Write("damaged.vrf", bytes)});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.out.find("\"fine\""), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("A record runs past the end of the file. (record at byte 32)"), std::string::npos) << run.err;
}

}  // namespace

namespace {

// Widget and gradient records: packed, dumped in the manifest's own form, packed again from the
// dump, byte for byte the same file.
TEST_F(PackersTest, WidgetRecordsDumpInTheFormTheyArePackedFrom) {
  // "hier" names Swatch and Café, which stand later in the manifest, so a name may be used before
  // its record appears. 0.100000001 is a decimal form of the float nearest to 0.1 and has to lead
  // back to the same four bytes after the dump.
  const std::string chunks_base = R"([["actv", 1], ["focs", 0], ["vsbl", 1], ["sipr", 1], ["prop", 0], ["oblt", 1],
    ["opac", 200], ["opct", -3], ["kydn", 1], ["kyup", 0], ["timr", 1], ["hrtb", 0], ["msmv", 1], ["lbdn", 1],
    ["lbup", 1], ["mbdn", 0], ["mbup", 0], ["rbdn", 1], ["rbup", 1], ["mswh", 1], ["xpos", 0.25], ["ypos", -12.5],
    ["xsiz", 1024.0], ["ysiz", 0.100000001], ["xpsr", 1], ["ypsr", 0], ["xpsd", 1], ["ypsd", 0], ["xszr", 2],
    ["yszr", 3], ["xcnt", 0], ["ycnt", 1], ["xgrd", 1], ["ygrd", 0], ["autt", 0], ["usrd", "3|real|0.5"],
    ["hier", [["Swatch", "cowg"], ["Caf\u00e9", "wdgt"]]]])";
  // "dcur" may name Arrow because the "curs" chunk of the same record gives it; without that chunk
  // the packer would refuse it. Sky and Tile are the gradient and the picture at the end of the
  // manifest.
  const std::string backdrop = R"([["colr", "0xFF3C3C3E"], ["curs", "Arrow|3,4"], ["dcur", "Arrow"], ["fscr", 0],
    ["grac", 1], ["grad", "Sky"], ["gran", 0.125], ["grcx", 0.5], ["grcy", 0.75], ["grop", 255], ["imag", "Tile"],
    ["whsb", 1], ["vsbl", 1]])";
  // Sets four texts into the same frame of seven records. It is called once with the hand-written
  // texts and once with the dumped ones, so the two manifests differ in nothing else.
  auto manifest = [&](const std::string& base, const std::string& main, const std::string& swatch,
                      const std::string& points) {
    return R"({"records": [{"type": "wdgt", "id": 1, "name": "Base", "chunks": )" + base +
           R"(}, {"type": "bkdp", "id": 2, "name": "Main", "chunks": )" + main +
           R"(}, {"type": "cowg", "id": 3, "name": "Swatch", "chunks": )" + swatch +
           R"(}, {"type": "grad", "id": 4, "name": "Sky", "points": )" + points +
           R"(}, {"type": "wdgt", "id": 5, "name": "Caf\u00e9", "chunks": []}, {"type": "cowg", "id": 6, "name": "Arrow",
           "chunks": []}, {"type": "imag", "id": 7, "name": "Tile", "file": "tile.png"}]})";
  };
  folder_.Write("tile.png", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 1, 2, 3});
  const std::string first = folder_.Path("first.vrf");
  // This colour is given as the plain number 2155905152, which is 0x80808080. The packer takes
  // both forms, and the dump is expected to show the hexadecimal one.
  ASSERT_EQ(Run(LM_VRFPACK, {folder_.Write("first.json", manifest(chunks_base, backdrop, R"([["colr", 2155905152]])",
                                                                   R"([["0xFF000000", 0.0], ["0x80FF0000", 0.5]])")),
                             first})
                .exit_code,
            0);
  const CToolRun dump = Run(LM_VRFDUMP, {first});
  ASSERT_EQ(dump.exit_code, 0) << dump.err;
  // The last column of each line is the record's chunks or points as a manifest writes them.
  std::vector<std::string> texts;
  // Splitting at line ends and at the last tab works because JSON writes a tab or a line end
  // inside a string as an escape, so neither can occur within the wanted column.
  size_t at = 0;
  while (at < dump.out.size()) {
    const size_t end = dump.out.find('\n', at);
    const std::string line = dump.out.substr(at, end - at);
    texts.push_back(line.substr(line.rfind('\t') + 1));
    at = end + 1;
  }
  // Seven records give seven lines. The manifest sets no version, so there is no version line in
  // front and texts[0] belongs to the record Base.
  ASSERT_EQ(texts.size(), 7u);
  EXPECT_NE(texts[2].find(R"(["colr", "0x80808080"])"), std::string::npos) << texts[2];
  const std::string second = folder_.Path("second.vrf");
  ASSERT_EQ(Run(LM_VRFPACK, {folder_.Write("second.json", manifest(texts[0], texts[1], texts[2], texts[3])), second})
                .exit_code,
            0);
  // Equal bytes show that the dump left nothing out. A value stored wrongly in the same way both
  // times would still pass, which is why a dumped value is also compared directly above.
  EXPECT_EQ(lmtest::ReadBytes(first), lmtest::ReadBytes(second));
}

}  // namespace

namespace {

// Every class's own chunks, 'tex+' texts and the five effect blocks pack, dump in the manifest's
// form and pack again to the same bytes.
TEST_F(PackersTest, EveryWidgetClassAndEffectBlockRoundTrips) {
  // The four blocks use the four slots, 0 to 3. shadow serves both "shad" and "glow", which take
  // the same fields, while cutout leaves out "clip" because a "ctot" block has no such field.
  const std::string shadow = R"({"slot": 3, "colour": "0xFF102030", "radius": 7.5, "x": -3, "y": 4,
    "opacity": 128, "clip": 2, "layer": 0})";
  const std::string cutout = R"({"slot": 0, "colour": "0x00FFFFFF", "radius": 1.0, "x": 1, "y": -1,
    "opacity": 255, "layer": 2})";
  const std::string border = R"({"slot": 1, "top": "0xFFFFFFFF", "left": "0xFFEEEEEE", "right": "0xFF111111",
    "bottom": "0xFF000000", "top_active": 1, "left_active": 0, "right_active": 1, "bottom_active": 0,
    "style": 0, "width": 1.0, "opacity": 200, "layer": 1})";
  const std::string gradient = R"({"slot": 2, "angle": 0.25, "blend": 6, "type": 1, "cx": 0.5, "cy": 0.75,
    "points": [["0xFF000000", 0.0], ["0x80FF0000", 0.5], ["0xFFFFFFFF", 1.0]], "opacity": 99, "layer": 2})";
  // The outer list is left open: the last bracket closes the "grdf" chunk. The records that use
  // this text add the closing bracket themselves, after further chunks if they have them.
  const std::string effects = R"([["colr", "0xFF3C3C3E"], ["shad", )" + shadow + R"(], ["glow", )" + shadow +
                              R"(], ["ctot", )" + cutout + R"(], ["brde", )" + border + R"(], ["grdf", )" +
                              gradient + "]";
  struct Record {
    const char* type;
    std::string chunks;
  };
  // The order matters below, where dumped[0] is the "cowg" record and dumped[6] the "txwg" one. An
  // "imwg" takes its "imls" from an "imlt" record and a "mkwg" from an "iml8" one, so the manifest
  // holds a list of both types. 4294967295 in "tex+" is the largest string id that fits.
  const std::vector<Record> records = {
      {"cowg", effects + "]"},
      {"imwg", effects + R"(, ["imag", "Knob"], ["imlx", 2], ["imsh", 1], ["stim", 1], ["imcm", 7],
        ["imls", "Knobs"]])"},
      {"mkwg", R"([["imag", "Knob"], ["stim", 1], ["imls", "Greys"], ["opac", 10]])"},
      {"rrwg", R"([["rrad", 20.0], ["rbwd", 2.5], ["rtbh", 24.0], ["rbcl", "0xFF000000"], ["rctl", 1], ["rctr", 0],
        ["rcbl", 1], ["rcbr", 0], ["brde", )" + border + "]]"},
      {"shwg", R"([["swrd", -1.0], ["swst", 1], ["swsb", 0], ["swsl", 1], ["swsr", 0], ["colr", "0x80000000"]])"},
      {"fmwg", R"([["frcl", "0xFF202020"], ["glow", )" + shadow + "]]"},
      {"txwg", R"([["fbld", 1], ["fita", 0], ["fudl", 1], ["fjst", "centre"], ["font", "Helvetica"], ["fpsz", 16.0],
        ["fsiz", 12.0], ["text", "Caf\u00e9\nau lait"], ["tex+", [3000000100, 2]], ["txls", "Rows"], ["txlx", 1],
        ["txsz", 0], ["txwr", 1], ["imls", "Greys"]])"},
      {"tewg", R"([["txcl", "0xFF00FF00"], ["tex+", [4294967295, 0]], ["fjst", "left"], ["imag", "Knob"],
        ["ctot", )" + cutout + "]]"},
  };
  // Expects one chunk text for each entry of records, in the same order, and sets it beside the
  // entry's fixed type, id and name. The ids start at 10, clear of the 1 to 4 used by the
  // resources that the chunks name.
  auto manifest = [&](const std::vector<std::string>& chunks) {
    std::string text = R"({"version": 3, "records": [
      {"type": "imag", "id": 1, "name": "Knob", "file": "knob.png"},
      {"type": "imlt", "id": 2, "name": "Knobs", "images": ["Knob"]},
      {"type": "iml8", "id": 3, "name": "Greys", "images": ["Knob"]},
      {"type": "txlt", "id": 4, "name": "Rows", "rows": [[3000000100, 0]]})";
    for (size_t i = 0; i < records.size(); ++i) {
      text += R"(, {"type": ")" + std::string(records[i].type) + R"(", "id": )" + std::to_string(10 + i) +
              R"(, "name": "W)" + std::to_string(i) + R"(", "chunks": )" + chunks[i] + "}";
    }
    return text + "]}";
  };
  // After the signature comes the start of an IHDR chunk: the length 13, then a width of 4 and a
  // height of 3, high byte first. The packer takes the picture's size from there when it compares
  // a picture with the frame that shows it.
  folder_.Write("knob.png", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0,
                                  4, 0, 0, 0, 3});
  std::vector<std::string> chunks;
  for (const Record& record : records) chunks.push_back(record.chunks);
  const std::string first = folder_.Path("first.vrf");
  const CToolRun packed = Run(LM_VRFPACK, {folder_.Write("first.json", manifest(chunks)), first});
  ASSERT_EQ(packed.exit_code, 0) << packed.err;
  // This also rules out warnings. The image and mask widgets give no size but set "stim", which
  // keeps the frame from being reported, and the borders keep style 0 and width 1.0. Changing one
  // of these would bring a warning of the kind tested further down.
  EXPECT_EQ(packed.err, "");  // every picture is sized to its image and every border is solid
  const CToolRun dump = Run(LM_VRFDUMP, {first});
  ASSERT_EQ(dump.exit_code, 0) << dump.err;
  std::vector<std::string> texts;
  for (size_t at = 0; at < dump.out.size();) {
    const size_t end = dump.out.find('\n', at);
    const std::string line = dump.out.substr(at, end - at);
    texts.push_back(line.substr(line.rfind('\t') + 1));
    at = end + 1;
  }
  ASSERT_EQ(texts.size(), 5 + records.size());  // the version record, four others, the widgets
  // The widgets stand last in the manifest and so in the dump. Taking the texts from the end skips
  // the lines before them and keeps the order that the manifest function relies on.
  const std::vector<std::string> dumped(texts.end() - static_cast<std::ptrdiff_t>(records.size()), texts.end());
  // Compared as text, so the order of the fields and the form of the values count too: the colour
  // stays a quoted hexadecimal number and the radius keeps its fraction.
  EXPECT_NE(dumped[0].find(R"(["shad", {"slot": 3, "colour": "0xFF102030", "radius": 7.5, "x": -3, "y": 4, )"
                           R"("opacity": 128, "clip": 2, "layer": 0}])"),
            std::string::npos)
      << dumped[0];
  EXPECT_NE(dumped[6].find(R"(["tex+", [3000000100, 2]])"), std::string::npos) << dumped[6];
  const std::string second = folder_.Path("second.vrf");
  ASSERT_EQ(Run(LM_VRFPACK, {folder_.Write("second.json", manifest(dumped)), second}).exit_code, 0);
  EXPECT_EQ(lmtest::ReadBytes(first), lmtest::ReadBytes(second));
}

// Effect fields out of their ranges, classes without a chunk and missing targets are refused
// with the record, chunk and rule; what packs but will not show is a warning.
TEST_F(PackersTest, WidgetRecordRulesNameTheRecordChunkAndRule) {
  folder_.Write("knob.png", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0,
                                  4, 0, 0, 0, 3});
  const std::string knob = R"({"type": "imag", "id": 1, "name": "Knob", "file": "knob.png"}, )";
  // A given text becomes the whole "shad" value instead of being merged into the default block.
  // The cases that pass an object therefore spell out its fields and depart from a valid block in
  // one place.
  auto shadow = [](const std::string& edit) {
    std::string block = R"({"slot": 0, "colour": 0, "radius": 7.0, "x": 0, "y": 0, "opacity": 255, "clip": 0,
      "layer": 0})";
    return R"({"records": [{"type": "cowg", "id": 1, "name": "Panel", "chunks": [["shad", )" +
           (edit.empty() ? block : edit) + "]]}]}";
  };
  // Two forms of message are expected. A fault inside a chunk gives the record by its position, as
  // in "record 0", while a name that leads nowhere gives the record by its own name, as in "record
  // 'Pic'". Which chunks are allowed depends on the class: "wdgt" has no "shad", and "txwr"
  // belongs to "txwg" but not to "tewg".
  struct Case {
    std::string manifest;
    const char* message;
  } const kErrors[] = {
      {shadow(R"({"slot": 4, "colour": 0, "radius": 7.0, "x": 0, "y": 0, "opacity": 255, "clip": 0, "layer": 0})"),
       "record 0: chunk 0 'shad' field \"slot\" must lie in 0 to 3"},
      {shadow(R"({"slot": 0, "colour": 0, "radius": 7.0, "x": 0, "y": 0, "opacity": 255, "clip": 0, "layer": 3})"),
       "chunk 0 'shad' field \"layer\" must lie in 0 to 2"},
      {shadow(R"({"slot": 0, "colour": 0, "radius": 7.0, "x": 0, "y": 0, "opacity": 255, "layer": 0})"),
       "chunk 0 'shad' needs the field \"clip\""},
      {shadow(R"({"slot": 0, "colour": 0, "radius": 7.0, "x": 0, "y": 0, "opacity": 255, "clip": 0, "layer": 0,
         "blur": 1})"),
       "chunk 0 'shad' has no field \"blur\""},
      {shadow(R"({"slot": 0, "colour": "grey", "radius": 7.0, "x": 0, "y": 0, "opacity": 255, "clip": 0,
         "layer": 0})"),
       "chunk 0 'shad' field \"colour\" must be a colour"},
      {shadow("[0, 0]"), "chunk 0 'shad' is an effect block: an object of its fields"},
      {R"({"records": [{"type": "cowg", "id": 1, "chunks": [["grdf", {"slot": 0, "angle": 0.0, "blend": 7,
         "type": 0, "cx": 0.5, "cy": 0.5, "points": [], "opacity": 255, "layer": 0}]]}]})",
       "field \"blend\" must lie in 0 to 6"},
      {R"({"records": [{"type": "cowg", "id": 1, "chunks": [["grdf", {"slot": 0, "angle": 0.0, "blend": 0,
         "type": 3, "cx": 0.5, "cy": 0.5, "points": [], "opacity": 255, "layer": 0}]]}]})",
       "field \"type\" must lie in 0 to 2"},
      {R"({"records": [{"type": "cowg", "id": 1, "chunks": [["grdf", {"slot": 0, "angle": 0.0, "blend": 0,
         "type": 0, "cx": 0.5, "cy": 0.5, "points": [["0xFF000000", 1.25]], "opacity": 255, "layer": 0}]]}]})",
       "field \"points\" point 0: the position must lie in 0 to 1"},
      {R"({"records": [{"type": "cowg", "id": 1, "chunks": [["brde", {"slot": 0, "top": 0, "left": 0, "right": 0,
         "bottom": 0, "top_active": 2, "left_active": 1, "right_active": 1, "bottom_active": 1, "style": 0,
         "width": 1.0, "opacity": 255, "layer": 0}]]}]})",
       "field \"top_active\" is a flag: 0 or 1"},
      {R"({"records": [{"type": "wdgt", "id": 1, "chunks": [["shad", {}]]}]})",
       "chunk 0 'shad': no chunk of that tag in this class or its bases"},
      {R"({"records": [{"type": "rrwg", "id": 1, "chunks": [["imag", "Knob"]]}]})",
       "chunk 0 'imag': no chunk of that tag in this class or its bases"},
      {R"({"records": [{"type": "imwg", "id": 1, "chunks": [["txwr", 1]]}]})", "chunk 0 'txwr': no chunk"},
      {R"({"records": [{"type": "tewg", "id": 1, "chunks": [["txwr", 1]]}]})", "chunk 0 'txwr': no chunk"},
      {R"({"records": [{"type": "txwg", "id": 1, "chunks": [["tex+", 3000000100]]}]})",
       "chunk 0 'tex+' is [string id, variant]"},
      {R"({"records": [{"type": "txwg", "id": 1, "chunks": [["tex+", [3000000100, -1]]]}]})",
       "chunk 0 'tex+' is [string id, variant]"},
      {R"({"records": [{"type": "imwg", "id": 1, "name": "Pic", "chunks": [["imls", "Knob"]]}]})",
       "record 'Pic': chunk 'imls' names 'Knob', which no record of that type has"},
      {R"({"records": [)" + knob + R"({"type": "imlt", "id": 2, "name": "Knobs", "images": ["Knob"]},
         {"type": "mkwg", "id": 1, "name": "Mask", "chunks": [["imls", "Knobs"], ["stim", 1]]}]})",
       "record 'Mask': chunk 'imls' names 'Knobs', which no record of that type has"},  // masks take 'iml8'
      {R"({"records": [{"type": "txwg", "id": 1, "name": "Label", "chunks": [["txls", "Rows"]]}]})",
       "record 'Label': chunk 'txls' names 'Rows', which no record of that type has"},
      {R"({"records": [{"type": "imwg", "id": 1, "name": "Pic", "chunks": [["imag", "Gone"], ["stim", 1]]}]})",
       "record 'Pic': chunk 'imag' names 'Gone', which no record of that type has"},
  };
  for (const Case& c : kErrors) {
    SCOPED_TRACE(c.manifest);
    // This loop has to run before the one for warnings, which packs successfully to the same
    // out.vrf and leaves it there; the check for a missing file could not hold after that.
    const std::string output = folder_.Path("out.vrf");
    const CToolRun run = Run(LM_VRFPACK, {folder_.Write("bad.json", c.manifest), output});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(Exists(output));
  }

  // The frame comes from "xsiz" and "ysiz", with 0 for a size not given. The picture is 4 by 3, so
  // a frame of that size is quiet, and so are "stim" and a picture in a "txwg". With "xszr" at 1
  // the width depends on the parent and cannot match. If a chunk is repeated the last one counts:
  // "xszr" 1 and then 0 leaves the plain width of 4.
  const struct Warning {
    std::string manifest;
    const char* message;  // empty: no warning
  } kWarnings[] = {
      {R"({"records": [)" + knob + R"({"type": "imwg", "id": 2, "name": "Pic", "chunks": [["imag", "Knob"]]}]})",
       "record 'Pic': chunk 'imag' shows 'Knob' (4 by 3) in a frame of 0 by 0: the layout replaces the picture"},
      {R"({"records": [)" + knob + R"({"type": "mkwg", "id": 2, "name": "Pic", "chunks": [["imag", "Knob"],
         ["xsiz", 1.0], ["xszr", 1], ["ysiz", 3.0]]}]})",
       "in a frame of the parent's width by 3"},
      {R"({"records": [)" + knob + R"({"type": "imwg", "id": 2, "name": "Pic", "chunks": [["imag", "Knob"],
         ["xsiz", 4.0], ["ysiz", 3.0]]}]})",
       ""},
      {R"({"records": [)" + knob + R"({"type": "imwg", "id": 2, "name": "Pic", "chunks": [["xszr", 1], ["xszr", 0],
         ["imag", "Knob"], ["xsiz", 4.0], ["ysiz", 3.0]]}]})",
       ""},
      {R"({"records": [)" + knob + R"({"type": "imwg", "id": 2, "name": "Pic", "chunks": [["imag", "Knob"],
         ["stim", 1]]}]})",
       ""},
      {R"({"records": [)" + knob + R"({"type": "txwg", "id": 2, "name": "Label", "chunks": [["imag", "Knob"]]}]})",
       ""},
      {R"({"records": [{"type": "cowg", "id": 1, "name": "Panel", "chunks": [["brde", {"slot": 0, "top": 0,
         "left": 0, "right": 0, "bottom": 0, "top_active": 1, "left_active": 1, "right_active": 1,
         "bottom_active": 1, "style": 2, "width": 1.0, "opacity": 255, "layer": 0}]]}]})",
       "record 'Panel': chunk 0 'brde': the edge style and width are kept but not drawn"},
      {R"({"records": [{"type": "cowg", "id": 1, "name": "Panel", "chunks": [["brde", {"slot": 0, "top": 0,
         "left": 0, "right": 0, "bottom": 0, "top_active": 1, "left_active": 1, "right_active": 1,
         "bottom_active": 1, "style": 0, "width": 3.0, "opacity": 255, "layer": 0}]]}]})",
       "the edge style and width are kept but not drawn"},
  };
  for (const Warning& w : kWarnings) {
    SCOPED_TRACE(w.manifest);
    const std::string output = folder_.Path("out.vrf");
    const CToolRun run = Run(LM_VRFPACK, {folder_.Write("warn.json", w.manifest), output});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // A case without a message demands that the error text is completely empty, so an unrelated
    // warning fails it as well. Either way the exit code stays 0, because a warning does not stop
    // the packing.
    if (*w.message) {
      EXPECT_NE(run.err.find(std::string("vrfpack: warning: ")), std::string::npos) << run.err;
      EXPECT_NE(run.err.find(w.message), std::string::npos) << run.err;
    } else {
      EXPECT_EQ(run.err, "");
    }
  }
}

}  // namespace

namespace {

// Random chunk lists over every kind of value, worst cases among them (extreme whole numbers, the
// smallest and largest floats, negative zero, texts with line ends, bars and characters beyond the
// basic plane), pack, dump and pack again to the same bytes.
TEST_F(PackersTest, RandomWidgetRecordsRoundTripThroughTheDump) {
  using Json = nlohmann::json;
  // The fixed seed gives the same records on each run with the same standard library, so a failure
  // can be repeated. Adding a draw or moving one changes the values that come after it.
  std::mt19937 rng(2024);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
  // The edges of the float format: both largest values, the smallest normal and the smallest
  // subnormal one, and a negative zero. 16777217 is 2 to the power of 24 plus 1, which a float
  // cannot hold, so the constant is already 16777216 here.
  const float kFloats[] = {0.0f, -0.0f, 1.0f, 0.1f, -12.5f, std::numeric_limits<float>::max(),
                           -std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
                           std::numeric_limits<float>::denorm_min(), 3.14159274f, 1e-7f, 16777217.0f};
  const int64_t kInts[] = {0, 1, -1, INT32_MIN, INT32_MAX, 255, 256, 1000000};
  const std::string kTexts[] = {"", "a", "left", "two\nlines\r\n", "bar|in|it", "caf\u00e9 \u20ac \U0001F600",
                                "  spaces  ", std::string(300, 'x')};
  // One value in three is drawn at random and the others come from the table. The cast loses
  // nothing, as a double holds each float exactly, so a difference after the round trip comes from
  // the tools.
  auto a_float = [&]() -> Json {
    return pick(0, 2) == 0 ? Json(static_cast<double>(std::uniform_real_distribution<float>(-1e6f, 1e6f)(rng)))
                           : Json(static_cast<double>(kFloats[pick(0, std::size(kFloats) - 1)]));
  };
  auto an_int = [&]() -> Json { return pick(0, 1) ? Json(kInts[pick(0, std::size(kInts) - 1)]) : Json(pick(-99, 99)); };
  auto a_colour = [&]() -> Json {
    // Two characters for "0x", eight digits and the closing zero make 11.
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(rng()));
    return text;
  };
  auto a_text = [&]() -> Json { return kTexts[pick(0, std::size(kTexts) - 1)]; };
  // "slot" and "layer" stay within the ranges the packer enforces, 0 to 3 and 0 to 2. The offsets,
  // the opacity and "clip" take arbitrary whole numbers, which must be stored unchanged. clip is
  // false for "ctot", whose block does not have that field.
  auto a_shadow = [&](bool clip) {
    Json block = {{"slot", pick(0, 3)}, {"colour", a_colour()}, {"radius", a_float()}, {"x", an_int()},
                  {"y", an_int()},      {"opacity", an_int()},  {"layer", pick(0, 2)}};
    if (clip) block["clip"] = an_int();
    return block;
  };
  auto a_points = [&]() {
    // The points are pushed into an array one by one. In a single brace list, pairs that begin
    // with a string would be turned into an object by nlohmann/json. An empty list of points is a
    // possible outcome and has to pack too.
    Json points = Json::array();
    for (int i = pick(0, 5); i > 0; --i)
      points.push_back({a_colour(), static_cast<double>(std::uniform_real_distribution<float>(0.0f, 1.0f)(rng))});
    return points;
  };
  // A maker returns one chunk as a pair of tag and value. The tags are ones that a "txwg" record
  // accepts, as the records below are all of that class. Borders keep style 0 and width 1.0, the
  // values that bring no warning.
  std::vector<std::function<Json()>> makers = {
      [&] { return Json::array({"vsbl", pick(0, 1)}); },
      [&] { return Json::array({"opac", an_int()}); },
      [&] { return Json::array({"xszr", an_int()}); },
      [&] { return Json::array({"xpos", a_float()}); },
      [&] { return Json::array({"ysiz", a_float()}); },
      [&] { return Json::array({"colr", a_colour()}); },
      [&] { return Json::array({"text", a_text()}); },
      [&] { return Json::array({"font", a_text()}); },
      [&] { return Json::array({"fpsz", a_float()}); },
      [&] { return Json::array({"txwr", pick(0, 1)}); },
      [&] { return Json::array({"tex+", Json::array({rng() % 2 ? uint64_t{UINT32_MAX} : uint64_t{rng()}, pick(0, 9)})}); },
      [&] { return Json::array({"usrd", std::to_string(pick(0, 7)) + (pick(0, 1) ? "|real|" : "|int|") + "7"}); },
      [&] { return Json::array({"shad", a_shadow(true)}); },
      [&] { return Json::array({"glow", a_shadow(true)}); },
      [&] { return Json::array({"ctot", a_shadow(false)}); },
      [&] {
        return Json::array({"brde", {{"slot", pick(0, 3)}, {"top", a_colour()}, {"left", a_colour()},
                                     {"right", a_colour()}, {"bottom", a_colour()}, {"top_active", pick(0, 1)},
                                     {"left_active", pick(0, 1)}, {"right_active", pick(0, 1)},
                                     {"bottom_active", pick(0, 1)}, {"style", 0}, {"width", 1.0},
                                     {"opacity", an_int()}, {"layer", pick(0, 2)}}});
      },
      [&] {
        return Json::array({"grdf", {{"slot", pick(0, 3)}, {"angle", a_float()}, {"blend", pick(0, 6)},
                                     {"type", pick(0, 2)}, {"cx", a_float()}, {"cy", a_float()},
                                     {"points", a_points()}, {"opacity", an_int()}, {"layer", pick(0, 2)}}});
      },
  };
  Json records = Json::array();
  for (int r = 0; r < 60; ++r) {
    Json chunks = Json::array();
    // A record gets 0 to 12 chunks, so empty lists occur. The makers are drawn with repetition, so
    // a tag can come up several times in one record, and the repeats must survive the round trip
    // in their order.
    for (int i = pick(0, 12); i > 0; --i) chunks.push_back(makers[static_cast<size_t>(pick(0, makers.size() - 1))]());
    records.push_back({{"type", "txwg"}, {"id", r}, {"name", "R" + std::to_string(r)}, {"chunks", chunks}});
  }
  const std::string first = folder_.Path("first.vrf");
  const CToolRun packed =
      Run(LM_VRFPACK, {folder_.Write("first.json", Json{{"records", records}}.dump()), first});
  ASSERT_EQ(packed.exit_code, 0) << packed.err;
  const CToolRun dump = Run(LM_VRFDUMP, {first});
  ASSERT_EQ(dump.exit_code, 0) << dump.err;
  Json again = Json::array();
  size_t at = 0;
  // There is no version in the manifest, so the dump has one line for each record and line r
  // belongs to record r. Type, id and name are set again from r; only the chunks are taken from
  // the dump.
  for (int r = 0; r < 60; ++r) {
    const size_t end = dump.out.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    const std::string line = dump.out.substr(at, end - at);
    at = end + 1;
    // The last argument turns exceptions off: text that is not JSON gives a discarded value, and
    // the check below can then show the line at fault.
    const Json chunks = Json::parse(line.substr(line.rfind('\t') + 1), nullptr, false);
    ASSERT_FALSE(chunks.is_discarded()) << line;
    again.push_back({{"type", "txwg"}, {"id", r}, {"name", "R" + std::to_string(r)}, {"chunks", chunks}});
  }
  const std::string second = folder_.Path("second.vrf");
  const CToolRun repacked = Run(LM_VRFPACK, {folder_.Write("second.json", Json{{"records", again}}.dump()), second});
  ASSERT_EQ(repacked.exit_code, 0) << repacked.err;
  // Comparing bytes is stricter than comparing numbers: 0.0 and -0.0 are equal as floats but
  // differ in their sign bit, so a lost minus sign shows up here.
  EXPECT_EQ(lmtest::ReadBytes(first), lmtest::ReadBytes(second));

  // Floats the file cannot hold as written are refused rather than stored as infinities.
  for (const char* number : {"1e39", "-3.5e38"}) {
    // The number is pasted in as text, so the packer sees it as written. The largest float is
    // about 3.4e38, so both values lie just outside its range although a double, which a JSON
    // reader uses, holds them easily.
    const std::string manifest =
        std::string(R"({"records": [{"type": "wdgt", "id": 1, "chunks": [["xsiz", )") + number + "]]}]}";
    const CToolRun run = Run(LM_VRFPACK, {folder_.Write("huge.json", manifest), folder_.Path("huge.vrf")});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("chunk 0 'xsiz' must be a number within the float range"), std::string::npos) << run.err;
  }
}

}  // namespace
