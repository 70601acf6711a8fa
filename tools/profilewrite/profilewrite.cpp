// profilewrite PATH VALUE... [--count N]
// Writes the key Com of the section Allgemein into the profile at PATH through the
// program's own writer, taking the values in turn, until killed (or N writes are done).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "profile/Settings.h"
#include "text/Errors.h"

int main(int argc, char** argv) {
  std::vector<std::int16_t> values;
  long count = -1;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--count" && i + 1 < argc)
      count = std::strtol(argv[++i], nullptr, 10);
    else
      values.push_back(static_cast<std::int16_t>(std::strtol(argv[i], nullptr, 10)));
  }
  if (argc < 3 || values.empty()) {
    std::fprintf(stderr, "usage: profilewrite PATH VALUE... [--count N]\n");
    return 2;
  }
  const std::string path = argv[1];
  try {
    for (long n = 0; count < 0 || n < count; ++n)
      zv::WriteProfileIntegerTo(path, zv::GeneralSection, "Com", values[n % values.size()]);
  } catch (const zv::Exception& e) {
    std::fprintf(stderr, "profilewrite: %s\n", e.Message().c_str());
    return 1;
  }
  return 0;
}
