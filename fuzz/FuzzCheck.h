#pragma once
// What every fuzz target uses to report a broken invariant: the message, then abort(), so
// that libFuzzer keeps the input and the replay test fails.
#include <cstdio>
#include <cstdlib>

namespace zv::fuzz {

[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::abort();
}

inline void Require(bool ok, const char* what) {
  if (!ok) Fail(what);
}

}  // namespace zv::fuzz
