// The fuzz targets' bodies, built into the replay test without libFuzzer.
#include "../../fuzz/cmdline_fuzzer.cpp"
#include "../../fuzz/expand_fuzzer.cpp"
#include "../../fuzz/integer_fuzzer.cpp"
#include "../../fuzz/profile_fuzzer.cpp"
