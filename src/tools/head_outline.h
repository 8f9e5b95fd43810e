#pragma once
// The outline of a tool head over the canvas for one pose: which shapes each tool shows, the
// rectangles that must be redrawn to put the picture back under them, and their drawing. View
// pixels; the angle in radians.

#include <cstdint>
#include <vector>

#include "foundation/geometry.h"
#include "tools/head_band.h"
#include "tools/tool_head_shapes.h"

struct CHeadOutlinePose {
  int32_t tool_id;
  float cx, cy;
  float half_size;
  float half_length;
  float angle;
  float tilt;
  int32_t pen_down;
  int32_t first_touch;  // the pen went down with this pose
};

struct CHeadPart {
  enum Kind : int32_t { kRing, kFlat, kSpray, kSegment };
  Kind kind;
  CPointF centre;  // a segment's first end
  CPointF end;     // a segment's second end
  float radius;    // ring, spray
  CFlatEllipse flat;
  CSprayEllipse spray;
};

inline constexpr int32_t kMaxHeadParts = 8;
struct CHeadParts {
  CHeadPart part[kMaxHeadParts];
  int32_t count = 0;
};

// What the pose draws, and what it marks: what it draws and, for the knife and the roller, the
// shapes the pen's next state may leave behind.
CHeadParts DrawnHeadParts(const CHeadOutlinePose& pose);
CHeadParts MarkedHeadParts(const CHeadOutlinePose& pose);

// The shape's corner points (the flat brush's and the roller's rectangle, the knife's blade ends,
// the spray ellipse's box); answers how many, 0 for tools without them.
int32_t HeadCornerPoints(const CHeadOutlinePose& pose, CPointF points[4]);

void DrawHeadPart(const CHeadTarget& target, const CClipI& clip, const CHeadPart& part, const CHeadLights& lights);
// Appends rectangles covering every pixel DrawHeadPart may change.
void MarkHeadPart(const CHeadPart& part, std::vector<CRect>* rects);
