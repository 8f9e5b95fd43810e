/*
 * Bisects a sorted sequence seen only through a callback, where a negative answer puts the key
 * after the item and moves the search right.
 */
#include "foundation/dictionary.h"

int32_t gDictionaryFind(int32_t count, gIndexCompare compare, const void* context) {
  const auto c = [&](int32_t i) { return compare(context, i); };
  if (count <= 0) return -1;
  if (count == 1) return c(0) == 0 ? 0 : -1;
  const int first = c(0);
  if (first == 0) return 0;
  const int last = c(count - 1);
  if (last == 0) return count - 1;
  if (first > 0 || last < 0) return -1;
  // The key lies strictly between items[low] and items[high].
  int32_t low = 0;
  int32_t high = count - 1;
  // With count 2 this starts on high itself: the comparison is positive again and mid == low + 1
  // ends the search.
  int32_t mid = count / 2;
  for (;;) {
    const int r = c(mid);
    if (r == 0) return mid;
    if (r < 0) {
      if (mid + 1 == high) return -1;
      low = mid;
      mid = mid + (high - mid) / 2;
    } else {
      if (mid == low + 1) return -1;
      high = mid;
      mid = low + (mid - low) / 2;
    }
  }
}

int32_t gDictionaryInsertIndex(int32_t count, gIndexCompare compare, const void* context, bool* found) {
  int32_t low = 0;
  int32_t high = count;
  while (low < high) {
    const int32_t mid = low + (high - low) / 2;
    if (compare(context, mid) < 0) {
      low = mid + 1;
    } else {
      // An equal item lowers high too, so low ends on the first match, or on count when the key
      // sorts last.
      high = mid;
    }
  }
  *found = low < count && compare(context, low) == 0;
  return low;
}
