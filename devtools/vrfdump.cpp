// vrfdump: prints the records of a resource file as the program reads them, one a line:
// offset, type, id, name and the payload's contents. Exits 1 at a damaged record.
//   vrfdump FILE.vrf
#include <cstdio>
#include <string>

#include "devtools/resource_listing.h"
#include "devtools/tool_support.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vrfdump FILE.vrf\n");
    return 2;
  }
  std::string out;
  std::string error;
  auto list = [&](gCStream& file) { return devtools::ListResourceFile(file, out, error); };
  const bool listed = devtools::ReadFileWith(argv[1], list, error);
  std::fputs(out.c_str(), stdout);
  if (listed) return 0;
  std::fprintf(stderr, "vrfdump: %s: %s\n", argv[1], error.c_str());
  return 1;
}
