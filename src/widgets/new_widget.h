#pragma once
// A new widget of a given class, loaded from its resource record by id or by name: the common
// body of the classes' NewFromResId and NewFromResName. Null when the load fails (the widget is
// deleted then).

#include <cstdint>

#include "foundation/result.h"
#include "foundation/wide_string.h"

class CResourceIndex;
class gCStream;

template <class Widget>
Widget* NewWidgetFromResId(int32_t id, gCStream* resource_file, CResourceIndex* index) {
  auto* widget = new Widget;
  if (widget->LoadFromResId(id, resource_file, index) != kResultSuccess) {
    delete widget;
    return nullptr;
  }
  return widget;
}

template <class Widget>
Widget* NewWidgetFromResName(const gCString& name, gCStream* resource_file, CResourceIndex* index) {
  auto* widget = new Widget;
  if (widget->LoadFromResName(name, resource_file, index) != kResultSuccess) {
    delete widget;
    return nullptr;
  }
  return widget;
}
