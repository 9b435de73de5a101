// A small host of the library: reports what it built. Grows with each feature that lands.
#include <cstdio>
int main(int argc, char **argv) {
  const char *out = argc > 1 ? argv[1] : "out";
  std::printf("tinsmith demo host, output folder %s\n", out);
  return 0;
}
