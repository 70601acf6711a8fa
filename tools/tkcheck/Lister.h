#pragma once
#include <ostream>
#include <string>
#include <string_view>

namespace zv::check {

// Writes every function of the profile at path, in list order, with its questions and
// the dial line it gives, inputs as "<prompt>" and choices as their alternatives (UTF-8).
// text is the profile's text as ReadProfileText gave it. A function lists exactly when
// the check finds its shortest expansion whole, since the placeholders take the room of
// the shortest answers; a choice whose shortest value holds an element lists where that
// value leads.
void ListFunctions(const std::string& path, std::string_view text, std::ostream& out);

}  // namespace zv::check
