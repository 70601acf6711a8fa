#pragma once
// A shared library opened when it is first needed instead of by the loader at every start:
// udev and libacl serve the device chooser, the status line's remedy and the launcher, and
// a start that needs neither reads neither. The package still depends on both
// (packaging/Package.cmake).
#include <string>

namespace zv {

class SharedLibrary {
 public:
  // without: what the program lacks when soname cannot be opened (Windows-1252).
  SharedLibrary(const char* soname, const char* without);
  // The library stays loaded: the functions taken from it are used until the end.
  ~SharedLibrary() = default;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Nothing when it opened and had each function asked for; else the line for standard
  // error (UTF-8), with the loader's reason.
  const std::string& Trouble() const { return trouble_; }

  // The function's address; nullptr, and Trouble says so, when the library lacks it.
  template <class Function>
  void Take(const char* name, Function*& slot) {
    slot = reinterpret_cast<Function*>(Symbol(name));
  }

 private:
  void* Symbol(const char* name);

  std::string soname_;
  std::string without_;
  void* handle_ = nullptr;
  std::string trouble_;
};

}  // namespace zv
