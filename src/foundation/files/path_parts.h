#pragma once
// Taking a path text apart into drive, folder, name and extension, and putting it back together.
// Both '/' and '\' separate folders when reading; the system writes '/'. A drive is a letter and
// ':' at the start, kept so that such texts still split as they always did.

#include <string>

#include "foundation/wide_string.h"

inline constexpr char16_t kPathSeparator = u'/';
// A file name or an extension holds at most this many characters; a folder part or a whole path
// less than the platform's path limit.
inline constexpr int32_t kMaxNamePart = 255;
inline constexpr int32_t kMaxPathLength = 4096;

inline bool IsPathSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

// Any output may be null. 6 for an empty text (outputs untouched); otherwise 0, with every
// output empty when a part is too long.
gResult SplitPath(const gCString& path, gCString* drive, gCString* folder, gCString* name, gCString* extension);
// The empty text when the joined path would reach kMaxPathLength.
gCString MakePath(const gCString& drive, const gCString& folder, const gCString& name, const gCString& extension);

// The text as the operating system takes it: UTF-8, with '\\' read as the separator it is in
// the system's own texts.
std::string ToNativePath(const gCString& path);
