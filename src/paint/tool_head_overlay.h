#pragma once
// CToolHeadOverlay: draws the virtual tool head over a drawn part of the canvas (the cursor manager
// implements it; the canvas finds it on the root of its widget).

#include "foundation/geometry.h"

class CImage;

class CToolHeadOverlay {
 public:
  virtual ~CToolHeadOverlay() = default;
  virtual void DrawToolHead(CImage* target, const CRect& rect) = 0;
};
