#pragma once
#include <ostream>

#include "profile/Profile.h"

namespace zv::check {

// Writes every function of the profile, in list order, with its questions and the dial
// line it gives, inputs as "<prompt>" and choices as their alternatives (UTF-8). A
// function lists exactly when
// the check finds its shortest expansion whole, since the placeholders take the room of
// the shortest answers; a choice whose shortest value holds an element lists where that
// value leads.
void ListFunctions(TIniFile& ini, std::ostream& out);

}  // namespace zv::check
