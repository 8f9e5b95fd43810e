#pragma once
// The desktop's printing: GtkPrintOperation with the print dialog (every printer the desktop knows,
// and "Print to File"), or its export action straight to a PDF file.

#include "host/printing.h"

namespace host {

class GtkPrinter : public Printer {
 public:
  PrintAnswer Print(const PrintRequest& request, std::unique_ptr<PrintSettings>* settings,
                    PageDrawer& drawer) override;
};

}  // namespace host
