#pragma once
// CProxyCanvas: the small off-screen canvas a pane keeps to show what a tool or a paper looks like.
// It has one paint layer of its own, composed by the normal compositor and drawn into one of the
// pane's widgets through that widget's picture, and paints a fixed sample stroke with the real
// tool code: the current tool (preview kind 1 follows the core's tool) or a crayon over a paper.
// It records no undo, never touches the document, and leaves the user's colour and the tool's
// state as it found them.

#include <cstdint>

#include "paint/canvas/canvas.h"

class CProxyCanvas : public CCanvas {
 public:
  CProxyCanvas() = default;
  ~CProxyCanvas() override = default;

  // MsgNewCanvas, MsgSelectTool, MsgDropTool and MsgRedrawCanvas; every other message answers 0
  // and goes nowhere.
  gResult HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;
  // A canvas of the widget's size drawn into it: kResultBadParameter without a widget, the set-up's
  // error, or the compositor's.
  gResult AttachWidget(CWidget* widget) override;

  // Empties the layer and lays what the current tool's preview starts from: paint to remove for
  // the eraser, a band or a wet ridge for the palette knife.
  virtual gResult PrepareLayer();
  // The sample stroke of the current tool; the widget refreshes with `refresh`. kResultBadParameter
  // without a current tool (nothing changed), kResultOutOfMemory when the grain cannot be locked, a
  // tool or compositor error.
  virtual gResult PaintSample(int32_t refresh);
  // A crayon stroke from the start point in the colour over the layer's paper, copied into the
  // output image. 24 while no crayon can be made.
  virtual gResult PaintCrayonSample(float x, float y, CImage* output, uint32_t colour);
  // Composes the dirty rows and shows the rectangle (grown by one to the right and bottom).
  virtual gResult RefreshRect(CRect* rect);

  // The widget's render callback: the composed picture shown through the widget's own picture
  // (its alpha is the shape).
  static gResult DrawPreview(void* user, CWidget* widget, const CRect* rect, CImage* target, int32_t opacity);

  // The pressure of a sample stroke at level `a`, through the curved shared pen pressure.
  static float ScaleSamplePressure(float a);

 private:
  // All layers into the picture: everywhere, or over the dirty rows only.
  gResult Compose(bool full);
  // The layer's grain, the target record and the schedule of samples for the tool.
  gResult RunSchedule(CCanvasTool* tool, float x0, float y0, float dx, float dy, bool knife, float base,
                      bool use_size, int32_t grain_step);
};
