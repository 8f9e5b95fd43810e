#pragma once
// The paint engine's two vector dialects, written with the compiler's vector types and the
// processor's built-ins, and the one switch that picks the vector forms.
//
// lanes::   eight 32-bit lanes in AVX2 (with FMA); functions using them carry LM_LANES and run
//           only while lanes::Active().
// lanes4::  four floats and four or eight integers with the SSE2 operations every x86-64 has,
//           for code that is also built for AVX2 (LM_WIDE) and then takes them in three-operand
//           instructions.
//
// lanes::Active() says whether the AVX2 forms run: the processor's answer, unless a test forced
// the plain forms (ForcePlain), so that every fast path is tested against its plain twin on one
// machine. LM_TWO_WAYS defines a kernel's entry that runs its body built for AVX2 while the lanes
// are active, else as built.
//
// Neither dialect fuses a multiply and an add unless it asks to (lanes::Fma): code whose vector
// and scalar forms must give the same bits is built with -ffp-contract=off (src/CMakeLists.txt
// names those files), since the compiler would otherwise fuse a * b + c in one form only.

#include <cstdint>
#include <cstring>

#include "foundation/vector_builtins.h"

#define LM_LANES __attribute__((target("avx2,fma")))
// AVX2 without FMA: the same values as the plain build, in wider instructions.
#define LM_WIDE __attribute__((target("avx2")))

// The entry `name` of a kernel whose body is `name##Body` (always inlined): the body built for
// AVX2 while lanes::Active(), else as built. `params` and `args` are the parenthesised
// parameter and argument lists.
#define LM_TWO_WAYS(ret, name, params, args)                   \
  LM_WIDE static ret name##Wide params { return name##Body args; } \
  ret name params { return lanes::Active() ? name##Wide args : name##Body args; }

namespace lanes {

// Whether the AVX2 and FMA forms run.
bool Active();
// Forces the plain forms (true) or gives the processor's answer back (false); for tests.
void ForcePlain(bool plain);


typedef int32_t V8i __attribute__((vector_size(32)));
typedef uint32_t V8u __attribute__((vector_size(32)));
typedef float V8f __attribute__((vector_size(32)));
typedef char V32c __attribute__((vector_size(32)));

LM_LANES inline V8i Splat(int32_t v) { return V8i{v, v, v, v, v, v, v, v}; }
LM_LANES inline V8f SplatF(float v) { return V8f{v, v, v, v, v, v, v, v}; }
LM_LANES inline V8i Load(const void* p) {
  V8i v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}
LM_LANES inline void Store(void* p, V8i v) { std::memcpy(p, &v, sizeof(v)); }
// Lane-wise a * b + c, rounded once.
LM_LANES inline V8f Fma(V8f a, V8f b, V8f c) { return __builtin_ia32_vfmaddps256(a, b, c); }
// The float lanes rounded to integers, halves to even.
LM_LANES inline V8i Round(V8f v) { return __builtin_ia32_cvtps2dq256(v); }
// table[index & 7] in every lane.
LM_LANES inline V8f Permute(V8f table, V8i index) { return __builtin_ia32_permvarsf256(table, index); }
// Mask lanes (all ones or zero): true when every lane is set, and when any is.
LM_LANES inline bool AllSet(V8i mask) { return __builtin_ia32_pmovmskb256(reinterpret_cast<V32c>(mask)) == -1; }
LM_LANES inline bool AnySet(V8i mask) { return __builtin_ia32_pmovmskb256(reinterpret_cast<V32c>(mask)) != 0; }
// Where mask is set, a; elsewhere b.
LM_LANES inline V8i Select(V8i mask, V8i a, V8i b) { return (a & mask) | (b & ~mask); }
// The low 32 bits of the lanes' products, as unsigned products give them.
LM_LANES inline V8i MulLow(V8i a, V8i b) {
  return reinterpret_cast<V8i>(reinterpret_cast<V8u>(a) * reinterpret_cast<V8u>(b));
}
// Logical shift right.
LM_LANES inline V8i Shr(V8i v, int n) { return reinterpret_cast<V8i>(reinterpret_cast<V8u>(v) >> n); }

}  // namespace lanes

namespace lanes4 {

// Four floats, four and eight integers as the compiler's vector types, with the SSE2 operations
// the walk takes on them. Comparisons answer a mask per lane (all ones where true, never on NaN);
// Min and Max are minps and maxps, which answer their second operand when either is not a number.
using CF4 = float __attribute__((vector_size(16)));
using CI4 = int32_t __attribute__((vector_size(16)));
using CU4 = uint32_t __attribute__((vector_size(16)));
using CS8 = int16_t __attribute__((vector_size(16)));
using CW8 = uint16_t __attribute__((vector_size(16)));
using CB16 = uint8_t __attribute__((vector_size(16)));
using CAddress2 = uintptr_t __attribute__((vector_size(16)));
using CF8 = float __attribute__((vector_size(32)));
using CI8 = int32_t __attribute__((vector_size(32)));
inline CF4 F4(float v) { return CF4{v, v, v, v}; }
inline CI4 I4(int32_t v) { return CI4{v, v, v, v}; }
inline CS8 S8(int16_t v) { return CS8{v, v, v, v, v, v, v, v}; }
inline CI4 AsInt(CF4 v) { return (CI4)v; }
inline CF4 AsFloat(CI4 v) { return (CF4)v; }
inline CF4 Add(CF4 a, CF4 b) { return a + b; }
inline CF4 Sub(CF4 a, CF4 b) { return a - b; }
inline CF4 Mul(CF4 a, CF4 b) { return a * b; }
inline CF4 Div(CF4 a, CF4 b) { return a / b; }
inline CF4 Min(CF4 a, CF4 b) { return __builtin_ia32_minps(a, b); }
inline CF4 Max(CF4 a, CF4 b) { return __builtin_ia32_maxps(a, b); }
inline CF4 Less(CF4 a, CF4 b) { return AsFloat(a < b); }
inline CF4 Greater(CF4 a, CF4 b) { return AsFloat(a > b); }
inline CF4 LessEq(CF4 a, CF4 b) { return AsFloat(a <= b); }
inline CF4 GreaterEq(CF4 a, CF4 b) { return AsFloat(a >= b); }
inline CF4 And(CF4 a, CF4 b) { return AsFloat(AsInt(a) & AsInt(b)); }
inline CF4 Or(CF4 a, CF4 b) { return AsFloat(AsInt(a) | AsInt(b)); }
inline CF4 AndNot(CF4 a, CF4 b) { return AsFloat(~AsInt(a) & AsInt(b)); }
// Integer sums and differences wrap, as the instructions do.
inline CI4 IAdd(CI4 a, CI4 b) { return (CI4)((CU4)a + (CU4)b); }
inline CI4 ISub(CI4 a, CI4 b) { return (CI4)((CU4)a - (CU4)b); }
inline CI4 IAnd(CI4 a, CI4 b) { return a & b; }
inline CI4 IOr(CI4 a, CI4 b) { return a | b; }
inline CI4 IAndNot(CI4 a, CI4 b) { return ~a & b; }
inline CI4 IXor(CI4 a, CI4 b) { return a ^ b; }
inline CI4 ILess(CI4 a, CI4 b) { return a < b; }
inline CI4 IGreater(CI4 a, CI4 b) { return a > b; }
inline CI4 IEq(CI4 a, CI4 b) { return a == b; }
// cvttps2dq: 0x80000000 for values out of range and for those that are not numbers.
inline CI4 Trunc(CF4 v) { return __builtin_ia32_cvttps2dq(v); }
inline CF4 ToFloat(CI4 v) { return __builtin_convertvector(v, CF4); }
inline int32_t SignBits(CF4 v) { return __builtin_ia32_movmskps(v); }
// Lane 0 of b with lanes 1 to 3 of a; each lane moved up one with 0 below; the last lane in all.
inline CF4 MoveLow(CF4 a, CF4 b) { return LM_SHUFFLE2(a, b, CI4, 4, 1, 2, 3); }
inline CF4 ShiftUp(CF4 v) { return LM_SHUFFLE2(v, (CF4{}), CI4, 4, 0, 1, 2); }
inline CF4 Last(CF4 v) { return LM_SHUFFLE2(v, v, CI4, 3, 3, 3, 3); }
inline void Store(float* to, CF4 v) { std::memcpy(to, &v, sizeof(v)); }
inline void Store(int32_t* to, CI4 v) { std::memcpy(to, &v, sizeof(v)); }
inline CI4 Load(const int32_t* from) {
  CI4 v;
  std::memcpy(&v, from, sizeof(v));
  return v;
}

// Lane-wise select: a where the mask is set, else b.
inline CF4 Select(CF4 mask, CF4 a, CF4 b) { return Or(And(mask, a), AndNot(mask, b)); }
inline CI4 Select(CI4 mask, CI4 a, CI4 b) { return IOr(IAnd(mask, a), IAndNot(mask, b)); }
// static_cast<int32_t>(std::floor(v)) and of std::ceil(v) on four values, as the scalar conversion
// answers them (0x80000000 for values out of range and for those that are not numbers).
inline CI4 FloorToInt(CF4 v) {
  const CI4 t = Trunc(v);
  const CI4 in_range = IXor(IEq(t, I4(INT32_MIN)), I4(-1));
  return IAdd(t, IAnd(in_range, AsInt(Greater(ToFloat(t), v))));
}
inline CI4 CeilToInt(CF4 v) {
  const CI4 t = Trunc(v);
  const CI4 in_range = IXor(IEq(t, I4(INT32_MIN)), I4(-1));
  return ISub(t, IAnd(in_range, AsInt(Less(ToFloat(t), v))));
}

}  // namespace lanes4
