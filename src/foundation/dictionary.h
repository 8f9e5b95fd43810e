#pragma once
// gCArray: a framework object holding an array of item pointers. gCDictionary: such an array kept
// in ascending key order under a comparison callback, searched by bisection. Neither owns its items.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/base_object.h"
#include "foundation/result.h"

// The comparison seen by the search helpers: the key against the item at `index`.
using gIndexCompare = int (*)(const void* context, int32_t index);
// Index of the item that compares equal, or -1.
int32_t gDictionaryFind(int32_t count, gIndexCompare compare, const void* context);
// Where a key belongs in the order: the first item the key does not sort after; `found` tells
// whether that item compares equal.
int32_t gDictionaryInsertIndex(int32_t count, gIndexCompare compare, const void* context, bool* found);

template <class T>
class gCArray : public gCBaseObject {
 public:
  gCArray() = default;
  ~gCArray() override = default;

  int32_t GetCount() const { return items_.GetCount(); }
  T GetAt(int32_t index) const { return items_[index]; }
  // Gives the storage back (not the items).
  void Free() { items_.Free(); }

 protected:
  CArrayT<T> items_{-1};
};

template <class T, class Key = const void*>
class gCDictionary : public gCArray<T> {
 public:
  // Negative when the key sorts after the item, 0 when equal, positive when it sorts before.
  using CompareFn = int (*)(Key key, T item, intptr_t user_data);

  gCDictionary() = default;
  ~gCDictionary() override = default;

  virtual void SetCompare(CompareFn compare, intptr_t user_data) {
    compare_ = compare;
    user_data_ = user_data;
  }
  // Takes the item out of the array (the owner deletes it). 0, or kResultKeyNotFound when the key
  // is absent.
  virtual gResult RemoveKey(Key key) {
    const int32_t index = Find(key);
    if (index < 0) return kResultKeyNotFound;
    return this->items_.RemoveAt(index);
  }

  // Index of the item for the key, or -1 (also without a comparison).
  int32_t Find(Key key) const {
    if (!compare_) return -1;
    const Search search{this, key};
    return gDictionaryFind(this->items_.GetCount(), &Search::Compare, &search);
  }
  // Inserts the item at its place in the order. 0; kResultDuplicateKey when an item with the key is
  // present; kResultBadComparison when the comparison does not find the item equal to its own key;
  // kResultInvalidObject without a comparison; kResultOutOfMemory.
  gResult Insert(Key key, T item) {
    if (!compare_) return kResultInvalidObject;
    if (compare_(key, item, user_data_) != 0) return kResultBadComparison;
    const Search search{this, key};
    bool found = false;
    const int32_t index =
        gDictionaryInsertIndex(this->items_.GetCount(), &Search::Compare, &search, &found);
    if (found) return kResultDuplicateKey;
    return this->items_.InsertAt(index, item);
  }

 private:
  struct Search {
    const gCDictionary* dictionary;
    Key key;
    static int Compare(const void* context, int32_t index) {
      const auto* search = static_cast<const Search*>(context);
      const gCDictionary& d = *search->dictionary;
      return d.compare_(search->key, d.items_[index], d.user_data_);
    }
  };

  CompareFn compare_ = nullptr;
  intptr_t user_data_ = 0;
};
