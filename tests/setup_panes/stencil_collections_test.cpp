// The stencil picker's collections over temporary folders: which files count, how the shipped
// and the user's folders form collections, the default collection, the recent stencils, new
// collections and the folders that cannot be used.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/resources/resource_lists_app.h"
#include "pane_harness.h"
#include "setup_panes/frisket_picker.h"

namespace lmtest {
namespace {

namespace fs = std::filesystem;

// A 4 x 3 PNG.
constexpr char kPng[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x04\x00\x00\x00\x03\x08\x06\x00"
    "\x00\x00\xb4\xf4\xae\xc6\x00\x00\x00\x11\x49\x44\x41\x54\x78\x9c\x63\x60\x60\x60\xf8\x8f\x86\x09\x08\x00\x00"
    "\x1f\x22\x0b\xf5\x17\xa6\xbb\x4a\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";

// Missing parent folders are made first, so a test can name a nested file directly. The unnamed
// stream is closed at the end of its statement, so the bytes are in the file before the caller
// scans.
void Write(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}
// The length is given because the picture contains zero bytes, at which a plain C string would
// stop; the 1 taken off is the literal's closing zero.
void WritePng(const std::string& path) { Write(path, std::string(kPng, sizeof kPng - 1)); }

std::string Utf8(const gCString& text) { return text.GetAscii(); }
gCString Wide(const std::string& text) {
  gCString wide;
  wide.SetAscii(text.c_str());
  return wide;
}

// Gives each test a picker whose shipped folder lies in the temporary config folder. Neither
// stencil folder is made here: a test creates what it needs and then calls ScanCollections, since
// Names and Entries only read what the picker holds.
class StencilCollectionsTest : public PaneHarness {
 protected:
  void SetUp() override {
    PaneHarness::SetUp();
    ASSERT_EQ(Start(), kResultSuccess);
    // Both roots end in a slash, so tests append relative names directly.
    root_ = config_.path() + "shipped/Stencils/";
    user_ = config_.ProgramFolder() + "Stencils/";
    picker_ = std::make_unique<CLM3FrisketPicker>();
    // Must come before the first scan; otherwise the picker would use the stencils shipped beside
    // the program.
    picker_->SetProgramStencilFolder(gCFolderRef(Wide(root_)));
  }
  void TearDown() override {
    // Undoes SetUp in reverse, so the picker is gone before the harness it was started under is
    // taken down.
    picker_.reset();
    PaneHarness::TearDown();
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int32_t i = 0; i < picker_->GetCollectionFolders().GetCount(); ++i)
      names.push_back(Utf8(picker_->GetCollectionFolders()[i]->GetName()));
    return names;
  }
  // The entries of the view as paths below the config folder (the built-in stencil by name).
  std::vector<std::string> Entries(int32_t view) {
    // Fills the picker's file list for this view. Tests compare whole lists over several views in
    // a row, so entries of the previous view must not linger.
    picker_->ListViewEntries(view);
    std::vector<std::string> entries;
    for (int32_t i = 0; i < picker_->GetStencilFiles().GetCount(); ++i) {
      std::string path = Utf8(picker_->GetStencilFiles()[i]->GetFullPath());
      // Searching backwards from position 0 can match only at the start, which makes this a prefix
      // test. A path without the prefix, such as "Ruler", is kept whole.
      if (path.rfind(config_.path(), 0) == 0) path = path.substr(config_.path().size());
      entries.push_back(path);
    }
    return entries;
  }
  std::string Shipped(const std::string& name) const { return "shipped/Stencils/" + name; }
  std::string User(const std::string& name) const {
    return (config_.ProgramFolder() + "Stencils/" + name).substr(config_.path().size());
  }

  std::string root_;
  std::string user_;
  std::unique_ptr<CLM3FrisketPicker> picker_;
};

// The user's "leaves" pairs with the shipped "Leaves" regardless of case and so gets no entry of
// its own, while "Animals" is listed although empty. The resulting views are 0 Standard, 1
// Stencils, 2 Leaves, 3 Animals and 4 Zoo.
TEST_F(StencilCollectionsTest, ShippedAndUserFoldersFormTheCollectionsDefaultFirst) {
  WritePng(root_ + "Leaves/oak.png");
  Write(root_ + "Leaves/notes.txt", "not a picture");
  WritePng(root_ + "Standard/circle.png");
  WritePng(user_ + "leaves/birch.png");
  WritePng(user_ + "Zoo/cat.png");
  WritePng(user_ + "Zoo/dog.png");
  fs::create_directories(user_ + "Animals");
  ASSERT_EQ(picker_->ScanCollections(), kResultSuccess);
  // The default collection first, then the shipped folder and its other folders, then the
  // user's folders that pair with none, in listing order.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Standard", "Stencils", "Leaves", "Animals", "Zoo"}));
  const struct {
    int32_t view;
    std::vector<std::string> entries;
  } views[] = {// Only the picture; the shipped file before the user's of the same name in another case.
               {2, {Shipped("Leaves/oak.png"), User("leaves/birch.png")}},
               // The built-in stencil leads the default collection.
               {0, {"Ruler", Shipped("Standard/circle.png")}},
               {1, {}},
               {3, {}},
               {4, {User("Zoo/cat.png"), User("Zoo/dog.png")}},
               // The canvas view has no entries; the recent view none yet.
               {CLM3FrisketPicker::kViewCanvas, {}},
               {CLM3FrisketPicker::kViewRecent, {}}};
  for (const auto& v : views) EXPECT_EQ(Entries(v.view), v.entries) << v.view;
  // The user's stencil folder pairs with the shipped one of its name.
  ASSERT_NE(picker_->GetUserFolders()[1], nullptr);
  EXPECT_EQ(Utf8(picker_->GetUserFolders()[1]->GetPath()), user_);
  // User folders run parallel to the collections, with null where there is no partner; here the
  // user has no "Standard".
  EXPECT_EQ(picker_->GetUserFolders()[0], nullptr);
  EXPECT_TRUE(MessageBoxTexts().empty());
  // A scan must not create a folder inside the shipped one.
  EXPECT_FALSE(fs::exists(root_ + "Stencils"));
}

TEST_F(StencilCollectionsTest, TheProgramShipsTheDefaultCollectionBesideIt) {
  // No stencil folder is set on this picker, so it scans the real one, and the test depends on the
  // files shipped with the program.
  CLM3FrisketPicker shipped;
  shipped.ScanCollections();
  // Guards the two indexed reads below.
  ASSERT_GE(shipped.GetCollectionFolders().GetCount(), 2);
  EXPECT_EQ(Text(shipped.GetCollectionFolders()[0]->GetName()), Text(GetAppString(CLM3FrisketPicker::kDefaultCollectionText, 0)));
  EXPECT_EQ(Text(shipped.GetCollectionFolders()[1]->GetName()), Text(GetAppString(CLM3FrisketPicker::kFolderText, 0)));
  shipped.ListViewEntries(0);
  std::vector<std::string> names;
  for (int32_t i = 0; i < shipped.GetStencilFiles().GetCount(); ++i) names.push_back(Utf8(shipped.GetStencilFiles()[i]->GetBaseName()));
  EXPECT_EQ(names, (std::vector<std::string>{"Ruler", "Circle", "Ellipse", "French curve"}));
}

TEST_F(StencilCollectionsTest, WithoutShippedStencilsTheUsersDefaultCollectionIsMadeAndNeverItsOwnPair) {
  WritePng(user_ + "Zoo/cat.png");
  // The first pass creates the user's "Standard"; the second finds it already there and must
  // neither list it twice nor pair it with itself.
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(picker_->ScanCollections(), kResultSuccess);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Standard", "Zoo"})) << pass;
    EXPECT_TRUE(fs::is_directory(user_ + "Standard"));
    EXPECT_EQ(picker_->GetUserFolders()[0], nullptr) << pass;
    EXPECT_EQ(Entries(0), std::vector<std::string>{"Ruler"}) << pass;
  }
  // Nothing is made where the shipped stencils would be.
  EXPECT_FALSE(fs::exists(root_));
  EXPECT_TRUE(MessageBoxTexts().empty());
}

TEST_F(StencilCollectionsTest, TheDefaultViewIsTheRecentOneOnceAStencilWasUsed) {
  fs::create_directories(root_ + "Leaves");
  fs::create_directories(root_ + "Standard");
  picker_->ScanCollections();
  // Default first, then the shipped folder itself, makes "Leaves" number 2. Names match without
  // regard to case but only as a whole, so "Lea" finds nothing.
  EXPECT_EQ(picker_->FindCollectionByName(gCString(u"LEAVES")), 2);
  EXPECT_EQ(picker_->FindCollectionByName(gCString(u"standard")), 0);
  EXPECT_EQ(picker_->FindCollectionByName(gCString(u"Lea")), -1);
  EXPECT_EQ(picker_->ResolveDefaultView(), 0);
  gCFRef used(CLM3FrisketPicker::BuiltInName());
  picker_->AddRecentStencil(&used);
  EXPECT_EQ(picker_->ResolveDefaultView(), CLM3FrisketPicker::kViewRecent);
  EXPECT_EQ(Entries(CLM3FrisketPicker::kViewRecent), std::vector<std::string>{"Ruler"});
}

TEST_F(StencilCollectionsTest, RecentStencilsKeepTheirFirstPlaceHoldTenAndRestoreWhatStillExists) {
  // The test creates none of these files: adding does not check that a path exists, only restoring
  // does.
  auto add = [this](const std::string& path) {
    gCFRef entry(Wide(path));
    picker_->AddRecentStencil(&entry);
  };
  auto recent = [this] {
    CArrayT<gCString> paths;
    picker_->GetStencilPaths(&paths);
    std::vector<std::string> texts;
    for (int32_t i = 0; i < paths.GetCount(); ++i) texts.push_back(Utf8(paths[i]));
    return texts;
  };
  add("/a.png");
  add("/b.png");
  add("/a.png");
  EXPECT_EQ(recent(), (std::vector<std::string>{"/a.png", "/b.png"}));
  // Nine more after a and b make eleven, one above the limit of ten, so the oldest, "/a.png",
  // drops out although it was used again after "/b.png".
  for (int i = 0; i < 9; ++i) add("/s" + std::to_string(i) + ".png");
  std::vector<std::string> expected{"/b.png"};
  for (int i = 0; i < 9; ++i) expected.push_back("/s" + std::to_string(i) + ".png");
  EXPECT_EQ(recent(), expected);

  // At the next start: the built-in stencil stays, a deleted file goes, duplicates collapse.
  WritePng(user_ + "kept.png");
  CArrayT<gCString> stored;
  for (const std::string& text : {std::string("Ruler"), config_.path() + "gone.png", user_ + "kept.png", std::string("Ruler")})
    stored.Append(Wide(text));
  CLM3FrisketPicker fresh;
  fresh.RestoreRecentStencils(stored);
  CArrayT<gCString> restored;
  fresh.GetStencilPaths(&restored);
  ASSERT_EQ(restored.GetCount(), 2);
  EXPECT_EQ(Utf8(restored[0]), "Ruler");
  EXPECT_EQ(Utf8(restored[1]), user_ + "kept.png");
  // The array is appended to, never emptied.
  fresh.GetStencilPaths(&restored);
  EXPECT_EQ(restored.GetCount(), 4);
}

TEST_F(StencilCollectionsTest, ANewCollectionNestsAtColonsAndRefusesNamesThatLeaveTheStencilFolder) {
  picker_->ScanCollections();
  // This scan has also created the user's folder, which the directory counts below need in order
  // to open it.
  const int32_t before = picker_->GetCollectionFolders().GetCount();
  ASSERT_EQ(picker_->NewCollection(gCString(u"Trees:Pines")), kResultSuccess);
  EXPECT_TRUE(fs::is_directory(user_ + "Trees/Pines"));
  ASSERT_EQ(picker_->GetCollectionFolders().GetCount(), before + 1);
  // Only the innermost folder becomes a collection; "Trees" gets no entry.
  EXPECT_EQ(Names().back(), "Pines");
  EXPECT_EQ(picker_->GetUserFolders().GetCount(), before + 1);
  EXPECT_TRUE(MessageBoxTexts().empty());

  // Covers parent steps, an absolute path, a backslash, empty and blank names, an empty part after
  // a colon and a control character. A name is refused as a whole: "a:..:b" must not leave "a"
  // behind, which the folder count would show.
  for (const char16_t* name : {u"..", u"../x", u"/abs", u"a\\b", u"", u"  ", u"a:", u"a:..:b", u"tab\there"}) {
    const size_t boxes = MessageBoxTexts().size();
    const auto listed = std::distance(fs::directory_iterator(user_), fs::directory_iterator());
    // A refusal still returns success; the message box is the only sign of it.
    EXPECT_EQ(picker_->NewCollection(gCString(name)), kResultSuccess);
    EXPECT_EQ(MessageBoxTexts().size(), boxes + 1) << Utf8(gCString(name));
    EXPECT_EQ(std::distance(fs::directory_iterator(user_), fs::directory_iterator()), listed);
    EXPECT_EQ(picker_->GetCollectionFolders().GetCount(), before + 1);
  }
  // Where "../x" would have landed, one level above the stencil folder.
  EXPECT_FALSE(fs::exists(config_.ProgramFolder() + "x"));
  EXPECT_FALSE(fs::exists("/abs"));
}

TEST_F(StencilCollectionsTest, UnusableFoldersAreReported) {
  // No shipped stencils and no user folder (its place is taken by a file).
  picker_.reset();
  const std::string blocked = config_.path() + "blocked";
  Write(blocked, "a file");
  // The user's folder is found through this variable. With a regular file in its place no folder
  // can be created below it, even by root.
  setenv("XDG_CONFIG_HOME", blocked.c_str(), 1);
  picker_ = std::make_unique<CLM3FrisketPicker>();
  picker_->SetProgramStencilFolder(gCFolderRef(Wide(root_)));
  EXPECT_EQ(picker_->ScanCollections(), kResultSuccess);
  EXPECT_EQ(picker_->GetCollectionFolders().GetCount(), 0);
  ASSERT_EQ(MessageBoxTexts().size(), 1u);
  EXPECT_NE(MessageBoxTexts()[0].find(Text(GetAppString(CLM3FrisketPicker::kFoldersUnusableText, 0))),
            std::u16string::npos);
  // Nor can a collection be made.
  picker_->NewCollection(gCString(u"Trees"));
  // The count is cumulative: one box from the scan and one from this call.
  EXPECT_EQ(MessageBoxTexts().size(), 2u);
  // The environment belongs to the whole process, so it is pointed back at the harness's folder.
  setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
}

TEST_F(StencilCollectionsTest, AShippedFolderThatCannotBeListedIsTheOnlyCollection) {
  // Permission bits do not stop root from listing, so the failure could not be produced.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  fs::create_directories(root_ + "Leaves");
  // Without the read bit the folder can still be entered and seen to exist, but listing it fails.
  fs::permissions(root_, fs::perms::owner_write | fs::perms::owner_exec);
  picker_->ScanCollections();
  // Restored before the checks, so the temporary folder can be removed whatever their outcome.
  fs::permissions(root_, fs::perms::owner_all);
  EXPECT_EQ(Names(), std::vector<std::string>{"Stencils"});
  EXPECT_EQ(picker_->GetUserFolders().GetCount(), 1);
  EXPECT_EQ(MessageBoxTexts().size(), 1u);
}

}  // namespace
}  // namespace lmtest
