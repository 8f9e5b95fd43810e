/*
 * Keeps the sampler's two options as 0 or 1 integers and carries them between the property panel,
 * the settings stream and their defaults. The write and read methods must agree on order: the
 * layer option first, then the as-shown option.
 */
#include "tools/sample_tool.h"


#include "foundation/stream.h"

void CSampleTool::ResetSettings() {
  pressure_level_ = 0.5f;
  sampleCurrentLayer = 0;
  sampleAsShown = 1;
}

gResult CSampleTool::WriteExtraSettings(gCStream* stream) {
  gResult r = stream->WriteInt(sampleCurrentLayer);
  if (r == kResultSuccess) r = stream->WriteInt(sampleAsShown);
  return r;
}

// A length of zero or less leaves both options as they were, and one under 8 supplies just the
// first. Each option is assigned after its own read succeeds, so a failure on the second keeps the
// first one's new value.
gResult CSampleTool::ReadExtraSettings(gCStream* stream, int32_t length) {
  if (length <= 0) return kResultSuccess;
  int32_t current = 0, shown = 0;
  gResult r = stream->ReadInt(current);
  if (r != kResultSuccess) return r;
  sampleCurrentLayer = current;
  if (length < 8) return kResultSuccess;
  if ((r = stream->ReadInt(shown)) != kResultSuccess) return r;
  sampleAsShown = shown;
  return kResultSuccess;
}

gResult CSampleTool::ListProperties(CToolPropertyList* list) {
  const int32_t ids[3][2] = {{kSampleCurrentLayerProperty, CToolProperty::kToggle},
                             {kSampleAsShownProperty, CToolProperty::kToggle},
                             {kSamplerResetProperty, CToolProperty::kButton}};
  for (const auto& row : ids) {
    CToolProperty* p = new CToolProperty(row[0], row[1]);
    if (!p) return kResultOutOfMemory;
    // The list owns the property once Append succeeds; until then it is freed here.
    if (list->Append(p) != kResultSuccess) {
      delete p;
      return kResultOutOfMemory;
    }
  }
  return kResultSuccess;
}

gResult CSampleTool::SetProperty(int32_t string_id, float value) {
  if (string_id == kSampleCurrentLayerProperty) sampleCurrentLayer = value != 0.0f ? 1 : 0;
  if (string_id == kSampleAsShownProperty) sampleAsShown = value != 0.0f ? 1 : 0;
  return kResultSuccess;
}

float CSampleTool::GetProperty(int32_t string_id) {
  if (string_id == kSampleCurrentLayerProperty) return sampleCurrentLayer ? 1.0f : 0.0f;
  if (string_id == kSampleAsShownProperty) return sampleAsShown ? 1.0f : 0.0f;
  return 0.0f;
}
