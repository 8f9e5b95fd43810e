#pragma once
// The geometry of the tool heads shown over the canvas: the spray ellipse of the airbrush and the
// glitter gun (whose spots share it), and the pose's tilt and angle. View pixels and radians
// unless a name says turns. Sines and cosines come from the start-up table (BuildSinCosTable).

#include <cstdint>

#include "foundation/geometry.h"

struct CSinCos {
  float sin;
  float cos;
};

// The table's pair at `radians` (any value; reduced to 0..2pi), interpolated linearly.
CSinCos TableSinCos(float radians);

// The spray ellipse of radius `radius` at tilt `tilt` (0..1) turned by `turn`: a circle when
// upright, stretched across and pushed forward as the pen tilts.
struct CSprayEllipse {
  float radius;
  float tilt;
  CSinCos turn;
};

// Its distance measure at the offset (dx, dy) from the pen: equal to the radius on the outline.
float SprayEllipseDistance(const CSprayEllipse& e, float dx, float dy);

// How far the centre of the outline lies ahead of the pen.
float SprayEllipseShift(const CSprayEllipse& e);

// The outline's point at the angle `a` (radians) of its own parameter, relative to the pen.
CPointF SprayEllipsePoint(const CSprayEllipse& e, float a);

// Bounding box of the outline relative to the pen, grown by `grow` on each side.
struct CBoxF {
  float left, top, right, bottom;
};
CBoxF SprayEllipseBounds(const CSprayEllipse& e, float grow);

// The flat brush's ellipse: semi-axes `along` the turn and `across` it.
struct CFlatEllipse {
  float along;
  float across;
  CSinCos turn;
};

// The bounding box of the rectangle the ellipse lies in, turned with it, grown by `grow`.
CBoxF FlatEllipseBounds(const CFlatEllipse& e, float grow);

// The bounding box of the segment from p to q, grown by `grow` on each side.
CBoxF SegmentBounds(CPointF p, CPointF q, float grow);

// The point (x, y) turned by `turn` and moved to (cx, cy).
CPointF TurnPoint(float x, float y, CSinCos turn, float cx, float cy);

// What the pose needs of the tool and the pen to turn the head.
struct CHeadTurnInput {
  int32_t tool_id;
  float pen_angle;        // the sample's, in turns
  float pen_tilt;         // the sample's, 0..1 (1 upright)
  int32_t down_travelled; // the pen is down and the head has moved
  float dir_x, dir_y;     // the stroke direction
  float spray;            // the spray setting of the airbrush and the glitter gun, else unused
  int32_t side;           // the tool's side flag
};

struct CHeadTurn {
  float tilt;
  float angle;  // in turns, 0..1 (both ends one direction)
};

// The pose's tilt and angle: the pen's own, but the stroke direction where the head stands
// upright; the roller, the knife and the oil brush stand upright while they paint; the spray
// setting tilts the spray tools.
CHeadTurn PoseHeadTurn(const CHeadTurnInput& in);

// The head angle in radians, 0..2pi, for an angle in turns on a view turned by `view_turns`.
float HeadAngle(float angle_turns, float view_turns);
