// The start-up alone: starts of the program up to its painted window against starts of a
// bare Qt window, in pairs, and the memory of both once idle. Figures only.
//
//   build/startup_bench [pairs]     (31 pairs unless given)
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "StartupRatio.h"

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 31;
  StartupRatio(std::filesystem::path(argv[0]).parent_path().string(), pairs);
  return 0;
}
