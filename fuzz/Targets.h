#pragma once
// The bodies of the fuzz targets. Each takes one input, checks its invariants (abort() on a
// violation) and returns 0; libFuzzer calls them through LibFuzzerMain.cpp, the test suite
// replays the corpus through them.
#include <cstddef>
#include <cstdint>

namespace zv::fuzz::profile {
int FuzzOne(const std::uint8_t* data, std::size_t size);
}
namespace zv::fuzz::integer {
int FuzzOne(const std::uint8_t* data, std::size_t size);
}
namespace zv::fuzz::cmdline {
int FuzzOne(const std::uint8_t* data, std::size_t size);
}
namespace zv::fuzz::expand {
int FuzzOne(const std::uint8_t* data, std::size_t size);
}
namespace zv::fuzz::journal {
int FuzzOne(const std::uint8_t* data, std::size_t size);
}
