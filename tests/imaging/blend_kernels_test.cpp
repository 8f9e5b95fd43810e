/*
 * Checks the pixel blend kernels that GetBlendKernel hands out by mode number, each taking an
 * output pointer, a source pixel and a destination pixel. One table of worked results drives the
 * kernels whose result depends on their arguments alone, and a second pass repeats them with the
 * output variable also supplying the destination. Dissolve draws from a generator that keeps its
 * state between calls, so it stays out of both loops and has two tests that reset that state
 * first. Pixels are written as 0xAARRGGBB.
 */
#include <gtest/gtest.h>

#include <set>

#include "imaging/blend_kernels.h"

namespace {

// One call and its exact result. In mode 5, for instance, half-transparent black 0x80000000 on
// 0xFF808080 multiplies each channel to 0 and mixes that in at 128/255, so 128 falls to 64 and the
// row expects 0xFF404040.
struct KernelCase {
  // Index passed to GetBlendKernel. Mode 4 has to stay out of the table, because its result
  // depends on the calls made before it.
  int32_t mode;
  CPixel src;
  CPixel dst;
  // Compared bit for bit, alpha included. Mode 0 with 0x40FF00F0 on 0x8020A0FF gives alpha 64 +
  // 128 - 64 * 128 / 255, about 160 or 0xA0; red is then (255 * 64 + 32 * 96) / 160, about 121 or
  // 0x79, where 96 is the share of the destination that still shows through.
  CPixel expected;
};

// Five source/destination pairs per kernel (opaque, half, quarter and zero source alpha, and a
// transparent destination), worked out from the kernel formulas, then the Parts' own examples.
const KernelCase kKernelCases[] = {
      {0, 0xFFC86432, 0xFF3C96D2, 0xFFC86432},
      {0, 0x80C86432, 0xFF3C96D2, 0xFF827D82},
      {0, 0x40FF00F0, 0x8020A0FF, 0xA07960F9},
      {0, 0x00FFFFFF, 0x7F102030, 0x7F102030},
      {0, 0xC0101010, 0x00E0F000, 0xC0101010},
      {1, 0xFFC86432, 0xFF3C96D2, 0xFF3C96D2},
      {1, 0x80C86432, 0xFF3C96D2, 0xFF3C96D2},
      {1, 0x40FF00F0, 0x8020A0FF, 0xA04C80FC},
      {1, 0x00FFFFFF, 0x7F102030, 0x7F102030},
      {1, 0xC0101010, 0x00E0F000, 0xC0101010},
      {2, 0xFFC86432, 0xFF3C96D2, 0xFFC86432},
      {2, 0x80C86432, 0xFF3C96D2, 0xFF827D82},
      {2, 0x40FF00F0, 0x8020A0FF, 0x90517CFC},
      {2, 0x00FFFFFF, 0x7F102030, 0x7F102030},
      {2, 0xC0101010, 0x00E0F000, 0x00E0F000},
      {3, 0xFFC86432, 0xFF3C96D2, 0xFFC86432},
      {3, 0x80C86432, 0xFF3C96D2, 0x80C86432},
      {3, 0x40FF00F0, 0x8020A0FF, 0x40FF00F0},
      {3, 0x00FFFFFF, 0x7F102030, 0x00FFFFFF},
      {3, 0xC0101010, 0x00E0F000, 0xC0101010},
      {5, 0xFFC86432, 0xFF3C96D2, 0xFF2E3A29},
      {5, 0x80C86432, 0xFF3C96D2, 0xFF35687D},
      {5, 0x40FF00F0, 0x8020A0FF, 0x801F78FB},
      {5, 0x00FFFFFF, 0x7F102030, 0x7F102030},
      {5, 0xC0101010, 0x00E0F000, 0x00424700},
      {6, 0xFFC86432, 0xFF3C96D2, 0xFF5D7552},
      {6, 0x80C86432, 0xFF3C96D2, 0xFF4C8592},
      {6, 0x40FF00F0, 0x8020A0FF, 0x802778FF},
      {6, 0x00FFFFFF, 0x7F102030, 0x7F102030},
      {6, 0xC0101010, 0x00E0F000, 0x004D5200},
      {7, 0xFFC86432, 0xFF3C96D2, 0xFFD6C0DB},
      {7, 0x80C86432, 0xFF3C96D2, 0xFF89ABD6},
      {7, 0x40FF00F0, 0x8020A0FF, 0x8057A0FF},
      {7, 0x00FFFFFF, 0x7F102030, 0x7F102030},
      {7, 0xC0101010, 0x00E0F000, 0x00E2F00C},
      {8, 0xFFC86432, 0xFF3C96D2, 0xFFAC81B8},
      {8, 0x80C86432, 0xFF3C96D2, 0xFF748BC5},
      {8, 0x40FF00F0, 0x8020A0FF, 0x805888FF},
      {8, 0x00FFFFFF, 0x7F102030, 0x7F102030},
      {8, 0xC0101010, 0x00E0F000, 0x00CDE700},
      {9, 0xFFC86432, 0xFF3C96D2, 0xFFC896D2},
      {9, 0x80C86432, 0xFF3C96D2, 0xFF8296D2},
      {9, 0x40FF00F0, 0x8020A0FF, 0x8057A0FF},
      {9, 0x00FFFFFF, 0x7F102030, 0x7F102030},
      {9, 0xC0101010, 0x00E0F000, 0x00E0F00C},
      {10, 0xFFC86432, 0xFF3C96D2, 0xFF3C6432},
      {10, 0x80C86432, 0xFF3C96D2, 0xFF3C7D82},
      {10, 0x40FF00F0, 0x8020A0FF, 0x802078FB},
      {10, 0x00FFFFFF, 0x7F102030, 0x7F102030},
      {10, 0xC0101010, 0x00E0F000, 0x00444800},
      {11, 0xFFC86432, 0xFF3C96D2, 0xFFFFF7FF},
      {11, 0x80C86432, 0xFF3C96D2, 0xFF9DC6E8},
      {11, 0x40FF00F0, 0x8020A0FF, 0xFF57A0FF},
      {11, 0x00FFFFFF, 0x7F102030, 0x7F102030},
      {11, 0xC0101010, 0x00E0F000, 0xFFEBFB00},
      {12, 0xFFC86432, 0xFF3C96D2, 0xFF060019},
      {12, 0x80C86432, 0xFF3C96D2, 0xFF214B75},
      {12, 0x40FF00F0, 0x8020A0FF, 0xFF2078FF},
      {12, 0x00FFFFFF, 0x7F102030, 0x7F102030},
      {12, 0xC0101010, 0x00E0F000, 0xFF384700},
      {13, 0xFFC86432, 0xFF3C96D2, 0xFF5689BC},
      {13, 0x80C86432, 0xFF3C96D2, 0xFF4A90C7},
      {13, 0x40FF00F0, 0x8020A0FF, 0x802891FF},
      {13, 0x00FFFFFF, 0x7F102030, 0x7F112131},
      {13, 0xC0101010, 0x00E0F000, 0x00CEE700},
      {14, 0xFFC86432, 0xFF3C96D2, 0xFFAA7653},
      {14, 0x80C86432, 0xFF3C96D2, 0xFF738692},
      {14, 0x40FF00F0, 0x8020A0FF, 0x805778FF},
      {14, 0x00FFFFFF, 0x7F102030, 0x7F102030},
      {14, 0xC0101010, 0x00E0F000, 0x004D5300},
      {15, 0xFFC86432, 0xFF3C96D2, 0xFF5D80B7},
      {15, 0x80C86432, 0xFF3C96D2, 0xFF4C8BC4},
      {15, 0x40FF00F0, 0x8020A0FF, 0x802788FF},
      {15, 0x00FFFFFF, 0x7F102030, 0x7F102030},
      {15, 0xC0101010, 0x00E0F000, 0x00CCE600},
      {16, 0xFFC86432, 0xFF3C96D2, 0xFFAC7552},
      {16, 0x80C86432, 0xFF3C96D2, 0xFF748592},
      {16, 0x40FF00F0, 0x8020A0FF, 0x805778FF},
      {16, 0x00FFFFFF, 0x7F102030, 0x7F102030},
      {16, 0xC0101010, 0x00E0F000, 0x004D5200},
      {17, 0xFFC86432, 0xFF3C96D2, 0xFF00C8FF},
      {17, 0x80C86432, 0xFF3C96D2, 0xFF00AFFF},
      {17, 0x40FF00F0, 0x8020A0FF, 0x8000C8FF},
      {17, 0x00FFFFFF, 0x7F102030, 0x7F102030},
      {17, 0xC0101010, 0x00E0F000, 0x00FFFF00},
      {18, 0xFFC86432, 0xFF3C96D2, 0xFFFF3200},
      {18, 0x80C86432, 0xFF3C96D2, 0xFFC86432},
      {18, 0x40FF00F0, 0x8020A0FF, 0x808F50F7},
      {18, 0x00FFFFFF, 0x7F102030, 0x7F102030},
      {18, 0xC0101010, 0x00E0F000, 0x00000018},
      {19, 0xFFC86432, 0xFF3C96D2, 0xFF5E80B7},
      {19, 0x80C86432, 0xFF3C96D2, 0xFF4D8BC4},
      {19, 0x40FF00F0, 0x8020A0FF, 0x802888FF},
      {19, 0x00FFFFFF, 0x7F102030, 0x7F102030},
      {19, 0xC0101010, 0x00E0F000, 0x00CBE600},
      {20, 0xFFC86432, 0xFF3C96D2, 0xFF8C32A0},
      {20, 0x80C86432, 0xFF3C96D2, 0xFF6464B9},
      {20, 0x40FF00F0, 0x8020A0FF, 0x804FA0C3},
      {20, 0x00FFFFFF, 0x7F102030, 0x7F102030},
      {20, 0xC0101010, 0x00E0F000, 0x00D4E40C},
      {21, 0xFFC86432, 0xFF3C96D2, 0xFF73CD5F},
      {21, 0x80C86432, 0xFF3C96D2, 0xFF57B198},
      {21, 0x40FF00F0, 0x8020A0FF, 0x80208FFB},
      {21, 0x00FFFFFF, 0x7F102030, 0x7F102030},
      {21, 0xC0101010, 0x00E0F000, 0x005B53B3},
      {22, 0xFFC86432, 0xFF3C96D2, 0xFF050505},
      {22, 0x80C86432, 0xFF3C96D2, 0xFF204D6B},
      {22, 0x40FF00F0, 0x8020A0FF, 0x80208FFB},
      {22, 0x00FFFFFF, 0x7F102030, 0x7F102030},
      {22, 0xC0101010, 0x00E0F000, 0x00433CB3},
      {23, 0xFFC86432, 0xFF3C96D2, 0xFFFAFAFA},
      {23, 0x80C86432, 0xFF3C96D2, 0xFF9BC8E6},
      {23, 0x40FF00F0, 0x8020A0FF, 0x804FA0C3},
      {23, 0x00FFFFFF, 0x7F102030, 0x7F102030},
      {23, 0xC0101010, 0x00E0F000, 0x00ECFA0C},
      {24, 0xFFC86432, 0xFF3C96D2, 0xFFD26E3C},
      {24, 0x80C86432, 0xFF3C96D2, 0xFF878287},
      {24, 0x40FF00F0, 0x8020A0FF, 0xFF5780FB},
      {24, 0x00FFFFFF, 0x7F102030, 0x7F102030},
      {24, 0xC0101010, 0x00E0F000, 0x00E0F000},
      {25, 0xFFC86432, 0xFF3C96D2, 0xFF3C96D2},
      {25, 0x80C86432, 0xFF3C96D2, 0xFF3C96D2},
      {25, 0x40FF00F0, 0x8020A0FF, 0xFF189CFF},
      {25, 0x00FFFFFF, 0x7F102030, 0x7F102030},
      {25, 0xC0101010, 0x00E0F000, 0xFFECF0B4},
      {26, 0xFFC86432, 0xFF3C96D2, 0xFF328CC8},
      {26, 0x80C86432, 0xFF3C96D2, 0xFF3791CD},
      {26, 0x40FF00F0, 0x8020A0FF, 0xFF20A0FF},
      {26, 0x00FFFFFF, 0x7F102030, 0x7F102030},
      {26, 0xC0101010, 0x00E0F000, 0xFF384800},
      {27, 0xFFC86432, 0xFF3C96D2, 0xFFD26E3C},
      {27, 0x80C86432, 0xFF3C96D2, 0xFF878287},
      {27, 0x40FF00F0, 0x8020A0FF, 0xFF5778FB},
      {27, 0x00FFFFFF, 0x7F102030, 0x7F102030},
      {27, 0xC0101010, 0x00E0F000, 0xFFECF0B4},
      // Examples: multiply by opaque white and by half-transparent black; colour dodge with a full
      // channel; soft light moving a channel under a transparent source; a grey source leaving
      // range-source alone; shift-dest raising by the difference of the largest channels; the doubling
      // kernels at their limits (a 9-bit overflow becomes 255, a negative screen value 0).
      {5, 0xFFFFFFFF, 0x80102030, 0x800F1F2F},
      {5, 0x80000000, 0xFF808080, 0xFF404040},
      {11, 0xFFFF0000, 0x40123456, 0xFFFF3456},
      {13, 0x00FFFFFF, 0xFF646464, 0xFF656565},
      {24, 0xFF808080, 0x12345678, 0x12345678},
      {26, 0xFFC86432, 0x40643214, 0xFFC89678},
      {6, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
      {8, 0x80000000, 0xFF000000, 0xFF000000},
};

// Runs each row through the looked-up kernel. The failure message prints the mode in decimal and
// the two inputs in hex, which is enough to find the row.
TEST(BlendKernels, EveryKernelMatchesItsFormula) {
  std::set<int32_t> covered;
  for (const KernelCase& c : kKernelCases) {
    const PixelBlendFn kernel = GetBlendKernel(c.mode);
    // Has to be an ASSERT: the pointer is called a few lines below, so the test must stop here
    // when a mode has no kernel.
    ASSERT_NE(kernel, nullptr) << c.mode;
    // Starts from unrelated content, since the result has to follow from the source and
    // destination alone.
    CPixel out = 0x12345678;
    // A kernel returns the pointer it was given, so calls can be chained or used in an expression.
    EXPECT_EQ(kernel(&out, c.src, c.dst), &out);
    EXPECT_EQ(out, c.expected) << "mode " << c.mode << std::hex << " src 0x" << c.src << " dst 0x" << c.dst;
    covered.insert(c.mode);
  }
  // The set holds distinct modes, so the count drops if the rows of one mode are deleted, and a
  // new kernel needs rows here and a higher number.
  EXPECT_EQ(covered.size(), 27u);  // every kernel but dissolve, which has its own test
}

// Callers may blend in place. Each kernel runs once into a separate variable and once into the
// variable that also supplies the destination, and both results have to agree; a kernel that
// writes part of the output before it has finished reading the destination could fail here.
TEST(BlendKernels, OutputMayBeTheDestinationItself) {
  for (int32_t mode = 0; mode < kBlendKernelCount; ++mode) {
    // Dissolve takes a new random byte on each call, so two calls with equal arguments need not
    // agree and the comparison would mean nothing.
    if (mode == 4) continue;
    CPixel apart = 0;
    GetBlendKernel(mode)(&apart, 0x80C86432, 0xC03C96D2);
    CPixel inPlace = 0xC03C96D2;
    GetBlendKernel(mode)(&inPlace, 0x80C86432, inPlace);
    EXPECT_EQ(inPlace, apart) << mode;
  }
}

// Valid modes run from 0 to 27, and the values just outside on both sides give null instead of
// reading past the table. Pinning modes 0, 5 and 27 to named functions catches an entry inserted
// or removed in between, which would shift the numbers after it.
TEST(BlendKernels, LookupOutsideTheTableIsNull) {
  EXPECT_EQ(GetBlendKernel(-1), nullptr);
  EXPECT_EQ(GetBlendKernel(28), nullptr);
  EXPECT_EQ(GetBlendKernel(0), &BlendOver);
  EXPECT_EQ(GetBlendKernel(5), &BlendMultiply);
  EXPECT_EQ(GetBlendKernel(27), &BlendShiftSource);
}

TEST(BlendKernels, DissolveFollowsItsOwnGeneratorFromTheStartUpState) {
  // The generator state outlives a test, so without this reset the sequence would depend on which
  // tests ran before.
  ResetDissolveState();
  // Source alpha 128: a random byte above it keeps the destination, otherwise the source colour
  // shows with the destination's alpha.
  const CPixel expected[] = {0xFF0000FF, 0xFF0000FF, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF};
  // The order matters as much as the values: the eight calls must keep the destination twice, show
  // the source three times, then keep the destination three times. A change to the generator, its
  // start value or the number of draws per call breaks this.
  for (CPixel e : expected) {
    CPixel out = 0;
    BlendDissolve(&out, 0x80FF0000, 0xFF0000FF);
    EXPECT_EQ(out, e);
  }
  // Leaves the generator at its start state for whatever runs next in the same process.
  ResetDissolveState();
}

// Only two results are possible with these arguments, the destination or the source colour with
// the destination's alpha.
TEST(BlendKernels, DissolveDiffersBetweenCallsWithTheSameArguments) {
  ResetDissolveState();
  std::set<CPixel> seen;
  for (int i = 0; i < 16; ++i) {
    CPixel out = 0;
    BlendDissolve(&out, 0x80FF0000, 0xFF0000FF);
    seen.insert(out);
  }
  // This doesn't depend on luck: after the reset the sequence is fixed, and the test above shows
  // both results within its first eight calls, so sixteen are more than enough.
  EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
