// Replays every seed and every fixed finding of each fuzz target through its body, so that
// a crash or a broken invariant found once stays fixed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "../../fuzz/Targets.h"

namespace {

struct Target {
  const char* name;
  int (*fuzzOne)(const std::uint8_t*, std::size_t);
};

// The target's name in the test's name and in its messages.
void PrintTo(const Target& target, std::ostream* out) {
  *out << target.name;
}

std::vector<std::filesystem::path> InputsOf(const std::string& target) {
  std::vector<std::filesystem::path> files;
  for (const char* folder : {"corpus", "regressions"}) {
    const std::filesystem::path dir =
        std::filesystem::path(ZV_SOURCE_DIR) / "fuzz" / folder / target;
    if (!std::filesystem::is_directory(dir)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

class FuzzReplay : public testing::TestWithParam<Target> {};

TEST_P(FuzzReplay, EveryInputKeepsItsInvariants) {
  const std::vector<std::filesystem::path> files = InputsOf(GetParam().name);
  ASSERT_FALSE(files.empty()) << "no seed corpus for " << GetParam().name;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A broken invariant aborts the program; the name on stderr tells which input did it.
    std::cerr << "replaying " << file.string() << "\n";
    EXPECT_EQ(GetParam().fuzzOne(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
              0)
        << file;
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay,
                         testing::Values(Target{"profile", zv::fuzz::profile::FuzzOne},
                                         Target{"integer", zv::fuzz::integer::FuzzOne},
                                         Target{"cmdline", zv::fuzz::cmdline::FuzzOne},
                                         Target{"expand", zv::fuzz::expand::FuzzOne},
                                         Target{"journal", zv::fuzz::journal::FuzzOne}),
                         [](const testing::TestParamInfo<Target>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
