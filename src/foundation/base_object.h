#pragma once
// gCBaseObject: the root of the framework's classes. Its instances are allocated through the
// allocation hooks; a failed `new` yields null.

#include "foundation/alloc_hooks.h"

class gCBaseObject {
 public:
  LM_HOOKED_NEW
  gCBaseObject() = default;
  virtual ~gCBaseObject() = default;
};
