/*
 * Answers font lookups from a scripted table and a fallback path, counting misses too; the one
 * static instance keeps its script and count between callers until Reset clears them.
 */
#include "host/font_locator.h"

#include "host/services.h"

namespace host {

bool ScriptedFontLocator::Locate(const std::string& name, std::string& path) {
  ++lookups_;
  const auto found = faces_.find(name);
  if (found == faces_.end()) return false;
  path = found->second;
  return true;
}

bool ScriptedFontLocator::LocateFallback(std::string& path) {
  ++lookups_;
  if (fallback_.empty()) return false;
  path = fallback_;
  return true;
}

void ScriptedFontLocator::Reset() {
  faces_.clear();
  fallback_.clear();
  lookups_ = 0;
}

ScriptedFontLocator& GetHeadlessFontLocator() {
  static ScriptedFontLocator locator;
  return locator;
}

}  // namespace host
