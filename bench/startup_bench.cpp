// The start-up's ratio to a bare Qt window, for this build and, to compare versions in the
// same run, for the builds named on the command line:
//   startup_bench [RUNS] [OTHER_BUILD_DIR...]
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "StartupRatio.h"

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  std::vector<std::string> others;
  for (int i = 2; i < argc; ++i) others.emplace_back(argv[i]);
  StartupRatio(std::filesystem::path(argv[0]).parent_path().string(), runs, others);
  return 0;
}
