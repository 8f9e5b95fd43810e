#pragma once
// The vector built-ins that GCC and clang spell differently. The program is built with GCC; clang
// builds the fuzz targets.

#if defined(__clang__)
// Lanes of the two vectors' concatenation, by constant index.
#define LM_SHUFFLE2(a, b, Mask, ...) __builtin_shufflevector(a, b, __VA_ARGS__)
#define LM_GATHER_D256 __builtin_ia32_gatherd_d256
#else
#define LM_SHUFFLE2(a, b, Mask, ...) __builtin_shuffle(a, b, Mask{__VA_ARGS__})
// Eight 32-bit lanes gathered: (source, base, offsets, mask, scale).
#define LM_GATHER_D256 __builtin_ia32_gathersiv8si
#endif
