#pragma once
// CLM3Renderer: what the compositor needs besides the document: the lights that shade paint
// relief, the row buffers in which heights and gloss are gathered, the relief switch and the view
// record of the view tools. ReliefNormal and LightColour are the shading itself, also used by the
// tool-head overlay with normals of its own.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/cmd_target.h"
#include "foundation/result.h"
#include "imaging/image.h"

struct CNormal {
  float x = 0.0f;
  float y = 0.0f;
  float z = -1.0f;
};

// One light: its intensity in the top byte of the colour, its direction and the half vector
// between it and the viewer (0, 0, 1), and a gloss highlight of a sharpness and strength.
struct CLightRecord {
  CLightRecord();

  uint32_t colour;
  float half[3];
  float direction[3];
  int32_t level;
  int32_t gloss_on;
  float gloss_exponent;
  float gloss_strength;
};
static_assert(sizeof(CLightRecord) == 44, "a light record is 44 bytes");

// The transform a view tool is dragging.
struct CViewRecord {
  float angle = 0.0f;
  float scale = 1.0f;
  float offset_x = 0.0f;
  float offset_y = 0.0f;
  int32_t value1 = 0;
  int32_t value2 = 0;
};

// The surface normal for height differences gx (left minus right) and gy (above minus below):
// (gx, gy, -112680) made unit length; 112680 height units across tilt the surface by 45 degrees.
CNormal ReliefNormal(double gx, double gy);

// CLM3Renderer::LightColour over a list of lights of its own.
uint32_t ShadeWithLights(const CLightRecord* lights, int32_t count, uint32_t colour, const CNormal& normal,
                         int32_t gloss);

class CLM3Renderer : public gCCmdTarget {
 public:
  CLM3Renderer();
  ~CLM3Renderer() override;

  // The key and fill lights of paint relief, in place of any others. 0, or kResultOutOfMemory when
  // the list cannot grow (it then holds the lights appended so far).
  gResult SetupLights();
  void GetViewRecord(CViewRecord* record) const { *record = view_; }

  // The colour lit by every light at the normal, with a highlight `gloss` strong (0 none). The
  // alpha stays; light beyond full scale spills into the other channels, lightening the colour.
  uint32_t LightColour(uint32_t colour, const CNormal& normal, int32_t gloss) const;
  // The compositor's lighting of one target row over xmin..xmax: the heights of a pixel are its
  // height plus its grain, of the rows above, at and below it (three rows each, equal at the
  // canvas's top and bottom), read one pixel to either side (one-sided at the row's ends 0 and
  // width - 1), their differences taken in 32 bits; the gloss is bits 16..23 of the gloss row.
  // Bit for bit LightColour at ReliefNormal, vectorised for the two standard lights.
  void LightRow(const uint32_t* const heights[3], const uint32_t* const grains[3], const uint32_t* gloss,
                uint32_t* target, int32_t width, int32_t xmin, int32_t xmax) const;
  // LightRow's lighting of n pixels from the heights and grains it reads for each: at the
  // columns left and right of it in its own row (indices 0, 1) and at its column in the rows
  // above and below (2, 3); the gloss and target are the n pixels'.
  void LightColumns(const uint32_t* const heights[4], const uint32_t* const grains[4], const uint32_t* gloss,
                    uint32_t* target, int32_t n) const;

  // Composes the canvas's layers into `target` (the canvas's size) (compositor.cpp): index -1 every
  // layer over a checkerboard, -2 every layer, 0..count - 1 that layer alone through its groups
  // (with `keep`, lit with the relief of the layers below it); `full` every row, else the canvas's
  // dirty spans. Without lighting `out_cell` takes the colour and second attribute of the first
  // pixel of the last row composed. 0; kResultOutOfMemory when an image cannot be locked or the
  // scratch layer is missing; kResultBadParameter for a target smaller than the canvas; a row
  // buffer's resize error.
  gResult ComposeCanvas(int32_t index, CImage* target, class CCanvas* canvas, bool full, struct CPaintCell* out_cell,
                        bool keep);
  // ComposeCanvas(index, target, canvas, false, nullptr, false) over one column in `stride` (2 or
  // more; 1 composes every column): every dirty row is composed over the whole range of the
  // rows' spans, at its first column and every `stride`th after it, each such pixel as
  // ComposeCanvas makes it and repeated into the columns up to the next (within the range).
  gResult ComposeColumns(int32_t index, CImage* target, class CCanvas* canvas, int32_t stride);
  // The colour sampler: the cell at the point (rounded, clamped): lit, the colour of the picture
  // composed there (the current layer alone or every layer); unlit, the current layer's cell or
  // the colour and second attribute of every layer composed. The target's pixels around the point
  // and the relief switch are left as they were.
  void SampleCanvas(CPointF point, class CCanvas* canvas, struct CPaintCell* out_cell, CImage* target, bool current_only,
                    bool lit);

  int32_t GetLightCount() const { return lights_.GetCount(); }
  const CLightRecord& GetLight(int32_t index) const { return lights_[index]; }

  // Switches and row buffers the compositor reads and sizes itself.
  int32_t suspended = 0;
  int32_t relief_on = 1;
  CImage height_rows;
  CImage grain_rows;
  CImage gloss_row;

  uint32_t GetTint() const { return tint_; }
  CImage8* GetImage() const { return image_; }
  CViewRecord& ViewRecord() { return view_; }
  // The layer the view tools point at, which the document's picture shows through the view
  // record (cell_transform.h): -1 every layer, -2 none (the record then moves the view alone).
  int32_t view_state = -2;

 private:
  CArrayT<CLightRecord> lights_{-1};
  int32_t owns_image_ = 1;
  uint32_t tint_ = 0;
  CImage8* image_ = nullptr;
  CViewRecord view_;
  int32_t spare_ = 0;
};
