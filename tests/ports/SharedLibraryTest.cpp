// A library opened when first needed: its functions when it has them, else one line that
// names it, the loader's reason and what is lost.
#include <gtest/gtest.h>

#include <string>

#include "ports/SharedLibrary.h"

namespace zv {
namespace {

TEST(SharedLibrary, GivesItsFunctionsOrSaysWhatIsMissing) {
  using Function = int();
  struct Case {
    const char* name;
    const char* soname;
    const char* function;
    bool found;
  };
  const Case cases[] = {
      {"a library with the function", "libudev.so.1", "udev_new", true},
      {"a library without it", "libudev.so.1", "zv_no_such_function", false},
      {"a library that is not there", "libzv-not-there.so.7", "udev_new", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SharedLibrary library(c.soname, "Ohne sie geht es nicht");
    Function* slot = nullptr;
    library.Take(c.function, slot);
    EXPECT_EQ(slot != nullptr, c.found);
    if (c.found) {
      EXPECT_EQ(library.Trouble(), "");
      continue;
    }
    const std::string& trouble = library.Trouble();
    EXPECT_EQ(trouble.rfind(std::string(c.soname) + " l\xC3\xA4sst sich nicht laden (", 0), 0u)
        << trouble;
    const std::string lost = "): Ohne sie geht es nicht";
    ASSERT_GT(trouble.size(), lost.size()) << trouble;
    EXPECT_EQ(trouble.substr(trouble.size() - lost.size()), lost);
    // The loader's reason names what it did not find.
    const bool libraryMissing = std::string(c.soname).find("not-there") != std::string::npos;
    EXPECT_NE(trouble.find(libraryMissing ? c.soname : c.function, std::string(c.soname).size()),
              std::string::npos)
        << trouble;
  }
}

}  // namespace
}  // namespace zv
