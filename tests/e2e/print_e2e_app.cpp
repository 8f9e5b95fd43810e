// The print drawing on the desktop, without the dialog: a 300 x 200 picture of six coloured blocks
// (100 x 100 each: red, green, blue above yellow, magenta, cyan) at 100 cells per inch goes through
// the page drawer and the GTK printer's export action into the PDF named on the command line.
// Prints "PRINTED" and ends with 0, or "FAILED <status> <the print system's reason>" and ends with 1.
// Usage: print_e2e_app <out.pdf>

#include <cstdio>
#include <memory>

#include "app/print_manager.h"
#include "host/desktop.h"
#include "host/printing.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"

namespace {

constexpr uint32_t kBlocks[2][3] = {{0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}, {0xFFFFFF00u, 0xFFFF00FFu, 0xFF00FFFFu}};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: print_e2e_app <out.pdf>\n");
    return 2;
  }
  if (!host::InstallDesktopBackend()) {
    std::printf("NO DISPLAY\n");
    return 1;
  }
  int status = 1;
  {
    CImage picture(300, 200);
    CImNav pixels(&picture);
    for (int32_t y = 0; y < 200; ++y)
      for (int32_t x = 0; x < 300; ++x) pixels.Row(y)[x] = kBlocks[y / 100][x / 100];
    CPrintedPicture drawer(&picture, 100.0f);
    host::PrintRequest request;
    request.job_name = u"Blocks";
    request.export_path = argv[1];
    std::unique_ptr<host::PrintSettings> settings;
    const host::PrintAnswer answer = host::GetPrinter().Print(request, &settings, drawer);
    if (answer.status == host::PrintStatus::kPrinted && !drawer.OutOfMemory()) {
      std::printf("PRINTED\n");
      status = 0;
    } else {
      std::printf("FAILED %d %s\n", static_cast<int>(answer.status), answer.message.c_str());
    }
  }
  host::ShutdownDesktopBackend();
  return status;
}
