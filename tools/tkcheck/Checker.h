#pragma once
// The checks of one profile, read by the program's own reader and expander.
#include <cstddef>
#include <string>
#include <vector>

#include "profile/Profile.h"

namespace zv::check {

struct Finding {
  std::size_t line = 0;
  bool error = true;  // else a warning
  std::string text;   // Windows-1252
};

// Every finding of the profile at path, in line order, from what ReadProfileText gave.
std::vector<Finding> CheckProfile(const std::string& path, ProfileText read);

}  // namespace zv::check
