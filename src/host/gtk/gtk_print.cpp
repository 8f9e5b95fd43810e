// Printing through GtkPrintOperation, run synchronously: gtk_print_operation_run turns GLib's loop
// inside (the dialog, then the job); our signal handlers only post, so the program's own messages
// wait until it returns. The operation's context gives the printable area in device pixels with
// its origin at the area's corner; images go in as cairo surfaces of our own, never over the
// program's buffers.

#include "host/gtk/gtk_print.h"

#include <cmath>
#include <string>

#include "host/gtk/gtk_window_system.h"
#include "host/surface.h"
#include "host/text_convert.h"

namespace host {
namespace {

// What the dialog chose, for the next print: both objects referenced.
class GtkKeptSettings : public PrintSettings {
 public:
  GtkKeptSettings(GtkPrintSettings* settings, GtkPageSetup* page_setup)
      : settings_(settings ? GTK_PRINT_SETTINGS(g_object_ref(settings)) : nullptr),
        page_setup_(page_setup ? GTK_PAGE_SETUP(g_object_ref(page_setup)) : nullptr) {}
  ~GtkKeptSettings() override {
    if (settings_) g_object_unref(settings_);
    if (page_setup_) g_object_unref(page_setup_);
  }
  GtkKeptSettings(const GtkKeptSettings&) = delete;
  GtkKeptSettings& operator=(const GtkKeptSettings&) = delete;

  GtkPrintSettings* settings() const { return settings_; }
  GtkPageSetup* page_setup() const { return page_setup_; }

 private:
  GtkPrintSettings* settings_;
  GtkPageSetup* page_setup_;
};

class GtkPage : public PrintPage {
 public:
  explicit GtkPage(GtkPrintContext* context) : context_(context), cr_(gtk_print_context_get_cairo_context(context)) {}

  int32_t Width() const override { return static_cast<int32_t>(std::floor(gtk_print_context_get_width(context_))); }
  int32_t Height() const override { return static_cast<int32_t>(std::floor(gtk_print_context_get_height(context_))); }
  double DpiX() const override { return gtk_print_context_get_dpi_x(context_); }
  double DpiY() const override { return gtk_print_context_get_dpi_y(context_); }
  bool CanStretch() const override { return true; }

  // Flattened over white into an opaque surface: a page holds the picture once, with no mask, and
  // the nearest filter keeps each cell a sharp block however the printer scales it.
  bool PlaceImage(const SurfaceLayout& image, int32_t x, int32_t y, int32_t width, int32_t height) override {
    if (!IsPrintable(image) || width <= 0 || height <= 0) return false;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface);
      return false;
    }
    cairo_surface_flush(surface);
    unsigned char* rows = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int32_t row = 0; row < image.height; ++row) {
      const auto* source = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(image.pixels) +
                                                             static_cast<size_t>(row) * image.byte_stride);
      auto* target = reinterpret_cast<uint32_t*>(rows + static_cast<size_t>(row) * stride);
      for (int32_t column = 0; column < image.width; ++column) target[column] = OnWhitePaper(source[column]);
    }
    cairo_surface_mark_dirty(surface);
    cairo_save(cr_);
    cairo_translate(cr_, x, y);
    cairo_scale(cr_, static_cast<double>(width) / image.width, static_cast<double>(height) / image.height);
    cairo_set_source_surface(cr_, surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr_, 0, 0, image.width, image.height);
    cairo_fill(cr_);
    cairo_restore(cr_);
    cairo_surface_destroy(surface);
    return cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
  }

 private:
  GtkPrintContext* context_;
  cairo_t* cr_;
};

struct Job {
  PageDrawer* drawer;
  bool begun = false;    // the dialog closed with a printer
  bool stopped = false;  // the drawer ended the print before its page
};

void OnBeginPrint(GtkPrintOperation* operation, GtkPrintContext*, gpointer data) {
  auto* job = static_cast<Job*>(data);
  job->begun = true;
  if (job->drawer->BeginPrint()) return;
  job->stopped = true;
  gtk_print_operation_cancel(operation);
}

void OnDrawPage(GtkPrintOperation*, GtkPrintContext* context, gint, gpointer data) {
  auto* job = static_cast<Job*>(data);
  if (job->stopped) return;
  GtkPage page(context);
  job->drawer->DrawPage(page);
}

// "Print to File" proposes the job's name, in the folder of the file printed to last, else in the
// documents folder or the home folder (GTK's own choice would be the working folder).
void ProposeFileName(GtkPrintSettings* settings, const std::string& job_name) {
  if (const gchar* uri = gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_URI)) {
    if (gchar* path = g_filename_from_uri(uri, nullptr, nullptr)) {
      gchar* folder = g_path_get_dirname(path);
      gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_DIR, folder);
      g_free(folder);
      g_free(path);
    }
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, nullptr);
  }
  if (!gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_DIR)) {
    const gchar* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_DIR, documents ? documents : g_get_home_dir());
  }
  if (!job_name.empty()) gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_BASENAME, job_name.c_str());
}

}  // namespace

PrintAnswer GtkPrinter::Print(const PrintRequest& request, std::unique_ptr<PrintSettings>* settings,
                              PageDrawer& drawer) {
  const auto* kept = settings ? dynamic_cast<const GtkKeptSettings*>(settings->get()) : nullptr;
  const std::string job_name = ToUtf8(request.job_name);
  GtkPrintOperation* operation = gtk_print_operation_new();
  gtk_print_operation_set_n_pages(operation, 1);
  gtk_print_operation_set_embed_page_setup(operation, TRUE);
  if (!job_name.empty()) gtk_print_operation_set_job_name(operation, job_name.c_str());
  GtkPrintSettings* print_settings =
      kept && kept->settings() ? gtk_print_settings_copy(kept->settings()) : gtk_print_settings_new();
  ProposeFileName(print_settings, job_name);
  gtk_print_operation_set_print_settings(operation, print_settings);
  g_object_unref(print_settings);
  if (kept && kept->page_setup()) gtk_print_operation_set_default_page_setup(operation, kept->page_setup());
  const bool to_file = !request.export_path.empty();
  if (to_file) gtk_print_operation_set_export_filename(operation, request.export_path.c_str());

  Job job{&drawer};
  g_signal_connect(operation, "begin-print", G_CALLBACK(OnBeginPrint), &job);
  g_signal_connect(operation, "draw-page", G_CALLBACK(OnDrawPage), &job);
  GError* error = nullptr;
  const GtkPrintOperationResult result = gtk_print_operation_run(
      operation, to_file ? GTK_PRINT_OPERATION_ACTION_EXPORT : GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG,
      to_file ? nullptr : DialogParent(request.owner), &error);

  PrintAnswer answer;
  if (job.begun && settings)
    *settings = std::make_unique<GtkKeptSettings>(gtk_print_operation_get_print_settings(operation),
                                                  gtk_print_operation_get_default_page_setup(operation));
  if (result == GTK_PRINT_OPERATION_RESULT_ERROR || job.stopped) {
    answer.status = PrintStatus::kFailed;
    if (error) answer.message = error->message;
  } else if (result == GTK_PRINT_OPERATION_RESULT_APPLY) {
    answer.status = PrintStatus::kPrinted;
  }
  if (error) g_error_free(error);
  g_object_unref(operation);
  return answer;
}

}  // namespace host
