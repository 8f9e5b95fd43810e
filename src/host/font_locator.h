#pragma once
// host::FontLocator: turns a face name into the font file the system holds for it. The headless
// default answers from a script; the desktop backend installs the fontconfig one. Paths are
// UTF-8, as the font engine takes them. User-interface thread only.

#include <map>
#include <string>

namespace host {

class FontLocator {
 public:
  virtual ~FontLocator() = default;
  // The file of face `name` itself (UTF-8): true with `path` set, false (path untouched) when the
  // system holds no face of that name.
  virtual bool Locate(const std::string& name, std::string& path) = 0;
  // The face used for names the system lacks (the substitute for Arial): true with `path` set.
  virtual bool LocateFallback(std::string& path) = 0;
};

// Answers from what a test scripted: exact names only, letter case counting.
class ScriptedFontLocator : public FontLocator {
 public:
  bool Locate(const std::string& name, std::string& path) override;
  bool LocateFallback(std::string& path) override;

  void Add(const std::string& name, const std::string& path) { faces_[name] = path; }
  // An empty path: no fallback.
  void SetFallback(const std::string& path) { fallback_ = path; }
  // Calls of Locate and LocateFallback since the last Reset.
  int lookups() const { return lookups_; }
  // No faces, no fallback, no lookups.
  void Reset();

 private:
  std::map<std::string, std::string> faces_;
  std::string fallback_;
  int lookups_ = 0;
};

// Through fontconfig, which needs no display: a family equal to the name ignoring case, with a
// trailing " Bold", " Italic" or " Bold Italic" taken as weight and slant; the fallback is
// fontconfig's substitute for "Arial".
FontLocator& GetFontconfigLocator();

// The headless default, which every test's reset empties.
ScriptedFontLocator& GetHeadlessFontLocator();
// The installed locator.
FontLocator& GetFontLocator();

}  // namespace host
