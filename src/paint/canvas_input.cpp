// The canvas widget's pointer callbacks: strokes, hover, view drags and the wheel. Until the
// stroke loop is built here they take nothing and answer 0.

#include "paint/canvas.h"

gResult CCanvas::OnPointerDown(void*, CWidget*, intptr_t*, CPoint*) { return kResultSuccess; }
gResult CCanvas::OnPointerMove(void*, CWidget*, intptr_t*, CPoint*) { return kResultSuccess; }
gResult CCanvas::DragView(void*, CWidget*, intptr_t*, CPoint*) { return kResultSuccess; }
gResult CCanvas::OnWheel(void*, CWidget*, intptr_t*, CPoint*, int32_t, int32_t) { return kResultSuccess; }
