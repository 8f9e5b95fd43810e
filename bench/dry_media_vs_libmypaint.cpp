// The pencil, pen, chalk, crayon and eraser beside libmypaint's brushes of their kind on the path
// of libmypaint_anchor.h, each at two head widths: ours sized to the width with FitSize, theirs
// with radius_logarithmic = ln(width / 2). Pencil against classic/pencil (4, 8), pen against
// classic/pen (8, 32), chalk and crayon against classic/charcoal and deevad/chalk (16, 64), the
// eraser against classic/ink_eraser (16, 64; both surfaces hold the wet picture first). Mpx/s of
// footprint; our rows also give every event's time through the tool (p50, p99, max).

#include <benchmark/benchmark.h>

#include "libmypaint_anchor.h"
#include "tools/crayon.h"
#include "tools/eraser.h"
#include "tools/pen.h"
#include "tools/pencil.h"

namespace {

using namespace anchor;

template <class Tool>
void Ours(benchmark::State& state, bool wet_picture) {
  OursFootprint<Tool>(state, [](Counting<Tool>& tool, float width) { tool.FitSize(width, 0.9f); }, wet_picture);
}

void OursPencil(benchmark::State& s) { Ours<CPencilNew>(s, false); }
void OursPen(benchmark::State& s) { Ours<CPenNew>(s, false); }
void OursChalk(benchmark::State& s) { Ours<CChalkNew>(s, false); }
void OursCrayon(benchmark::State& s) { Ours<CCrayonNew>(s, false); }
void OursEraser(benchmark::State& s) { Ours<CEraserNew>(s, true); }

void TheirsPencil(benchmark::State& s) { TheirsFootprint(s, "classic/pencil", false); }
void TheirsPen(benchmark::State& s) { TheirsFootprint(s, "classic/pen", false); }
void TheirsCharcoal(benchmark::State& s) { TheirsFootprint(s, "classic/charcoal", false); }
void TheirsChalk(benchmark::State& s) { TheirsFootprint(s, "deevad/chalk", false); }
void TheirsInkEraser(benchmark::State& s) { TheirsFootprint(s, "classic/ink_eraser", true); }

}  // namespace

BENCHMARK(OursPencil)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(TheirsPencil)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(OursPen)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(TheirsPen)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(OursChalk)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(OursCrayon)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(TheirsCharcoal)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(TheirsChalk)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(OursEraser)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(TheirsInkEraser)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(1);
