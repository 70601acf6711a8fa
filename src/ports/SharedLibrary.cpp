/*
 * Opens a library with dlopen, looks up its functions, and keeps the first failure as a message
 * that Usable prints.
 */
#include "ports/SharedLibrary.h"

#include <dlfcn.h>

#include "text/Cp1252.h"
#include "text/Diagnostics.h"
#include "text/Messages.h"

namespace zv {
namespace {

// dlerror also clears the error it returns, so this is called once per failure.
std::string Reason() {
  const char* error = dlerror();
  return error != nullptr ? error : "";
}

}  // namespace

SharedLibrary::SharedLibrary(const char* soname, const char* without)
    : soname_(soname), without_(without), handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
  if (handle_ == nullptr) Missing();
}

void* SharedLibrary::Symbol(const char* name) {
  if (handle_ == nullptr) return nullptr;
  void* address = dlsym(handle_, name);
  // Only the first trouble is kept; later missing functions do not overwrite it.
  if (address == nullptr && trouble_.empty()) Missing();
  return address;
}

void SharedLibrary::Missing() {
  trouble_ =
      msg::Format(Cp1252ToUtf8(msg::LibraryMissing), {soname_, Reason(), Cp1252ToUtf8(without_)});
}

bool SharedLibrary::Usable() const {
  if (trouble_.empty()) return true;
  diag::WriteLine(trouble_);
  return false;
}

}  // namespace zv
