#pragma once
// Printing one page: the desktop runs its print dialog (any printer it knows, or "Print to File"),
// modal over the owner, then has the program draw the page; the headless printer answers from a
// script and records what would have been printed. What the user chose in the dialog travels back
// in the caller's settings handle, so the next print starts from it.

#include <cstdint>
#include <memory>
#include <string>

namespace host {

class NativeWindow;
struct SurfaceLayout;

// The printer, its settings and the page set-up chosen, kept between prints. Made by the printer;
// its holder frees it.
class PrintSettings {
 public:
  virtual ~PrintSettings() = default;
};

// The page as the print system gives it to the drawer.
class PrintPage {
 public:
  virtual ~PrintPage() = default;
  // The printable area in device pixels; the page's own origin is that area's top-left corner.
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  virtual double DpiX() const = 0;
  virtual double DpiY() const = 0;
  // Whether PlaceImage may give a size other than the image's own.
  virtual bool CanStretch() const = 0;
  // Copies the image (32-bit B, G, R, A rows; alpha over white paper) onto the page at (x, y),
  // `width` x `height` device pixels, each cell a sharp block (nearest sampling). False when it
  // could not be placed.
  virtual bool PlaceImage(const SurfaceLayout& image, int32_t x, int32_t y, int32_t width, int32_t height) = 0;
};

class PageDrawer {
 public:
  virtual ~PageDrawer() = default;
  // The dialog closed with a printer chosen, before any page is drawn. False ends the print
  // (answered as failed, with the drawer's own reason known to the caller).
  virtual bool BeginPrint() = 0;
  // Draws the one page.
  virtual void DrawPage(PrintPage& page) = 0;
};

struct PrintRequest {
  NativeWindow* owner = nullptr;  // the dialog is modal over it
  std::u16string job_name;        // the job's name; "Print to File" proposes it as the file's name
  // Set (UTF-8): the page goes to this PDF file without a dialog, at the kept or default settings.
  std::string export_path;
};

enum class PrintStatus { kPrinted, kCancelled, kFailed };

struct PrintAnswer {
  PrintStatus status = PrintStatus::kCancelled;
  std::string message;  // the print system's reason for a failure, UTF-8
};

class Printer {
 public:
  virtual ~Printer() = default;
  // Runs the dialog with `*settings` (null: the defaults), keeps the choice in `*settings`, then
  // calls the drawer for the one page.
  virtual PrintAnswer Print(const PrintRequest& request, std::unique_ptr<PrintSettings>* settings,
                            PageDrawer& drawer) = 0;
};

// The installed printer (host::Services); the headless one until a backend installs its own.
Printer& GetPrinter();

// Whether a page can take the image: 32-bit pixels, a size, rows as long as their pixels.
bool IsPrintable(const SurfaceLayout& image);
// The straight-alpha B, G, R, A pixel as white paper shows it: opaque.
uint32_t OnWhitePaper(uint32_t pixel);

}  // namespace host
