// A table made at compile time from small keys to positions in a constant
// array, for lookups on every record's path that a binary search would slow.
#pragma once
#include <cstddef>
#include <cstdint>

template <uint32_t N>
struct SmallKeyIndex {
  int16_t at[N] = {};

  // Indexes `items` by key(item); keys of N and above are left out.
  template <typename T, size_t M, typename Key>
  constexpr SmallKeyIndex(const T (&items)[M], Key key) {
    static_assert(M < 32768, "positions fit in 16 bits");
    for (uint32_t k = 0; k < N; ++k) at[k] = -1;
    for (size_t i = 0; i < M; ++i) {
      if (key(items[i]) < N) at[key(items[i])] = static_cast<int16_t>(i);
    }
  }

  // True when `k` is below N: `*position` is then its item's position, -1 for none.
  constexpr bool Covers(uint32_t k, int* position) const {
    if (k >= N) return false;
    *position = at[k];
    return true;
  }
};
