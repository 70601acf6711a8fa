/*
 * Checks the string list whose entries may have the form name=value, the splitting of such
 * entries, and the text type with a fixed greatest length. Texts are Windows-1252, one byte per
 * character.
 */
#include <gtest/gtest.h>

#include "text/Errors.h"
#include "text/StringList.h"
#include "text/Text.h"

namespace zv {
namespace {

TEST(SplitEntryTest, NameAndValueParts) {
  struct Case {
    const char* entry;
    const char* name;
    const char* value;
  };
  // The first "=" divides the entry, so the value of a=b=c is b=c. Without any "=", the whole
  // entry is the name and the value is empty.
  const Case cases[] = {
      {"a=b=c", "a", "b=c"}, {"abc", "abc", ""}, {"=5", "", "5"}, {"a=", "a", ""}, {"", "", ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(SplitEntry(c.entry, true), c.name) << c.entry;
    EXPECT_EQ(SplitEntry(c.entry, false), c.value) << c.entry;
  }
}

TEST(StringListTest, LookupFoldsOnlyAsciiLetters) {
  TStringList list;
  list.Add("Ohne Gleichheitszeichen");
  list.Add("Amt=0");
  list.Add("\xC4mter=1");  // "Ämter"
  list.Add("AMT=2");
  // Of two names that differ only in case the earlier entry wins: Amt=0 is found, not AMT=2.
  EXPECT_EQ(list.Value("amt"), "0");
  EXPECT_EQ(list.IndexOfName("aMT"), 1);
  EXPECT_EQ(list.Value("\xE4mter"), "");  // "ämter": umlauts must match exactly
  EXPECT_EQ(list.Value("\xC4MTER"), "1");
  EXPECT_EQ(list.IndexOfName("Ohne Gleichheitszeichen"), -1);  // entries without "=" skipped
  EXPECT_EQ(list.IndexOfName(" Amt"), -1);
  // IndexOf compares the whole entry, also without regard to ASCII case, so the name alone is not
  // found.
  EXPECT_EQ(list.IndexOf("amt=0"), 1);
  EXPECT_EQ(list.IndexOf("amt"), -1);
}

TEST(StringListTest, SetValueReplacesAppendsAndDeletes) {
  TStringList list;
  list.SetValue("A", "1");
  list.SetValue("B", "2");
  list.SetValue("a", "3");  // replaced at its place, with the new spelling
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Strings(0), "a=3");
  list.SetValue("C", "");  // empty value for a missing name adds nothing
  EXPECT_EQ(list.Count(), 2);
  // An empty value deletes the entry, and B=2 moves up to index 0.
  list.SetValue("A", "");
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Strings(0), "B=2");
}

TEST(StringListTest, EntriesHoldAtMost255Characters) {
  TStringList list;
  // The limit covers the whole entry: "Name=" takes 5 of the 255 characters, which leaves room for
  // 250 of the 300.
  list.SetValue("Name", std::string(300, 'x'));
  EXPECT_EQ(list.Strings(0).size(), 255u);
  list.Add(std::string(256, 'y'));
  EXPECT_EQ(list.Strings(1).size(), 255u);
}

TEST(StringListTest, IndexErrorOutsideTheList) {
  TStringList list;
  EXPECT_THROW(list.Strings(0), EListError);
  list.Add("x");
  EXPECT_THROW(list.Strings(-1), EListError);
  EXPECT_THROW(list.Strings(1), EListError);
  try {
    list.Strings(5);
  } catch (const EListError& e) {
    // The literal is split after \xDF because the e that follows is a hex digit and would be read
    // into the escape.
    EXPECT_EQ(e.Message(),
              "Listenindex au\xDF"
              "erhalb des zul\xE4ssigen Bereichs");
  }
}

TEST(BoundedTextTest, CutsOnAssignmentAndAppend) {
  BoundedText<5> t("abcdefg");
  EXPECT_EQ(t.str(), "abcde");
  t = "ab";
  // Only c, d and e still fit after ab; the f is dropped without an error.
  t += "cdef";
  EXPECT_EQ(t.str(), "abcde");
  t += 'z';
  EXPECT_EQ(t.str(), "abcde");
  EXPECT_TRUE(t.full());
}

}  // namespace
}  // namespace zv
