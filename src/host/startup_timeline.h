#pragma once
// A timeline of the program's start for bench/idle_startup.sh: with LM_STARTUP_TIMELINE set in the
// environment, each stage's first note writes "lumivor-startup <wall-clock ns> <stage>" to stderr,
// on the wall clock so that the script can place it against the moment it started the program.
// Without the variable a note costs one flag test.

namespace host {

// Notes the stage the first time it is named; later notes of the same name write nothing.
void NoteStartupStage(const char* stage);

}  // namespace host
