#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

// The reader and writer of one profile file, with the rules of the Windows profile
// functions. The file is read at most once per object and not held open; a write
// replaces the file as a whole and makes the object read it again.
class TIniFile {
 public:
  explicit TIniFile(std::string path);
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
  // Writes value in decimal as the value of key in section; fails with "Kann nicht nach
  // <path> schreiben" when the file cannot be replaced.
  void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);

 private:
  struct Section;
  const Section& Find(std::string_view section);
  void WriteString(std::string_view section, std::string_view key, std::string_view value);

  std::string path_;
  bool loaded_ = false;
  std::string text_;
  std::vector<Section> sections_;
};

}  // namespace zv
