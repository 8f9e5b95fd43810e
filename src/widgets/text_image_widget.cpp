#include "widgets/text_image_widget.h"

#include <cmath>

#include "foundation/application_services.h"
#include "foundation/error_report.h"
#include "foundation/resource_file.h"
#include "foundation/resource_lists.h"
#include "foundation/string_table.h"
#include "imaging/image.h"
#include "imaging/image_list.h"
#include "imaging/image_loaders.h"
#include "platform/app_base.h"

namespace {

constexpr int32_t kImagePool = 1;

gCString StringTableText(uint32_t id, int32_t variant) {
  CApplicationServices* services = GetApplicationServices();
  if (!services) return gCString(u"%%String Table Error");
  return services->GetStringTable().GetText(id, variant);
}

}  // namespace

CTxImWidget::CTxImWidget() {
  type_tag_ = kTypeTextImageWidget;
  CWidgetLayout* layout = text_widget_.GetLayout();
  layout->xcnt = 1;
  layout->ycnt = 1;
  CWidget::AddChild(&text_widget_, 1);
  text_widget_.SetAutoSize(1);
  text_widget_.SetVisible(1, 0);
}

CTxImWidget::~CTxImWidget() {
  // The text widget is a member: the base must not delete it with the children.
  children_.Free();
  focus_child_ = nullptr;
}

gResult CTxImWidget::AddChild(CWidget*, int32_t) { return kResultSuccess; }

// ---- Forwarding.

gResult CTxImWidget::AfterChange(gResult forwarded, int32_t resize, int32_t refresh) {
  if (forwarded != kResultSuccess) return forwarded;
  if (resize) return Layout(refresh);
  if (refresh) Refresh();
  return kResultSuccess;
}

gResult CTxImWidget::SetTextFromList(int32_t row, int32_t resize, int32_t refresh) {
  return AfterChange(text_widget_.SetTextFromList(row, resize, 0), resize, refresh);
}

gResult CTxImWidget::SetText(CText* text, int32_t resize, int32_t refresh) {
  return AfterChange(text_widget_.SetText(text, resize, 0), resize, refresh);
}

gResult CTxImWidget::SetTextString(const gCString& text, int32_t resize, int32_t refresh) {
  return AfterChange(text_widget_.SetTextString(text, resize, 0), resize, refresh);
}

gResult CTxImWidget::NextTextListRow(int32_t resize, int32_t refresh) {
  if (!text_widget_.GetImage()) {
    const gResult result = text_widget_.SetSize(4, 4, 0);
    if (result != kResultSuccess) return result;
  }
  return AfterChange(text_widget_.NextTextListRow(resize, 0), resize, refresh);
}

uint32_t CTxImWidget::GetTextColour() const {
  uint32_t colour = 0;
  text_widget_.GetColour(&colour);
  return colour;
}

gResult CTxImWidget::SetTextColour(uint32_t colour, int32_t refresh) {
  text_widget_.SetColour(colour, refresh);
  return kResultSuccess;
}

gResult CTxImWidget::SetFontName(const gCString& name, int32_t resize, int32_t refresh) {
  return AfterChange(text_widget_.SetFontName(name, resize, 0), resize, refresh);
}

gResult CTxImWidget::SetPixelSize(int32_t size, int32_t resize, int32_t refresh) {
  return AfterChange(text_widget_.SetPixelSize(size, resize, 0), resize, refresh);
}

gResult CTxImWidget::SetPointSize(float size, int32_t resize, int32_t refresh) {
  return AfterChange(text_widget_.SetPointSize(size, resize, 0), resize, refresh);
}

gResult CTxImWidget::SetJustification(int32_t justification, int32_t resize, int32_t refresh) {
  return AfterChange(text_widget_.SetJustification(justification, resize, 0), resize, refresh);
}

gResult CTxImWidget::SetStyle(int32_t bold, int32_t italic, int32_t underline, int32_t resize, int32_t refresh) {
  gResult result = text_widget_.SetBold(bold, 1, 1);
  if (result == kResultSuccess) result = text_widget_.SetItalic(italic, 1, 1);
  if (result == kResultSuccess) result = text_widget_.SetUnderline(underline, 1, 1);
  return AfterChange(result, resize, refresh);
}

gResult CTxImWidget::SetBold(int32_t flag, int32_t resize, int32_t refresh) {
  return AfterChange(text_widget_.SetBold(flag, 1, 1), resize, refresh);
}

gResult CTxImWidget::SetItalic(int32_t flag, int32_t resize, int32_t refresh) {
  return AfterChange(text_widget_.SetItalic(flag, 1, 1), resize, refresh);
}

gResult CTxImWidget::SetUnderline(int32_t flag, int32_t resize, int32_t refresh) {
  return AfterChange(text_widget_.SetUnderline(flag, 1, 1), resize, refresh);
}

gResult CTxImWidget::SetCharSpacing(float spacing, int32_t resize, int32_t refresh) {
  return text_widget_.SetCharSpacing(spacing, resize, refresh);
}

gResult CTxImWidget::SetLineSpacing(float spacing, int32_t resize, int32_t refresh) {
  return text_widget_.SetLineSpacing(spacing, resize, refresh);
}

gResult CTxImWidget::SetTextScale(float scale, int32_t resize, int32_t refresh) {
  return text_widget_.SetTextScale(scale, resize, refresh);
}

// ---- Loading.

gResult CTxImWidget::ParseChunk(int32_t tag, gCStream& block, CWidgetDataHolder& base_holder) {
  auto* holder = dynamic_cast<CTxImWidgetDataHolder*>(&base_holder);
  if (!holder) return CImWidget::ParseChunk(tag, block, base_holder);
  auto report = [](gResult result, const char* message) {
    if (result != kResultSuccess) ReportError(kResultResourceRead, message);
    return result;
  };
  int32_t value = 0;
  float number = 0.0f;
  gCString text;
  if (tag == ResourceTag("fbld") || tag == ResourceTag("fita") || tag == ResourceTag("fudl")) {
    const char* message = tag == ResourceTag("fbld") ? "TxWidget fbld." : tag == ResourceTag("fita") ? "TxWidget fita." : "TxWidget fudl.";
    gResult result = report(block.ReadInt(value), message);
    if (result != kResultSuccess) return result;
    const int32_t flag = value == 1 ? 1 : 0;
    result = tag == ResourceTag("fbld") ? SetBold(flag, 0, 0) : tag == ResourceTag("fita") ? SetItalic(flag, 0, 0) : SetUnderline(flag, 0, 0);
    return report(result, message);
  }
  if (tag == ResourceTag("fjst")) {
    // Only ever places the text widget: "centre" leaves it uncentred, anything else at x 0.
    const gResult result = report(ReadWidgetChunkString(block, text), "TxWidget fjst.");
    if (result != kResultSuccess) return result;
    if (text == gCString(u"centre")) {
      text_widget_.GetLayout()->xcnt = 0;
    } else {
      text_widget_.GetLayout()->xpos = 0.0f;
    }
    return kResultSuccess;
  }
  if (tag == ResourceTag("font")) {
    gResult result = report(ReadWidgetChunkString(block, text), "TxWidget font.");
    if (result == kResultSuccess) result = report(SetFontName(text, 0, 0), "TxWidget font.");
    return result;
  }
  if (tag == ResourceTag("fpsz")) {
    const gResult result = block.ReadFloat(number);
    if (result != kResultSuccess) return result;
    return report(SetPointSize(number, 0, 0), "TxWidget fpsz.");
  }
  if (tag == ResourceTag("fsiz")) {
    const gResult result = block.ReadFloat(number);
    if (result != kResultSuccess) return result;
    return report(SetPixelSize(static_cast<int32_t>(std::lround(number)), 0, 0), "TxWidget fsiz.");
  }
  if (tag == ResourceTag("text")) {
    gResult result = report(ReadWidgetChunkString(block, text), "TxWidget text.");
    if (result == kResultSuccess) result = report(SetTextString(text, 0, 0), "TxWidget text.");
    return result;
  }
  if (tag == ResourceTag("tex+")) {
    int32_t variant = 0;
    gResult result = report(block.ReadInt(value), "TxWidget tex+ - ID.");
    if (result == kResultSuccess) result = report(block.ReadInt(variant), "TxWidget tex+ - Entry.");
    if (result != kResultSuccess) return result;
    return report(SetTextString(StringTableText(static_cast<uint32_t>(value), variant), 0, 0),
                  "TxWidget tex+ - Failed to set text.");
  }
  if (tag == ResourceTag("txls")) return report(ReadWidgetChunkString(block, holder->text_list_name), "TxWidget txls.");
  if (tag == ResourceTag("txlx")) return report(block.ReadInt(holder->text_list_row), "TxWidget txlx.");
  if (tag == ResourceTag("txsz")) {
    const gResult result = report(block.ReadInt(value), "TxWidget txsz.");
    if (result == kResultSuccess) SetAutoSize(value == 1 ? 1 : 0);
    return result;
  }
  return CImWidget::ParseChunk(tag, block, base_holder);
}

gResult CTxImWidget::LoadData(gCStream& stream) {
  CTxImWidgetDataHolder holder;
  const gResult result = LoadBlock(stream, holder);
  if (result != kResultSuccess) return result;
  return LoadParts(holder, stream);
}

gResult CTxImWidget::LoadParts(CTxImWidgetDataHolder& holder, gCStream& stream) {
  if (holder.image_name.GetLength() > 0) {
    CImage* image = nullptr;
    if (holder.shared_image) {
      CAppBase* app = CAppBase::GetApp();
      image = app ? dynamic_cast<CImage*>(app->FindResourceByName(kImagePool, holder.image_name)) : nullptr;
      if (!image) {
        image = app ? CreateImageFromResName(holder.image_name, &stream, nullptr) : nullptr;
        if (!image || app->AddResource(kImagePool, image) != kResultSuccess) {
          delete image;
          ReportError(kResultResourceNotFound, "ImWidget image load.");
          return kResultResourceRead;
        }
      }
    } else {
      image = CreateImageFromResName(holder.image_name, &stream, nullptr);
      if (!image) {
        ReportError(kResultCreateObject, "TxImWidget image load failed!");
        return kResultResourceRead;
      }
    }
    const gResult result = CImWidget::SetImage(image, 0, 0);
    if (result != kResultSuccess) {
      if (!image->IsPooled() && image_ != image) delete image;
      ReportError(kResultCreateObject, "TxImWidget assign image failed.");
      return result;
    }
    if (holder.size_to_image) CImWidget::SizeToImage(0);
  } else if (holder.image_list_name.GetLength() > 0) {
    gCImageList* list = gCImageList::NewFromName(holder.image_list_name, &stream, nullptr);
    if (!list) {
      ReportError(kResultCreateObject, "TxImWidget image list load failed!");
      return kResultResourceRead;
    }
    gResult result = CImWidget::SetImageList(list);
    if (result != kResultSuccess) {
      if (!list->IsPooled()) delete list;
      ReportError(kResultCreateObject, "TxImWidget assign image list failed.");
      return result;
    }
    result = CImWidget::SetImageListIndex(holder.image_list_index, 0, 0);
    if (result != kResultSuccess) {
      ReportError(kResultCreateObject, "TxImWidget change image idx failed.");
      return result;
    }
    if (holder.size_to_image) CImWidget::SizeToImage(0);
  }
  if (holder.text_list_name.GetLength() > 0) {
    CTextList* list = CTextList::NewFromName(holder.text_list_name, &stream, nullptr);
    if (!list) {
      ReportError(kResultCreateObject, "TxImWidget text list failed.");
      return kResultSuccess;
    }
    if (!KeepsTextList()) {
      if (!list->IsPooled()) delete list;
      return kResultSuccess;
    }
    gResult result = SetTextList(list);
    if (result != kResultSuccess) {
      if (!list->IsPooled()) delete list;
      ReportError(kResultCreateObject, "TxImWidget text list failed.");
      return result;
    }
    result = SetTextFromList(holder.text_list_row, 0, 0);
    if (result != kResultSuccess) {
      ReportError(kResultCreateObject, "TxImWidget text list entry index failed.");
      return result;
    }
  }
  return kResultSuccess;
}
