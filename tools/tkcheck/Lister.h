#pragma once
#include <ostream>
#include <string>

namespace zv::check {

// Writes every function of the profile at path, in list order, with its questions and
// the dial line it gives, inputs as "<prompt>" and choices as their alternatives (UTF-8).
void ListFunctions(const std::string& path, std::ostream& out);

}  // namespace zv::check
