#pragma once
// CArrayT: the framework's growable array of values, held by value in its owner. CMemBlockT: a
// resizable heap buffer of plain elements. All storage goes through the allocation hooks, and a
// failed growth leaves the container as it was.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "foundation/alloc_hooks.h"
#include "foundation/base_object.h"
#include "foundation/result.h"

// Whether elements may be moved between storage blocks as plain bytes (through gReallocHook).
// Classes that own only heap pointers opt in by specialising it.
template <class T>
struct gIsRelocatable : std::bool_constant<std::is_trivially_copyable_v<T>> {};

// Copies one element into an array slot; element types whose copy can fail overload it.
template <class T>
gResult gCopyElement(T& target, const T& source) {
  target = source;
  return kResultSuccess;
}

template <class T>
class CArrayT {
 public:
  explicit CArrayT(int32_t grow_by = -1) : grow_by_(grow_by) {}
  CArrayT(const CArrayT&) = delete;
  CArrayT& operator=(const CArrayT&) = delete;
  CArrayT(CArrayT&& other) noexcept { TakeFrom(other); }
  CArrayT& operator=(CArrayT&& other) noexcept {
    if (this != &other) {
      Free();
      TakeFrom(other);
    }
    return *this;
  }
  ~CArrayT() { Free(); }

  T* GetItems() { return items_; }
  const T* GetItems() const { return items_; }
  int32_t GetCount() const { return count_; }
  int32_t GetCapacity() const { return capacity_; }
  int32_t GetGrowBy() const { return grow_by_; }
  // Unchecked: callers keep the index in 0 .. count - 1.
  T& operator[](int32_t index) { return items_[index]; }
  const T& operator[](int32_t index) const { return items_[index]; }
  T GetAt(int32_t index) const { return items_[index]; }

  // 0 frees the storage; new elements are value-initialised (empty strings), dropped ones
  // destroyed. 0, kResultBadParameter for a negative count, or kResultOutOfMemory with the array
  // unchanged.
  gResult SetCount(int32_t n);
  // Inserts before `index` (lowered to the count). 0, or kResultOutOfMemory with the array
  // unchanged.
  gResult InsertAt(int32_t index, const T& value);
  gResult InsertAt(int32_t index, T&& value);
  gResult Append(const T& value) { return InsertAt(count_, value); }
  gResult Append(T&& value) { return InsertAt(count_, std::move(value)); }
  // Later elements move down one place. 0, or kResultOutOfRange for an index outside the array.
  gResult RemoveAt(int32_t index);
  // Destroys every element in place, then gives the storage back; growBy is kept.
  void Free();
  void FreeArray() { Free(); }

 private:
  // Storage for at least n elements by the growth rule; false when the hooks fail.
  bool Grow(int32_t n);
  bool MoveStorage(int32_t capacity);
  void Destroy(int32_t from, int32_t to);
  void TakeFrom(CArrayT& other) {
    items_ = std::exchange(other.items_, nullptr);
    count_ = std::exchange(other.count_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    grow_by_ = other.grow_by_;
  }

  T* items_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  int32_t grow_by_ = -1;
};

template <class T>
class CMemBlockT : public gCBaseObject {
  static_assert(std::is_trivially_copyable_v<T>, "memory blocks hold plain elements");

 public:
  CMemBlockT() = default;
  // Allocates `count` elements; the block stays empty when that fails.
  CMemBlockT(int32_t count, int32_t zero_fill) { Resize(count, zero_fill); }
  CMemBlockT(const CMemBlockT&) = delete;
  CMemBlockT& operator=(const CMemBlockT&) = delete;
  ~CMemBlockT() override {
    if (data_) gFreeHook(data_);
  }

  // 0 frees the buffer. With `zero_fill` every element, old ones included, becomes 0 bytes.
  // 1 on success; 0 with data and count unchanged.
  virtual int32_t Resize(int32_t count, int32_t zero_fill);

  int32_t GetCount() const { return count_; }
  T* GetData() { return data_; }
  const T* GetData() const { return data_; }
  T& operator[](int32_t index) { return data_[index]; }
  const T& operator[](int32_t index) const { return data_[index]; }

  // Copies min(n, count) bytes to the start of a byte block.
  void CopyIn(const void* source, int32_t n)
    requires(sizeof(T) == 1)
  {
    const int32_t bytes = std::min(n, count_);
    if (bytes > 0) std::memcpy(data_, source, static_cast<size_t>(bytes));
  }

 protected:
  int32_t count_ = 0;
  T* data_ = nullptr;
};

// The storage of a memory file.
class CMemBlock : public CMemBlockT<unsigned char> {
 public:
  using CMemBlockT<unsigned char>::CMemBlockT;
};

// ---- CArrayT ----

template <class T>
gResult CArrayT<T>::SetCount(int32_t n) {
  if (n < 0) return kResultBadParameter;
  if (n == 0) {
    Free();
    return kResultSuccess;
  }
  if (n > capacity_ && !Grow(n)) return kResultOutOfMemory;
  if (n < count_) Destroy(n, count_);
  for (int32_t i = count_; i < n; ++i) new (items_ + i) T();
  count_ = n;
  return kResultSuccess;
}

template <class T>
gResult CArrayT<T>::InsertAt(int32_t index, const T& value) {
  T copy{};
  if (gCopyElement(copy, value) != kResultSuccess) return kResultOutOfMemory;
  return InsertAt(index, std::move(copy));
}

template <class T>
gResult CArrayT<T>::InsertAt(int32_t index, T&& value) {
  // Taken out first: the value may be one of our own elements, which growth moves.
  T held(std::move(value));
  if (count_ == INT32_MAX || SetCount(count_ + 1) != kResultSuccess) {
    value = std::move(held);
    return kResultOutOfMemory;
  }
  index = std::clamp(index, 0, count_ - 1);
  for (int32_t i = count_ - 1; i > index; --i) items_[i] = std::move(items_[i - 1]);
  items_[index] = std::move(held);
  return kResultSuccess;
}

template <class T>
gResult CArrayT<T>::RemoveAt(int32_t index) {
  if (index < 0 || index >= count_) return kResultOutOfRange;
  for (int32_t i = index; i + 1 < count_; ++i) items_[i] = std::move(items_[i + 1]);
  return SetCount(count_ - 1);
}

template <class T>
void CArrayT<T>::Free() {
  Destroy(0, count_);
  if (items_) gFreeHook(items_);
  items_ = nullptr;
  count_ = 0;
  capacity_ = 0;
}

template <class T>
bool CArrayT<T>::Grow(int32_t n) {
  if (!items_) return MoveStorage(n);
  int64_t step = grow_by_;
  if (grow_by_ == -1) step = std::clamp(count_ / 4, 8, 2048);
  int64_t capacity = count_ + step;
  if (capacity < n) capacity = n + step;
  if (capacity > INT32_MAX) capacity = n;
  return MoveStorage(static_cast<int32_t>(capacity));
}

template <class T>
bool CArrayT<T>::MoveStorage(int32_t capacity) {
  if (static_cast<uint64_t>(capacity) > SIZE_MAX / sizeof(T)) return false;
  const size_t bytes = static_cast<size_t>(capacity) * sizeof(T);
  T* items;
  if constexpr (gIsRelocatable<T>::value) {
    items = static_cast<T*>(gReallocHook(items_, bytes));
    if (!items) return false;
  } else {
    items = static_cast<T*>(gMallocHook(bytes));
    if (!items) return false;
    for (int32_t i = 0; i < count_; ++i) {
      new (items + i) T(std::move(items_[i]));
      items_[i].~T();
    }
    if (items_) gFreeHook(items_);
  }
  items_ = items;
  capacity_ = capacity;
  return true;
}

template <class T>
void CArrayT<T>::Destroy(int32_t from, int32_t to) {
  if constexpr (!std::is_trivially_destructible_v<T>) {
    for (int32_t i = from; i < to; ++i) items_[i].~T();
  }
}

// ---- CMemBlockT ----

template <class T>
int32_t CMemBlockT<T>::Resize(int32_t count, int32_t zero_fill) {
  if (count < 0) return 0;
  if (count == 0) {
    if (data_) gFreeHook(data_);
    data_ = nullptr;
    count_ = 0;
    return 1;
  }
  if (static_cast<uint64_t>(count) > SIZE_MAX / sizeof(T)) return 0;
  const size_t bytes = static_cast<size_t>(count) * sizeof(T);
  void* data = data_ ? gReallocHook(data_, bytes) : gMallocHook(bytes);
  if (!data) return 0;
  data_ = static_cast<T*>(data);
  count_ = count;
  if (zero_fill) std::memset(data, 0, bytes);
  return 1;
}
