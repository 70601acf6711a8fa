#pragma once
// Reading UTF-8 strictly, where bytes must be told apart from the characters they may
// encode: shortest forms only, no surrogates, nothing beyond U+10FFFF.
#include <cstddef>
#include <string_view>

namespace zv {

struct Utf8Char {
  std::size_t length = 0;  // bytes of the sequence; 0 where none starts
  char32_t code = 0;
};

// The well-formed sequence of more than one byte that starts at `at`.
Utf8Char Utf8SequenceAt(std::string_view bytes, std::size_t at);

}  // namespace zv
