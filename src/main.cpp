// lumivor: the program's entry point.
#include <cstdio>

int main() {
  std::printf("Lumivor 0.1.0\n");
  return 0;
}
