/*
 * Plays a print from a queued answer: the dialog is recorded, settings are handed back, and the
 * drawer places images on a page that exists only during the call. Each accepted placement is
 * logged with a hash and sampled into the shrunken page image. That image is sized before the
 * drawer runs, because placing writes straight into it.
 */
#include "host/headless/headless_print.h"

#include <algorithm>
#include <utility>

namespace host {
namespace {

const uint32_t* RowOf(const SurfaceLayout& image, int32_t y) {
  return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(image.pixels) +
                                           static_cast<size_t>(y) * static_cast<size_t>(image.byte_stride));
}

}  // namespace

uint64_t PixelHash(const SurfaceLayout& image) {
  uint64_t hash = 14695981039346656037ull;
  // An image that can't be printed yields the bare starting value, and its pixels are never read.
  if (!IsPrintable(image)) return hash;
  for (int32_t y = 0; y < image.height; ++y) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(RowOf(image, y));
    for (size_t i = 0; i < static_cast<size_t>(image.width) * 4; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  }
  return hash;
}

class HeadlessPrinter::Page : public PrintPage {
 public:
  Page(HeadlessPrinter& printer, const Answer& answer) : printer_(printer), answer_(answer) {}

  int32_t Width() const override { return answer_.width; }
  int32_t Height() const override { return answer_.height; }
  double DpiX() const override { return answer_.dpi_x; }
  double DpiY() const override { return answer_.dpi_y; }
  bool CanStretch() const override { return answer_.can_stretch; }

  bool PlaceImage(const SurfaceLayout& image, int32_t x, int32_t y, int32_t width, int32_t height) override {
    if (!IsPrintable(image) || width <= 0 || height <= 0) return false;
    // Without stretching, the target must match the source size exactly; a refused image leaves no
    // record.
    if (!answer_.can_stretch && (width != image.width || height != image.height)) return false;
    printer_.placements_.push_back({image.width, image.height, x, y, width, height, PixelHash(image)});
    const int32_t step = printer_.page_image_step_;
    for (int32_t py = 0; py < printer_.page_image_height_; ++py) {
      // Device row at the block's centre, relative to the image's top. With step 4, row 3 and y 10
      // this is 12 + 2 - 10 = 4; an image 10 rows high placed 20 high then gives source row 4 * 10
      // / 20 = 2.
      const int64_t dy = int64_t{py} * step + step / 2 - y;
      if (dy < 0 || dy >= height) continue;
      const uint32_t* source = RowOf(image, static_cast<int32_t>(dy * image.height / height));
      uint32_t* target = &printer_.page_image_[static_cast<size_t>(py) * printer_.page_image_width_];
      for (int32_t px = 0; px < printer_.page_image_width_; ++px) {
        const int64_t dx = int64_t{px} * step + step / 2 - x;
        if (dx >= 0 && dx < width) target[px] = OnWhitePaper(source[dx * image.width / width]);
      }
    }
    return true;
  }

 private:
  HeadlessPrinter& printer_;
  const Answer& answer_;
};

PrintAnswer HeadlessPrinter::Print(const PrintRequest& request, std::unique_ptr<PrintSettings>* settings,
                                   PageDrawer& drawer) {
  RecordedPrintDialog dialog{request.owner, request.job_name, request.export_path, 0, 0};
  const auto* kept = settings ? dynamic_cast<const HeadlessPrintSettings*>(settings->get()) : nullptr;
  // The serial is copied here because new settings, assigned below, destroy the object that kept
  // points to.
  dialog.settings_in = kept ? kept->serial() : 0;
  dialog.settings_out = dialog.settings_in;
  Answer answer;
  if (!answers_.empty()) {
    answer = std::move(answers_.front());
    answers_.pop_front();
  }
  // Only a printed answer replaces the caller's settings, and it does so before BeginPrint, so
  // they stay replaced even if the drawer then declines.
  if (answer.status == PrintStatus::kPrinted && settings) {
    *settings = std::make_unique<HeadlessPrintSettings>(next_serial_);
    dialog.settings_out = next_serial_++;
  }
  dialogs_.push_back(dialog);
  if (answer.status != PrintStatus::kPrinted) return {answer.status, answer.message};

  if (!drawer.BeginPrint()) return {PrintStatus::kFailed, "The print was ended before its page."};
  if (before_page_) std::exchange(before_page_, nullptr)();
  const int64_t longest = std::max(answer.width, answer.height);
  // Rounds up so that the longer side fits: a 2480 by 3508 page gets step 4531 / 1024 = 4 and an
  // image of 620 by 877. The minimum of 1 keeps the divisions below valid for an empty page.
  page_image_step_ = static_cast<int32_t>(std::max<int64_t>(1, (longest + kMaxPageImageSide - 1) / kMaxPageImageSide));
  page_image_width_ = std::max(0, (answer.width + page_image_step_ - 1) / page_image_step_);
  page_image_height_ = std::max(0, (answer.height + page_image_step_ - 1) / page_image_step_);
  page_image_.assign(static_cast<size_t>(page_image_width_) * page_image_height_, 0xFFFFFFFFu);
  Page page(*this, answer);
  drawer.DrawPage(page);
  return {PrintStatus::kPrinted, {}};
}

void HeadlessPrinter::QueuePage(int32_t width, int32_t height, double dpi_x, double dpi_y, bool can_stretch) {
  answers_.push_back({PrintStatus::kPrinted, width, height, dpi_x, dpi_y, can_stretch, {}});
}

// A default answer already has the cancelled status.
void HeadlessPrinter::QueueCancel() { answers_.push_back({}); }

void HeadlessPrinter::QueueFailure(std::string message) {
  Answer answer;
  answer.status = PrintStatus::kFailed;
  answer.message = std::move(message);
  answers_.push_back(std::move(answer));
}

void HeadlessPrinter::Clear() {
  answers_.clear();
  before_page_ = nullptr;
  dialogs_.clear();
  placements_.clear();
  page_image_.clear();
  page_image_width_ = page_image_height_ = 0;
  page_image_step_ = 1;
  // Serials start over, so settings kept from before can share a number with new ones.
  next_serial_ = 1;
}

HeadlessPrinter& GetHeadlessPrinter() {
  static HeadlessPrinter printer;
  return printer;
}

}  // namespace host
