// Reading an effect block out of a widget data block. No effect class is built yet: every block
// is refused as a type the reader does not make.

#include "foundation/error_report.h"
#include "widgets/widget_effect.h"

CWidgetEffectBase* CreateWidgetEffect(int32_t, CWidget*, gCStream*) {
  ReportError(kResultCreateObject, "Unrecognised type in widget constructor.");
  return nullptr;
}
