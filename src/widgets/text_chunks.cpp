/*
 * Applies one tagged chunk of a widget's data block to a text or a text-image widget. Parse tries
 * the tag against each one it knows, reads the payload from the stream, then either calls the
 * widget's setter or leaves the value in the data holder. Its bool only tells whether the tag was
 * known: a chunk that failed to read still answers true, with the failure in `result`.
 */
#include "widgets/text_chunks.h"

#include <cmath>

#include "foundation/application_services.h"
#include "foundation/error_report.h"
#include "foundation/resources/resource_file.h"
#include "foundation/resources/string_table.h"
#include "widgets/text_image_widget.h"
#include "widgets/text_widget.h"
#include "widgets/widget_data.h"

namespace {

// The text of a string id's variant, as the application's string table gives it.
gCString StringTableText(uint32_t id, int32_t variant) {
  CApplicationServices* services = GetApplicationServices();
  // Without the application's services the chunk does not fail; this placeholder is set as the
  // widget's text instead.
  if (!services) return gCString(u"%%String Table Error");
  return services->GetStringTable().GetText(id, variant);
}

// A failed read or setter is reported with the chunk's message and answered.
gResult Report(gResult result, const char* message) {
  // The report names kResultResourceRead whatever went wrong, while the caller gets the original
  // code back.
  if (result != kResultSuccess) ReportError(kResultResourceRead, message);
  return result;
}

}  // namespace

namespace text_chunks {

template <class Widget, class Holder>
bool Parse(Widget& widget, int32_t tag, gCStream& block, Holder& holder, gResult& result) {
  int32_t value = 0;
  float number = 0.0f;
  gCString text;
  if (tag == ResourceTag("fbld") || tag == ResourceTag("fita") || tag == ResourceTag("fudl")) {
    const char* message = tag == ResourceTag("fbld")   ? "TxWidget fbld."
                          : tag == ResourceTag("fita") ? "TxWidget fita."
                                                       : "TxWidget fudl.";
    result = Report(block.ReadInt(value), message);
    if (result != kResultSuccess) return true;
    // Only an exact 1 turns a style on; 0, 2 and -1 all turn it off.
    const int32_t flag = value == 1 ? 1 : 0;
    result = tag == ResourceTag("fbld")   ? widget.SetBold(flag, 0, 0)
             : tag == ResourceTag("fita") ? widget.SetItalic(flag, 0, 0)
                                          : widget.SetUnderline(flag, 0, 0);
    result = Report(result, message);
    return true;
  }
  if (tag == ResourceTag("font")) {
    result = Report(ReadWidgetChunkString(block, text), "TxWidget font.");
    if (result == kResultSuccess) result = Report(widget.SetFontName(text, 0, 0), "TxWidget font.");
    return true;
  }
  if (tag == ResourceTag("fpsz")) {
    result = block.ReadFloat(number);
    if (result == kResultSuccess) result = Report(widget.SetPointSize(number, 0, 0), "TxWidget fpsz.");
    return true;
  }
  if (tag == ResourceTag("fsiz")) {
    result = block.ReadFloat(number);
    if (result == kResultSuccess) {
      // Rounds to the nearest whole pixel, halves away from zero: 12.4 gives 12 and 12.5 gives 13.
      result = Report(widget.SetPixelSize(static_cast<int32_t>(std::lround(number)), 0, 0), "TxWidget fsiz.");
    }
    return true;
  }
  if (tag == ResourceTag("text")) {
    result = Report(ReadWidgetChunkString(block, text), "TxWidget text.");
    if (result == kResultSuccess) result = Report(widget.SetTextString(text, 0, 0), "TxWidget text.");
    return true;
  }
  if (tag == ResourceTag("tex+")) {
    // The chunk holds two integers, the string's id first and its variant second; the text is set
    // only when both were read.
    int32_t variant = 0;
    result = Report(block.ReadInt(value), "TxWidget tex+ - ID.");
    if (result == kResultSuccess) result = Report(block.ReadInt(variant), "TxWidget tex+ - Entry.");
    if (result == kResultSuccess) {
      result = Report(widget.SetTextString(StringTableText(static_cast<uint32_t>(value), variant), 0, 0),
                      "TxWidget tex+ - Failed to set text.");
    }
    return true;
  }
  if (tag == ResourceTag("txls")) {
    // The list name and the row of 'txlx' only go into the holder; the widget itself is not
    // changed here.
    result = Report(ReadWidgetChunkString(block, holder.text_list_name), "TxWidget txls.");
    return true;
  }
  if (tag == ResourceTag("txlx")) {
    result = Report(block.ReadInt(holder.text_list_row), "TxWidget txlx.");
    return true;
  }
  if (tag == ResourceTag("txsz")) {
    result = Report(block.ReadInt(value), "TxWidget txsz.");
    if (result == kResultSuccess) widget.SetAutoSize(value == 1 ? 1 : 0);
    return true;
  }
  // Nothing has been read from the block at this point, so the caller can still offer the chunk to
  // another parser.
  return false;
}

// The template's body is visible in this source file alone, so another widget type needs its own
// instantiation here or its calls will not link.
template bool Parse<CTxWidget, CTxWidget::CTxWidgetDataHolder>(CTxWidget&, int32_t, gCStream&,
                                                               CTxWidget::CTxWidgetDataHolder&, gResult&);
template bool Parse<CTxImWidget, CTxImWidget::CTxImWidgetDataHolder>(CTxImWidget&, int32_t, gCStream&,
                                                                     CTxImWidget::CTxImWidgetDataHolder&, gResult&);

}  // namespace text_chunks
