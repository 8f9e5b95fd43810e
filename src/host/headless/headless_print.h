#pragma once
// The headless printer: each print is answered by the next scripted answer (a page of a given
// size, dpi and stretch flag; a cancel; a failure with a message), or cancelled when none is
// queued, so `lumivor --headless` prints nothing. Every dialog and every placed image is recorded,
// and the page is drawn into a small page image a test can look at.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "host/printing.h"
#include "host/surface.h"

namespace host {

// The settings a headless dialog hands back: a serial number per closed dialog, 1 the first.
class HeadlessPrintSettings : public PrintSettings {
 public:
  explicit HeadlessPrintSettings(int32_t serial) : serial_(serial) {}
  int32_t serial() const { return serial_; }

 private:
  int32_t serial_;
};

struct RecordedPrintDialog {
  NativeWindow* owner = nullptr;
  std::u16string job_name;
  std::string export_path;
  int32_t settings_in = 0;   // the serial handed in; 0 for none
  int32_t settings_out = 0;  // the serial handed back; 0 for none
};

struct RecordedPlacement {
  int32_t source_width = 0;
  int32_t source_height = 0;
  int32_t x = 0, y = 0, width = 0, height = 0;  // device pixels
  uint64_t pixel_hash = 0;                        // PixelHash of the source
};

// FNV-1a over the rows' pixel bytes (no row padding).
uint64_t PixelHash(const SurfaceLayout& image);

class HeadlessPrinter : public Printer {
 public:
  PrintAnswer Print(const PrintRequest& request, std::unique_ptr<PrintSettings>* settings,
                    PageDrawer& drawer) override;

  void QueuePage(int32_t width, int32_t height, double dpi_x, double dpi_y, bool can_stretch);
  void QueueCancel();
  void QueueFailure(std::string message);
  // Runs once, in the next print, after the drawer's BeginPrint and before its page.
  void SetBeforePage(std::function<void()> hook) { before_page_ = std::move(hook); }

  const std::vector<RecordedPrintDialog>& dialogs() const { return dialogs_; }
  const std::vector<RecordedPlacement>& placements() const { return placements_; }
  // The last page drawn, white paper with the placed images over it, shrunk by a whole step so
  // that no side passes kMaxPageImageSide; each page-image pixel shows the device pixel at its
  // block's centre. Bytes B, G, R, A.
  static constexpr int32_t kMaxPageImageSide = 1024;
  const std::vector<uint32_t>& page_image() const { return page_image_; }
  int32_t page_image_width() const { return page_image_width_; }
  int32_t page_image_height() const { return page_image_height_; }
  int32_t page_image_step() const { return page_image_step_; }

  void Clear();

 private:
  struct Answer {
    PrintStatus status = PrintStatus::kCancelled;
    int32_t width = 0, height = 0;
    double dpi_x = 0.0, dpi_y = 0.0;
    bool can_stretch = true;
    std::string message;
  };
  class Page;
  friend class Page;

  std::deque<Answer> answers_;
  std::function<void()> before_page_;
  std::vector<RecordedPrintDialog> dialogs_;
  std::vector<RecordedPlacement> placements_;
  std::vector<uint32_t> page_image_;
  int32_t page_image_width_ = 0;
  int32_t page_image_height_ = 0;
  int32_t page_image_step_ = 1;
  int32_t next_serial_ = 1;
};

HeadlessPrinter& GetHeadlessPrinter();

}  // namespace host
