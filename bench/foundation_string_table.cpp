// Loading a 20,000-entry string-table file and looking every entry up, by id (the main table) and
// by key (a table that keeps keys). Start-up loads the main table once, so the load is the figure
// that matters; the lookups run for every text a pane shows.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "foundation/files/file.h"
#include "foundation/files/file_ref.h"
#include "foundation/resources/string_table.h"

namespace {

// Writes a string-table file of 20,000 entries and times loading it and looking entries up by id
// and by key. TablePath makes the file on its first call and then returns the same path. LoadTable
// reads it into the caller's table and aborts unless the count is right, so a figure cannot come
// from a partly filled table. The lookup benchmarks load once before their loops, while Load does
// it in each pass.
constexpr uint32_t kCount = 20000;
constexpr uint32_t kBase = 3000000000u;

// Low byte first: the first id, 3000000000 or 0xB2D05E00, goes out as 00 5E D0 B2.
void PutWord(std::string& bytes, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(value >> shift));
}

// A zero after each ASCII byte makes UTF-16 with the low byte first: the text A becomes 41 00 0D
// 00 0A 00.
void PutLine(std::string& bytes, const std::string& ascii) {
  for (const char c : ascii + "\r\n") {
    bytes.push_back(c);
    bytes.push_back(0);
  }
}

std::string KeyOf(uint32_t i) { return "pane.control." + std::to_string(i); }

// The table file, written once into a folder of its own under the temporary folder.
const std::string& TablePath() {
  static const std::string path = [] {
    const char* base = std::getenv("TMPDIR");
    std::string folder = std::string(base && *base ? base : "/tmp") + "/lmbench-XXXXXX";
    if (!mkdtemp(folder.data())) std::abort();
    std::string bytes;
    for (uint32_t i = 0; i < kCount; ++i) {
      // An entry is two words, the id and a zero, then the key's line and the text's line.
      PutWord(bytes, kBase + i);
      PutWord(bytes, 0);
      PutLine(bytes, KeyOf(i));
      PutLine(bytes, "Text number " + std::to_string(i) + "|Variant " + std::to_string(i));
    }
    const std::string file = folder + "/table.vsf";
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) std::abort();
    std::atexit([] {
      std::remove(TablePath().c_str());
      rmdir(TablePath().substr(0, TablePath().rfind('/')).c_str());
    });
    return file;
  }();
  return path;
}

void LoadTable(gCStringTable& table, int32_t keep_keys) {
  gCString text;
  text.SetAscii(TablePath().c_str());
  const gCFRef ref(text);
  gCFile file;
  // Chosen before Load, so that the table knows while reading whether to keep the keys.
  table.SetKeepKeys(keep_keys);
  if (file.Open(&ref, gCFile::kAccessRead) != kResultSuccess || table.Load(&file, 1) != kResultSuccess ||
      table.GetCount() != static_cast<int32_t>(kCount))
    std::abort();
}

void Load(benchmark::State& state) {
  const auto keep_keys = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    gCStringTable table;
    LoadTable(table, keep_keys);
    benchmark::DoNotOptimize(table.GetCount());
  }
  // The library multiplies this counter by the passes and divides by the time, so it is given one
  // pass's count.
  state.counters["entries/s"] = benchmark::Counter(kCount, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(Load)->ArgName("keys")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void LookUpEveryId(benchmark::State& state) {
  gCStringTable table;
  LoadTable(table, 0);
  for (auto _ : state) {
    for (uint32_t i = 0; i < kCount; ++i) benchmark::DoNotOptimize(table.GetText(kBase + i, 1));
  }
  state.counters["lookups/s"] = benchmark::Counter(kCount, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(LookUpEveryId)->Unit(benchmark::kMillisecond);

void LookUpEveryKey(benchmark::State& state) {
  gCStringTable table;
  LoadTable(table, 1);
  std::vector<gCString> keys(kCount);
  // The keys are built ahead, so the loop times the lookup without the conversion from ASCII.
  for (uint32_t i = 0; i < kCount; ++i) keys[i].SetAscii(KeyOf(i).c_str());
  for (auto _ : state) {
    for (uint32_t i = 0; i < kCount; ++i) benchmark::DoNotOptimize(table.GetTextByKey(keys[i], 0));
  }
  state.counters["lookups/s"] = benchmark::Counter(kCount, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(LookUpEveryKey)->Unit(benchmark::kMillisecond);

}  // namespace
