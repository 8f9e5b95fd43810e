#pragma once
// Timed work asks the run loop for its heartbeat here. While any work has asked for ticks up to a
// time still ahead, the tick comes every 3 ms; once none has, the loop rests without waking until
// an event from the desktop or a post from another thread arrives. Fades, time tracks,
// transitions, animations, sounds, transfers and drags call KeepTickingUntil when they start and,
// if they run on, again from their heartbeat; none of them needs to know about the tick thread.
// User-interface thread only.

#include <cstdint>

// Ticks keep coming at least until the millisecond clock (host::GetClock) reaches `until_ms`; a
// later time asked for before stays.
void KeepTickingUntil(uint32_t until_ms);
// Whether some work asked for ticks beyond `now_ms`.
bool IsTickingRequested(uint32_t now_ms);
// Forgets every request, as at the start of the program.
void ForgetTickingRequests();
