#pragma once
// CResourcePool: an owning list of shared resource objects (the application keeps six: text lists,
// images and image lists, fonts...). A pooled object is marked so that its other holders leave
// deleting it to the pool; nothing leaves a pool until the whole pool is emptied.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/base_object.h"
#include "foundation/resources/resource_object.h"

class CResourcePool : public gCBaseObject {
 public:
  CResourcePool() = default;
  CResourcePool(const CResourcePool&) = delete;
  CResourcePool& operator=(const CResourcePool&) = delete;
  ~CResourcePool() override { DeleteAll(); }

  // Takes the object and sets its pooled flag; 5 when the list cannot grow (nothing changes).
  gResult Add(gCResourceObject* object);
  // The first object with exactly that name (letter case counting) or that id; null.
  gCResourceObject* FindByName(const gCString& name) const;
  gCResourceObject* FindById(int32_t id) const;
  // Unchecked: callers keep the position below the count.
  gCResourceObject* GetAt(int32_t index) const { return objects_[index]; }
  int32_t GetCount() const { return objects_.GetCount(); }
  // Deletes every object and frees the list.
  void DeleteAll();

 private:
  CArrayT<gCResourceObject*> objects_;
};
