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

  // Whether it opened and had each function asked for; if not, Trouble goes to standard
  // error.
  bool Usable() const;

 private:
  void* Symbol(const char* name);
  void Missing();

  std::string soname_;
  std::string without_;
  void* handle_ = nullptr;
  std::string trouble_;
};

// The functions of one library, taken into a table at the first call and kept until the
// end: nullptr when the library or one of them is missing, which is said once then. take
// fills each slot of the table with SharedLibrary::Take.
template <class Table>
const Table* LoadOnce(const char* soname, const char* without,
                      void (*take)(SharedLibrary&, Table&)) {
  static const Table* const loaded = [&]() -> const Table* {
    static SharedLibrary library(soname, without);
    static Table table;
    take(library, table);
    return library.Usable() ? &table : nullptr;
  }();
  return loaded;
}

}  // namespace zv
