#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

// What the reader makes of one line of a profile. A Nameless line is "=value", which is
// skipped like Other; a checker tells the two apart.
enum class ProfileLineKind { Blank, Comment, Header, Key, Nameless, Other };

struct ProfileLine {
  std::size_t number = 0;  // counted from 1
  ProfileLineKind kind = ProfileLineKind::Other;
  std::string_view name;   // of a header or key, trimmed
  std::string_view value;  // of a key, trimmed, quotes still on
};

// Calls onLine for every line of text in order, until it returns false. The reader
// itself sees a file through this.
void ScanProfile(std::string_view text, const std::function<bool(const ProfileLine&)>& onLine);

// A profile's text as the reader sees it, or why it could not be read.
struct ProfileText {
  int error = 0;       // 0, or the errno that stopped the read; ENOENT: nothing is there
  std::string reason;  // Windows-1252: the system's text, or what stands there instead of a file
  std::string text;    // a file with a UTF-8 byte-order mark turned into Windows-1252
  bool utf8 = false;   // the file began with that mark
};
ProfileText ReadProfileText(const std::string& path);

// Orders section names or keys as the reader compares them, by their first 127
// characters with a-z as A-Z: 0 when they name the same section or key.
int CompareProfileNames(std::string_view a, std::string_view b);
// The same for names that compare as the same.
std::size_t ProfileNameHash(std::string_view name);

// How a key stands in the 8192-byte name list of its section.
enum class KeyListing { Whole, Cut, Unseen };

// One key line of a section, for tools that check a profile; the texts lie in the text
// of the TIniFile that gave it.
struct ProfileKey {
  std::size_t line = 0;
  std::string_view name;      // trimmed, not cut
  std::string_view value;     // outer quotes gone, not cut
  std::size_t firstLine = 0;  // the line of the first key of that name: the one read
  KeyListing listing = KeyListing::Whole;
  std::string_view listedName;  // what the name list holds: cut, or empty when unseen
};

// The reader and writer of one profile file, with the rules of the Windows profile
// functions. The file is read at most once per object and not held open; a write
// replaces the file as a whole and makes the object read it again. A file that is
// missing reads as an empty one; one that is there but cannot be read fails the read
// with "Profil <path> kann nicht gelesen werden: <reason>".
class TIniFile {
 public:
  explicit TIniFile(std::string path);
  // Over the text of the file at path, read already (as ReadProfileText gives it).
  TIniFile(std::string path, std::string text);
  ~TIniFile();
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

  // The value of key in section, at most 255 characters; defaultValue when the key is
  // absent. A key that is present with an empty value gives an empty text.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue);
  // The value of key read as a profile integer, defaultValue when it does not read.
  std::int32_t ReadInteger(std::string_view section, std::string_view key,
                           std::int32_t defaultValue);
  // The keys of section in file order, as far as they fit into the 8192-byte name list.
  std::vector<std::string> ReadSectionKeys(std::string_view section);
  // Calls onKey for every key line of the first occurrence of section, in file order, as
  // the reads above see them; false when there is no such section.
  bool InspectSection(std::string_view section,
                      const std::function<void(const ProfileKey&)>& onKey);
  // The line that the value of key in section is read from; 0 when the key is absent.
  std::size_t KeyLine(std::string_view section, std::string_view key);
  // The whole text, as the reads see it.
  std::string_view Text();
  // Writes value in decimal as the value of key in section; fails with "Kann nicht nach
  // <path> schreiben" when the file cannot be replaced.
  void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);

 private:
  struct Section;
  const Section& Find(std::string_view section);
  void Load();
  void WriteString(std::string_view section, std::string_view key, std::string_view value);

  std::string path_;
  bool loaded_ = false;
  std::string text_;
  std::vector<std::unique_ptr<Section>> sections_;  // found so far, each where it stays
};

}  // namespace zv
