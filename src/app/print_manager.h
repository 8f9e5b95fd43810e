#pragma once
// CGSBPrintManager: prints the composed picture on one page through the host's print dialog, at
// the print resolution (cells per inch), shrunk to fit and centred (print_layout.h). It keeps the
// printer and settings the user chose for the next print. The backbone embeds one.
//
// CPrintedPicture is its page drawer: a copy of the picture taken when the dialog closes, placed
// on the page by the print system's scaling, or, on a page that cannot scale, as a resampled copy.

#include <memory>

#include "app/print_layout.h"
#include "foundation/cmd_target.h"
#include "foundation/result.h"
#include "foundation/wide_string.h"
#include "host/printing.h"
#include "imaging/image.h"

class CPrintedPicture : public host::PageDrawer {
 public:
  CPrintedPicture(CImage* picture, float resolution) : picture_(picture), resolution_(resolution) {}

  bool BeginPrint() override;
  void DrawPage(host::PrintPage& page) override;

  // A copy or a placement ran out of memory (its message was shown).
  bool OutOfMemory() const { return out_of_memory_; }

 private:
  void ReportOutOfMemory();

  CImage* picture_;
  float resolution_;
  CImage copy_;
  bool out_of_memory_ = false;
};

class CGSBPrintManager : public gCCmdTarget {
 public:
  CGSBPrintManager() = default;
  ~CGSBPrintManager() override = default;  // frees the kept settings
  CGSBPrintManager(const CGSBPrintManager&) = delete;
  CGSBPrintManager& operator=(const CGSBPrintManager&) = delete;

  // Forgets the kept printer and settings. 0.
  virtual gResult Init();
  // Clamped to 10..3000, NaN the lowest.
  void SetResolution(float resolution);
  float GetResolution() const { return resolution_; }
  // The dialog over the main window, then the picture on one page. 0 when printed or cancelled
  // (cancelling is silent) and when the picture has no pixels; 16 when the print system failed,
  // after a box with its reason. A copy that runs out of memory shows message 5 and answers 0.
  gResult Print(CImage* picture, const gCString& name);

  host::PrintSettings* GetKeptSettings() const { return settings_.get(); }

 private:
  std::unique_ptr<host::PrintSettings> settings_;
  float resolution_ = kDefaultPrintResolution;
};
