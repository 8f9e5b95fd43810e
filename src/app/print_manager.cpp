/*
 * Prints one picture on one page: Print builds a page drawer and hands it to the host's printer,
 * which calls back into BeginPrint for a private copy of the pixels and DrawPage to place that
 * copy. The drawer shows its own out-of-memory message and raises a flag, which Print reads once
 * the host returns. The resolution and the kept settings outlive a single print; the drawer does
 * not.
 */
#include "app/print_manager.h"

#include "foundation/modal_guards.h"
#include "foundation/resources/resource_lists_app.h"
#include "host/surface.h"
#include "imaging/image_copy.h"
#include "imaging/resample.h"
#include "platform/app_base.h"
#include "platform/win_window.h"

namespace {

constexpr uint32_t kOutOfMemoryText = 110005;
constexpr uint32_t kPrintFailedText = 3000000920u;

void ShowMessage(gResult code, const gCString& text) {
  if (CAppBase* app = CAppBase::GetApp()) app->ShowMessageBox(code, text);
}

// The image's pixels as the host reads them; its pixel block must stay while the layout is used.
host::SurfaceLayout LayoutOf(CImage& image) {
  uint8_t* first = nullptr;
  // A failed lock leaves a null first pixel in the layout, while the sizes are still filled in.
  if (image.LockAll(&first) != kResultSuccess) first = nullptr;
  image.UnlockAll();
  return {first, image.GetWidth(), image.GetHeight(), image.GetByteStride(), 32};
}

}  // namespace

// --- The page drawer.

bool CPrintedPicture::BeginPrint() {
  // The copy keeps the page as the picture was when the dialog closed, whatever runs later.
  if (copy_.SetSizeUncleared(picture_->GetWidth(), picture_->GetHeight()) != kResultSuccess ||
      CopyImage(&copy_, picture_) != kResultSuccess) {
    ReportOutOfMemory();
    return false;
  }
  return true;
}

void CPrintedPicture::DrawPage(host::PrintPage& page) {
  const CPrintLayout layout = LayoutPrint(copy_.GetWidth(), copy_.GetHeight(), page.Width(), page.Height(),
                                          page.DpiX(), page.DpiY(), resolution_);
  const CRect& target = layout.target;
  // The target's sides are cut to whole pixels, so a thin picture can vanish: 1 cell at 3000 per
  // inch on a 600 dpi page is 0.2 pixel, cut to 0.
  if (target.Width() <= 0 || target.Height() <= 0) return;
  if (page.CanStretch()) {
    if (!page.PlaceImage(LayoutOf(copy_), target.left, target.top, target.Width(), target.Height()))
      ReportOutOfMemory();
    return;
  }
  // A page that places images only at their own size takes a copy resampled to the printed size.
  const CPoint size = ScaledPrintSize(copy_.GetWidth(), copy_.GetHeight(), layout);
  CImage scaled(true);
  // The copy's size is rounded but the target's is cut, so a side of 100.7 pixels gives 101 here
  // against 100 there; the placement must name the copy's own size.
  if (scaled.AllocateDIB(size.x, size.y) != kResultSuccess || ResampleImage(&scaled, &copy_, 1) != kResultSuccess ||
      !page.PlaceImage(LayoutOf(scaled), target.left, target.top, size.x, size.y)) {
    ReportOutOfMemory();
  }
}

void CPrintedPicture::ReportOutOfMemory() {
  out_of_memory_ = true;
  ShowMessage(kResultOutOfMemory, GetAppString(kOutOfMemoryText, 0));
}

// --- The manager.

gResult CGSBPrintManager::Init() {
  settings_.reset();
  return kResultSuccess;
}

void CGSBPrintManager::SetResolution(float resolution) { resolution_ = ClampPrintResolution(resolution); }

gResult CGSBPrintManager::Print(CImage* picture, const gCString& name) {
  if (!picture || picture->GetWidth() <= 0 || picture->GetHeight() <= 0) return kResultSuccess;
  CPrintedPicture drawer(picture, resolution_);
  host::PrintRequest request;
  request.owner = MainNativeWindow();
  request.job_name.assign(name.GetText(), static_cast<size_t>(name.GetLength()));
  host::PrintAnswer answer;
  {
    CCursorGuard cursors;
    CSystemCursorGuard system_cursor;
    CAppActiveGuard inactive;
    // The settings go by address, so that the host can replace what is kept for the next print.
    // The guards end with this block, before a failure box opens.
    answer = host::GetPrinter().Print(request, &settings_, drawer);
  }
  // The drawer's flag is tested first: its message has been shown, and a failed status must not
  // add a second box.
  if (drawer.OutOfMemory() || answer.status != host::PrintStatus::kFailed) return kResultSuccess;
  gCString text = GetAppString(kPrintFailedText, 0);
  if (!answer.message.empty()) {
    gCString reason;
    reason.SetAsciiN(answer.message.data(), static_cast<int32_t>(answer.message.size()));
    text = text.Concat(gCString(u"\n")).Concat(reason);
  }
  ShowMessage(kResultReadWrite, text);
  return kResultReadWrite;
}
