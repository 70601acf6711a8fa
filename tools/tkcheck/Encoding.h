#pragma once
// What the bytes of a profile look like besides Windows-1252, which is all the program
// reads them as (a file with a UTF-8 byte-order mark aside).
#include <cstddef>
#include <string_view>

namespace zv::check {

enum class Utf16 { No, LittleEndian, BigEndian };

// By its byte-order mark, or, without one, by a zero byte beside every character of the
// file's start.
Utf16 LooksLikeUtf16(std::string_view bytes);

// The lines that hold UTF-8 sequences of more than one byte, in bytes that are valid
// UTF-8 throughout; count 0 where they are not (Windows-1252 umlauts, say).
struct Utf8Lines {
  std::size_t count = 0;
  std::size_t first = 0;    // line number, from 1
  std::string_view sample;  // the first sequence
};
Utf8Lines FindUtf8Lines(std::string_view bytes);

}  // namespace zv::check
