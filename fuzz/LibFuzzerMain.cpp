// libFuzzer's entry point for one target; ZV_FUZZ_TARGET names the target's namespace.
#include "Targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return zv::fuzz::ZV_FUZZ_TARGET::FuzzOne(data, size);
}
