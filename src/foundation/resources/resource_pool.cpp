/*
 * Keeps resource objects in the order they were added and searches from the front, so of two with
 * the same name or id the earlier one is found.
 */
#include "foundation/resources/resource_pool.h"

gResult CResourcePool::Add(gCResourceObject* object) {
  if (objects_.Append(object) != kResultSuccess) return kResultOutOfMemory;
  // Marked only once the list holds it: after a failed add the object still belongs to the caller.
  if (object) object->SetPooled(1);
  return kResultSuccess;
}

gCResourceObject* CResourcePool::FindByName(const gCString& name) const {
  for (int32_t i = 0; i < objects_.GetCount(); ++i) {
    if (objects_[i] && objects_[i]->GetName().IsEqual(name)) return objects_[i];
  }
  return nullptr;
}

gCResourceObject* CResourcePool::FindById(int32_t id) const {
  for (int32_t i = 0; i < objects_.GetCount(); ++i) {
    if (objects_[i] && objects_[i]->GetId() == id) return objects_[i];
  }
  return nullptr;
}

void CResourcePool::DeleteAll() {
  for (int32_t i = 0; i < objects_.GetCount(); ++i) delete objects_[i];
  objects_.Free();
}
