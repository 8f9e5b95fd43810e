#pragma once
// What the resource loaders use of the application: its resource pools, its string table, and
// pool lookups that find an object of one class, since a pool may hold objects of several classes
// under one id or name (pool 1 holds images of both depths and image lists).

#include <cstdint>

#include "foundation/resources/resource_object.h"
#include "foundation/resources/resource_pool.h"
#include "foundation/wide_string.h"

// Pools the loaders fill: text lists, and images of every depth.
inline constexpr int32_t kTextListPool = 0;
inline constexpr int32_t kImagePool = 1;

// The application's pool of that number (0 to 5); null while there is no application.
CResourcePool* GetAppResourcePool(int32_t pool);
// The variant (0 the first) of the string table's text with that id; "%%String Table Error" when
// there is none, or no application.
gCString GetAppString(uint32_t id, int32_t variant);

// The first object of class T in the pool that `match` accepts.
template <class T, class Match>
T* FindPooled(const CResourcePool* pool, Match match) {
  for (int32_t i = 0; pool && i < pool->GetCount(); ++i) {
    gCResourceObject* object = pool->GetAt(i);
    if (object && match(*object)) {
      if (T* found = dynamic_cast<T*>(object)) return found;
    }
  }
  return nullptr;
}

// The first object of class T with that id, or with exactly that name (letter case counting).
template <class T>
T* FindPooledById(const CResourcePool* pool, int32_t id) {
  return FindPooled<T>(pool, [id](const gCResourceObject& object) { return object.GetId() == id; });
}
template <class T>
T* FindPooledByName(const CResourcePool* pool, const gCString& name) {
  return FindPooled<T>(pool, [&name](const gCResourceObject& object) { return object.GetName().IsEqual(name); });
}

// The object of class T with that id in the pool, else the one `create` makes (null when it
// fails), added to the pool. Null without a pool, or when the pool cannot take the new object,
// which is then deleted.
template <class T, class Create>
T* FindOrAddPooled(CResourcePool* pool, int32_t id, Create create) {
  if (!pool) return nullptr;
  if (T* pooled = FindPooledById<T>(pool, id)) return pooled;
  T* made = create();
  if (made && pool->Add(made) != kResultSuccess) {
    delete made;
    return nullptr;
  }
  return made;
}
