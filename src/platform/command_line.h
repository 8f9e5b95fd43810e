#pragma once
// The command line the application's start receives: every argument after the program's name,
// trimmed of blanks and line ends, in double quotes, separated by single spaces ("" for none).

#include "foundation/result.h"

class gCString;

// `args` are the UTF-8 arguments without the program's name. 0, or 5 with `line` empty.
gResult BuildCommandLine(const char* const* args, int count, gCString& line);
