// The start-up alone: starts of the program up to its painted window against starts of a
// bare Qt window, in pairs, and the memory of both once idle; to compare versions in the
// same run, also for the builds named on the command line. Figures only.
//
//   build/startup_bench [PAIRS] [OTHER_BUILD_DIR...]     (31 pairs unless given)
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "StartupRatio.h"

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 31;
  std::vector<std::string> others;
  for (int i = 2; i < argc; ++i) others.emplace_back(argv[i]);
  StartupRatio(std::filesystem::path(argv[0]).parent_path().string(), pairs, others);
  return 0;
}
