#include "profile/Profile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "profile/AtomicFile.h"
#include "profile/RegularFile.h"
#include "text/Ascii.h"
#include "text/Cp1252.h"
#include "text/Errors.h"
#include "text/IntParse.h"
#include "text/Limits.h"
#include "text/Messages.h"
#include "text/StringList.h"

namespace zv {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1A';
}

std::string_view Cut(std::string_view text, std::size_t max) {
  return text.substr(0, max);
}

// Section names and keys count with their first 127 characters, a-z without case.
bool SameName(std::string_view a, std::string_view b) {
  return SameTextAscii(Cut(a, limits::ProfileName), Cut(b, limits::ProfileName));
}

// A value in matching outer quotes loses them.
std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// One line of a file. A NUL ends what the line holds; the bytes after it up to the line
// end belong to no name and no value.
struct Line {
  std::size_t begin = 0;
  std::size_t contentEnd = 0;
  std::size_t end = 0;  // where the next line begins
  bool terminated = false;
};

// The line that begins at pos, which lies inside text. Lines end at CRLF, LF or a lone CR.
Line LineAt(std::string_view text, std::size_t pos) {
  std::size_t i = pos;
  while (i < text.size() && text[i] != '\r' && text[i] != '\n') ++i;
  Line line{pos, i, i, false};
  if (i < text.size()) {
    line.terminated = true;
    line.end = (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? i + 2 : i + 1;
  }
  if (const void* nul = std::memchr(text.data() + pos, '\0', i - pos))
    line.contentEnd = static_cast<std::size_t>(static_cast<const char*>(nul) - text.data());
  return line;
}

using Kind = ProfileLineKind;

// What a line is, with its name (header or key) and value as trimmed offset ranges.
struct Parsed {
  Kind kind = Kind::Other;
  std::size_t nameBegin = 0, nameEnd = 0;
  std::size_t valueBegin = 0, valueEnd = 0;
};

void Trim(std::string_view text, std::size_t& begin, std::size_t& end) {
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
}

Parsed Classify(std::string_view text, const Line& line) {
  Parsed p;
  std::size_t b = line.begin;
  std::size_t e = line.contentEnd;
  Trim(text, b, e);
  if (b == e) {
    p.kind = Kind::Blank;
    return p;
  }
  const std::string_view content = text.substr(b, e - b);
  if (content.front() == ';') {
    p.kind = Kind::Comment;
    return p;
  }
  if (content.front() == '[') {
    const auto close = content.rfind(']');
    if (close != std::string_view::npos) {
      p.kind = Kind::Header;
      p.nameBegin = b + 1;
      p.nameEnd = b + close;
      Trim(text, p.nameBegin, p.nameEnd);
      return p;
    }
  }
  const auto eq = content.find('=');
  if (eq == std::string_view::npos) return p;
  p.nameBegin = b;
  p.nameEnd = b + eq;
  Trim(text, p.nameBegin, p.nameEnd);
  if (p.nameBegin == p.nameEnd) {
    p.kind = Kind::Nameless;
    return p;
  }
  p.kind = Kind::Key;
  p.valueBegin = b + eq + 1;
  p.valueEnd = e;
  Trim(text, p.valueBegin, p.valueEnd);
  return p;
}

std::string_view Span(std::string_view text, std::size_t begin, std::size_t end) {
  return text.substr(begin, end - begin);
}

// The whole regular file at path, maxBytes at most; 0 or errno. kind, when given, is
// the type of what stands at the path (S_IFMT bits), 0 when nothing could be found.
int ReadWholeFile(const std::string& path, std::string& data, std::size_t maxBytes,
                  mode_t* kind = nullptr) {
  data.clear();
  RegularFile file;
  const int opened = file.Open(path);
  if (kind != nullptr) *kind = file.Status().st_mode & S_IFMT;
  if (opened != 0) return opened;
  data.reserve(std::min(static_cast<std::size_t>(file.Status().st_size), maxBytes));
  return file.Read(65536, maxBytes, [&data](std::string_view block) {
    data.append(block);
    return 0;
  });
}

// Why a read failed with error, in words: what stands at the path when it is no file
// (the refusal's errno would only say "Invalid argument"), else the system's text.
std::string ReadFailureReason(int error, mode_t kind) {
  if (S_ISFIFO(kind)) return msg::IsAFifo;
  if (S_ISCHR(kind) || S_ISBLK(kind)) return msg::IsADevice;
  if (S_ISSOCK(kind)) return msg::IsASocket;
  return SystemErrorText(error);
}

bool HasBom(std::string_view text) {
  return text.substr(0, kBom.size()) == kBom;
}

// The line end that the file uses first; CRLF for a file without one.
std::string LineEndOf(std::string_view text) {
  const auto i = text.find_first_of("\r\n");
  if (i == std::string_view::npos) return "\r\n";
  if (text[i] == '\n') return "\n";
  return (i + 1 < text.size() && text[i + 1] == '\n') ? "\r\n" : "\r";
}

std::string CannotWriteMessage(const std::string& path) {
  return msg::Format(msg::CannotWrite, Utf8ToCp1252(path));  // the path's bytes are UTF-8
}

// The reader keeps offsets in 32 bits; a profile is read up to that size.
constexpr std::size_t kMaxRead = std::numeric_limits<std::uint32_t>::max();

struct KeyRecord {
  std::uint32_t nameBegin, nameEnd, valueBegin, valueEnd;
  std::uint32_t line;
};

// Where one more name of length size stands in a section's name list, whose first used
// bytes are taken: each name takes its characters and a NUL, one more NUL ends the list.
// A name that no longer fits is cut to what is left before those two NULs (kept), and
// the list is full.
KeyListing FitName(std::size_t& used, std::size_t size, std::size_t& kept) {
  if (used + size + 2 <= limits::SectionKeyBuffer) {
    used += size + 1;
    kept = size;
    return KeyListing::Whole;
  }
  const bool cut = used + 2 < limits::SectionKeyBuffer;
  kept = cut ? limits::SectionKeyBuffer - 2 - used : 0;
  used = limits::SectionKeyBuffer;
  return cut ? KeyListing::Cut : KeyListing::Unseen;
}

}  // namespace

void ScanProfile(std::string_view text, const std::function<bool(const ProfileLine&)>& onLine) {
  std::size_t number = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const Line line = LineAt(text, pos);
    const Parsed p = Classify(text, line);
    const ProfileLine seen{++number, p.kind, Span(text, p.nameBegin, p.nameEnd),
                           Span(text, p.valueBegin, p.valueEnd)};
    if (!onLine(seen)) return;
    pos = line.end;
  }
}

std::size_t ProfileNameHash(std::string_view name) {
  std::uint64_t h = 14695981039346656037ull;
  for (char c : Cut(name, limits::ProfileName))
    h = (h ^ static_cast<unsigned char>(UpperAscii(c))) * 1099511628211ull;
  return static_cast<std::size_t>(h);
}

int CompareProfileNames(std::string_view a, std::string_view b) {
  a = Cut(a, limits::ProfileName);
  b = Cut(b, limits::ProfileName);
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const auto x = static_cast<unsigned char>(UpperAscii(a[i]));
    const auto y = static_cast<unsigned char>(UpperAscii(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

ProfileText ReadProfileText(const std::string& path) {
  ProfileText read;
  mode_t kind = 0;
  read.error = ReadWholeFile(path, read.text, kMaxRead, &kind);
  if (read.error != 0) {
    read.text.clear();
    read.reason = ReadFailureReason(read.error, kind);
    return read;
  }
  read.utf8 = HasBom(read.text);
  if (read.utf8) read.text = Utf8ToCp1252(std::string_view(read.text).substr(kBom.size()));
  return read;
}

// The first occurrence of one section: its key lines in file order, and a hash table
// that finds the first line of each name.
struct TIniFile::Section {
  std::string name;
  bool present = false;
  std::vector<KeyRecord> keys;
  std::vector<std::uint32_t> slots;  // index + 1 into keys, 0 for an empty slot

  std::string_view NameOf(std::string_view text, const KeyRecord& k) const {
    return Span(text, k.nameBegin, k.nameEnd);
  }

  void BuildIndex(std::string_view text) {
    std::size_t size = 8;
    while (size < 2 * keys.size()) size *= 2;
    slots.assign(size, 0);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const std::string_view key = NameOf(text, keys[i]);
      for (std::size_t s = ProfileNameHash(key) & (size - 1);; s = (s + 1) & (size - 1)) {
        if (slots[s] == 0) {
          slots[s] = static_cast<std::uint32_t>(i + 1);
          break;
        }
        if (SameName(NameOf(text, keys[slots[s] - 1]), key)) break;  // the first one wins
      }
    }
  }

  const KeyRecord* Lookup(std::string_view text, std::string_view key) const {
    if (!present) return nullptr;
    const std::size_t mask = slots.size() - 1;
    for (std::size_t s = ProfileNameHash(key) & mask; slots[s] != 0; s = (s + 1) & mask) {
      const KeyRecord& k = keys[slots[s] - 1];
      if (SameName(NameOf(text, k), key)) return &k;
    }
    return nullptr;
  }
};

TIniFile::TIniFile(std::string path) : path_(std::move(path)) {}

TIniFile::TIniFile(std::string path, std::string text)
    : path_(std::move(path)), loaded_(true), text_(std::move(text)) {}

TIniFile::~TIniFile() = default;

void TIniFile::Load() {
  if (loaded_) return;
  ProfileText read = ReadProfileText(path_);
  // Only a profile that is not there reads as an empty one: the defaults of one that is
  // there but unreadable would send with the wrong settings.
  if (read.error != 0 && read.error != ENOENT)
    throw Exception(msg::Format(msg::CannotReadProfile, {Utf8ToCp1252(path_), read.reason}));
  text_ = std::move(read.text);
  loaded_ = true;
}

std::string_view TIniFile::Text() {
  Load();
  return text_;
}

const TIniFile::Section& TIniFile::Find(std::string_view section) {
  for (const auto& s : sections_)
    if (SameName(s->name, section)) return *s;
  Load();
  auto found = std::make_unique<Section>();
  Section& s = *found;
  s.name = Cut(section, limits::ProfileName);
  const std::string_view text = text_;
  const auto offset = [text](std::string_view part) {
    return static_cast<std::uint32_t>(part.data() - text.data());
  };
  ScanProfile(text, [&](const ProfileLine& line) {
    if (line.kind == Kind::Header) {
      if (s.present) return false;
      s.present = SameName(line.name, section);
    } else if (line.kind == Kind::Key && s.present) {
      s.keys.push_back(
          {offset(line.name), offset(line.name) + static_cast<std::uint32_t>(line.name.size()),
           offset(line.value), offset(line.value) + static_cast<std::uint32_t>(line.value.size()),
           static_cast<std::uint32_t>(line.number)});
    }
    return true;
  });
  s.BuildIndex(text);
  sections_.push_back(std::move(found));
  return s;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) {
  const Section& s = Find(section);
  const KeyRecord* k = s.Lookup(text_, key);
  if (k == nullptr) return std::string(defaultValue);
  return std::string(Cut(Unquote(Span(text_, k->valueBegin, k->valueEnd)), limits::ProfileValue));
}

std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key,
                                   std::int32_t defaultValue) {
  return ReadProfileInteger(ReadString(section, key, ""), defaultValue);
}

std::vector<std::string> TIniFile::ReadSectionKeys(std::string_view section) {
  const Section& s = Find(section);
  std::vector<std::string> names;
  std::size_t used = 0;
  for (const KeyRecord& k : s.keys) {
    const std::string_view name = Cut(s.NameOf(text_, k), limits::ProfileName);
    std::size_t kept = 0;
    const KeyListing listing = FitName(used, name.size(), kept);
    if (listing != KeyListing::Unseen) names.emplace_back(name.substr(0, kept));
    if (listing != KeyListing::Whole) break;
  }
  return names;
}

bool TIniFile::InspectSection(std::string_view section,
                              const std::function<void(const ProfileKey&)>& onKey) {
  const Section& s = Find(section);
  const std::string_view text = text_;
  std::size_t used = 0;
  for (const KeyRecord& k : s.keys) {
    const std::string_view name = s.NameOf(text, k);
    const std::string_view listed = Cut(name, limits::ProfileName);
    std::size_t kept = 0;
    const KeyListing listing = FitName(used, listed.size(), kept);
    onKey({k.line, name, Unquote(Span(text, k.valueBegin, k.valueEnd)), s.Lookup(text, name)->line,
           listing, listed.substr(0, kept)});
  }
  return s.present;
}

std::size_t TIniFile::KeyLine(std::string_view section, std::string_view key) {
  const Section& s = Find(section);
  const KeyRecord* k = s.Lookup(text_, key);
  return k == nullptr ? 0 : k->line;
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  std::string raw;
  if (const int e = ReadWholeFile(path_, raw, std::numeric_limits<std::size_t>::max()); e == ENOENT)
    raw.clear();
  else if (e != 0)
    throw Exception(CannotWriteMessage(path_));  // what cannot be read must not be replaced

  const bool utf8 = HasBom(raw);
  const std::size_t body = utf8 ? kBom.size() : 0;
  const auto encode = [utf8](std::string_view s) {
    return utf8 ? Cp1252ToUtf8(s) : std::string(s);
  };
  const auto nameAt = [&raw, utf8](std::size_t begin, std::size_t end) {
    const std::string_view name = Span(raw, begin, end);
    // Four bytes of UTF-8 at most per character cover the 127 that count.
    return utf8 ? Utf8ToCp1252(Cut(name, 4 * limits::ProfileName))
                : std::string(Cut(name, limits::ProfileName));
  };
  const std::string eol = LineEndOf(std::string_view(raw).substr(body));
  const std::string keyLine = encode(Cut(key, limits::ProfileName)) + "=" + encode(value) + eol;

  std::string out;
  bool inSection = false;
  bool replaced = false;
  std::size_t insertAt = 0;
  bool insertAfterUnendedLine = false;
  for (std::size_t pos = body; pos < raw.size() && !replaced;) {
    const Line line = LineAt(raw, pos);
    const Parsed p = Classify(raw, line);
    if (p.kind == Kind::Header) {
      if (inSection) break;
      inSection = SameName(nameAt(p.nameBegin, p.nameEnd), section);
    } else if (inSection && p.kind == Kind::Key && SameName(nameAt(p.nameBegin, p.nameEnd), key)) {
      out = raw.substr(0, p.valueBegin) + encode(value) + raw.substr(p.valueEnd);
      replaced = true;
    }
    if (inSection && p.kind != Kind::Blank) {
      insertAt = line.end;
      insertAfterUnendedLine = !line.terminated;
    }
    pos = line.end;
  }
  if (!replaced && inSection) {
    out = raw.substr(0, insertAt) + (insertAfterUnendedLine ? eol : "") + keyLine +
          raw.substr(insertAt);
  } else if (!replaced) {
    out = raw;
    if (out.size() > body && out.back() != '\n' && out.back() != '\r') out += eol;
    out += "[" + encode(Cut(section, limits::ProfileName)) + "]" + eol + keyLine;
  }

  AtomicFile file(path_);
  if (file.Open() != 0 || file.Write(out) != 0 || file.Commit() != 0)
    throw Exception(CannotWriteMessage(path_));
  loaded_ = false;
  text_.clear();
  sections_.clear();
}

}  // namespace zv
