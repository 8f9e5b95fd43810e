#pragma once
// CStaticWidget: freezes what lies beneath it. Capture renders the backdrop under the frame while
// the widget copies what reaches it into its picture; from then on it shows that snapshot
// opaquely, so the widgets behind need not be drawn again.

#include <cstdint>

#include "widgets/image_widget.h"

class CStaticWidget : public CImWidget {
 public:
  static constexpr int32_t kTypeStaticWidget = 0x73747767;  // 'stwg'

  CStaticWidget();
  ~CStaticWidget() override = default;

  int32_t GetType() const override { return kTypeStaticWidget; }
  // The snapshot once captured; while capturing, copies the target under it; otherwise nothing.
  gResult Draw(const CRect& rect, CImage* image, int32_t opacity) override;
  // A new size drops the snapshot (and its opaque blit) until the next capture.
  gResult OnResized() override;
  // Takes a new snapshot of what lies under the frame; nothing without a parent.
  virtual gResult Capture();

  int32_t IsCaptured() const { return captured_; }

 private:
  int32_t captured_ = 0;
  int32_t capturing_ = 0;
};
