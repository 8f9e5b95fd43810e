#pragma once
// A glow that follows the pointer: an effect's opacity eased up to a level while its widget lies
// under the pointer and back to nothing after, on the widget's time step.

class CTimeStep;
class CWidgetEffectBase;

struct CHoverGlow {
  float level;         // the opacity while the pointer is over
  float in_interval;   // milliseconds per step on the way up
  float out_interval;  // and on the way down
};

// One heartbeat's step: retargets the time step when the pointer came or went (ticks asked for
// until it arrives) and gives the effect the step's present opacity.
void FollowHover(CTimeStep* step, CWidgetEffectBase* glow, bool over, const CHoverGlow& pace);
