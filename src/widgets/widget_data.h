#pragma once
// Widget data blocks and the widget factory. A widget's record in the resource file holds a data
// block: an int32 byte count, then chunks (a four-character tag and a payload whose layout the tag
// alone decides; there are no chunk lengths, so every tag must be known). Classes add tags of
// their own and hand the others to their base class's parser. The 'hier' chunk lists children by
// name and type code; the factory creates each from its own record, so one load builds a subtree.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/stream.h"
#include "foundation/wide_string.h"

class CWidget;

// What the chunk parser gathers while one block loads: the children to build, in list order.
// Classes with children of their own kinds derive from it.
struct CWidgetDataHolder {
  virtual ~CWidgetDataHolder() = default;
  CArrayT<int32_t> hierarchy_types;
  CArrayT<gCString> hierarchy_names;
};

// A chunk string: UTF-16 units up to a 0 unit, of which the last before the 0 is not part of the
// text. 0, or kResultReadWrite when the data ends before the 0 unit.
gResult ReadWidgetChunkString(gCStream& stream, gCString& text);

// Creates a widget of a factory type and loads it by name from the resource file (null: the
// system one), then adds it to the parent when one is given. Failures are reported and give null:
// an empty name (kResultBadParameter), a type the factory does not make or a load that fails
// (kResultCreateObject), or a child the parent could not take (deleted when the parent's list
// could not grow; kept by the parent when only its layout failed).
CWidget* CreateWidgetByType(const gCString& name, int32_t type, CWidget* parent, gCStream* resource_file);
// Finds the first record with the name in the system resource file and creates a widget of that
// record's type code, without a parent.
CWidget* CreateWidgetFromEntry(const gCString& name);

// One row of the factory: a type code, the creator that loads a new widget of that class by name
// (null on failure, the half-built widget deleted), and the message reported when it fails.
struct CWidgetFactoryRow {
  int32_t type;
  CWidget* (*create)(const gCString& name, gCStream* resource_file);
  const char* failure;
};
