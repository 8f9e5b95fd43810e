#pragma once
// CFileData: one downloadable item of the update check, held by value in a CArrayT. Its first
// virtual operation is its destructor, which the array runs on every element when it is freed.

#include "foundation/base_object.h"

class CFileData : public gCBaseObject {
 public:
  CFileData() = default;
  ~CFileData() override = default;
};
