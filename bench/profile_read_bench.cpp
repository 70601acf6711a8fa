// Prints what reading a profile's huge section of distinct keys costs, for sections of
// several sizes side by side: the file's load, the section's first read (which indexes
// it), each per megabyte, and a key's look-up spread over the whole section. A reader
// that grows linearly keeps the figures per megabyte and per look-up level as the
// section grows. Figures only; a read that gives a wrong value ends it with an error,
// since its figures would mean nothing.
//
//   build/profile_read_bench [megabytes...]     (default: 1 2 5 10)
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "profile/Profile.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// "[Funktionen]" with the keys k0, k1, … valued v0, v1, … up to the size; their count.
int WriteSection(const std::string& path, std::size_t bytes) {
  std::string file = "[Funktionen]\n";
  int count = 0;
  for (; file.size() < bytes; ++count)
    file += "k" + std::to_string(count) + "=v" + std::to_string(count) + "\n";
  std::ofstream(path, std::ios::binary) << file;
  return count;
}

// One size's figures; false when a read went wrong.
bool Measure(const std::string& path, double megabytes) {
  const int count = WriteSection(path, static_cast<std::size_t>(megabytes * 1024 * 1024));
  zv::TIniFile ini(path);
  const auto t0 = Clock::now();
  const std::string_view text = ini.Text();
  const auto t1 = Clock::now();
  const std::vector<std::string> listed = ini.ReadSectionKeys("Funktionen");
  const auto t2 = Clock::now();
  // A thousand keys from the start of the section to its end, the last one in other case.
  constexpr int kLookups = 1000;
  int wrong = 0;
  for (int i = 0; i < kLookups; ++i) {
    const int n = static_cast<int>(static_cast<long long>(count - 1) * i / (kLookups - 1));
    const std::string key = (i == kLookups - 1 ? "K" : "k") + std::to_string(n);
    if (ini.ReadString("Funktionen", key, "") != "v" + std::to_string(n)) ++wrong;
  }
  const auto t3 = Clock::now();
  if (ini.ReadString("Funktionen", "k" + std::to_string(count), "d") != "d") ++wrong;
  if (wrong > 0 || listed.empty() || text.empty()) {
    std::fprintf(stderr, "%.0f MB: %d reads gave a wrong value\n", megabytes, wrong);
    return false;
  }
  std::printf(
      "%5.1f MB, %8d keys (%zu listed): load %7.1f ms (%6.1f ms/MB), first read of the "
      "section %7.1f ms (%6.1f ms/MB), a look-up %6.2f us\n",
      megabytes, count, listed.size(), Ms(t1 - t0), Ms(t1 - t0) / megabytes, Ms(t2 - t1),
      Ms(t2 - t1) / megabytes, Ms(t3 - t2) * 1000 / kLookups);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<double> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atof(argv[i]));
  if (sizes.empty()) sizes = {1, 2, 5, 10};
  char pattern[] = "/tmp/zv-profile-bench-XXXXXX";
  const char* dir = mkdtemp(pattern);
  if (dir == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  bool right = true;
  for (const double mb : sizes)
    if (mb > 0) right = Measure(std::string(dir) + "/p.ini", mb) && right;
  std::filesystem::remove_all(dir);
  return right ? 0 : 1;
}
