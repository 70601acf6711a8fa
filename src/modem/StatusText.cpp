/*
 * Turns the outcome of a port's opening, initialisation, dial and hang-up into the German wording
 * the user reads, as UTF-8. Foreign text takes one path: modem and profile text from Windows-1252,
 * system text from UTF-8, both to UTF-16, where control characters are escaped and the length is
 * cut, then to UTF-8 and into a template through Filled. A failed open is built as a row of
 * pieces, so that a headline can drop or shorten some; NotOpenedText and AccessRemedy join the
 * same pieces into the whole message. The batch lines skip the escaping and cutting. Nothing is
 * kept between calls, but some functions examine the device anew.
 */
#include "modem/StatusText.h"

#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/Protocol.h"
#include "ports/ComPort.h"
#include "ports/PortDevice.h"
#include "text/ByteEscape.h"
#include "text/Cp1252.h"
#include "text/Messages.h"
#include "text/Utf8.h"

namespace zv {
namespace {

// A single UTF-16 unit, which the length arithmetic in EscapedAndCut counts on.
constexpr char16_t kEllipsis = 0x2026;
constexpr char16_t kReplacement = 0xFFFD;

// A message of msg::status (UTF-8) with %1, %2, … each replaced by its argument, in one
// pass: what an argument holds is never read as a placeholder.
std::string Filled(std::string_view text, std::initializer_list<std::string_view> arguments) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A placeholder has one digit: "%12" is %1 followed by a "2". A number beyond the arguments,
    // such as "%3" with two of them, stays in the text as it is, and so does a lone "%".
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
      const std::size_t n = static_cast<std::size_t>(text[i + 1] - '1');
      if (n < arguments.size()) {
        out += *(arguments.begin() + n);
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// The system's bytes (UTF-8) as UTF-16, a byte of no well-formed sequence as U+FFFD.
std::u16string FromSystem(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    const Utf8Char c = Utf8SequenceAt(bytes, i);
    if (c.length == 0) {
      out.push_back(kReplacement);
      // One byte is skipped, not a whole sequence, so the next well-formed character is still
      // found: "a", 0xFF, "b" gives "a", U+FFFD, "b".
      ++i;
      continue;
    }
    if (c.code >= 0x10000) {
      // Beyond 16 bits a character takes two units, ten bits in each: U+1F600 less 0x10000 is
      // 0xF600, which gives 0xD83D and 0xDE00.
      out.push_back(static_cast<char16_t>(0xD800 + ((c.code - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c.code - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c.code));
    }
    i += c.length;
  }
  return out;
}

// Expects a code point that is no surrogate; ToUtf8 replaces those before it calls. The "…"
// (U+2026) takes the three-byte branch and becomes E2 80 A6.
void AppendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out.push_back(static_cast<char>(u));
  } else if (u < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (u >> 6)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else if (u < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (u >> 12)));
    out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (u >> 18)));
    out.push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  }
}

// first selects the half: 0xD800 tests for the leading unit of a pair, 0xDC00 for the trailing
// one.
bool IsSurrogate(char16_t u, char16_t first) {
  return u >= first && u <= first + 0x3FF;
}

// UTF-16 as UTF-8; a surrogate without its partner (a cut between the two) as U+FFFD.
std::string ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t u = text[i];
    // The length is tested before the next unit is read, so a leading half at the very end counts
    // as unpaired. A complete pair uses up both units: the index moves on inside the sum.
    if (IsSurrogate(text[i], 0xD800) && i + 1 < text.size() && IsSurrogate(text[i + 1], 0xDC00))
      u = 0x10000 + ((u - 0xD800) << 10) + (text[++i] - 0xDC00u);
    else if (IsSurrogate(text[i], 0xD800) || IsSurrogate(text[i], 0xDC00))
      u = kReplacement;
    AppendUtf8(out, u);
  }
  return out;
}

// The system's reason for an error number, in the system's language.
std::string Reason(int error) {
  // The detour through UTF-16 leaves well-formed text unchanged and replaces stray bytes, so the
  // result is valid UTF-8 whatever the locale delivers.
  return ToUtf8(FromSystem(std::strerror(error)));
}

// Permission bits as ls shows them: "rw-rw----".
std::string Rights(mode_t mode) {
  std::string text;
  // Owner, group and others in turn, three bits each; bits above these nine are not shown.
  for (int shift = 6; shift >= 0; shift -= 3) {
    text += (mode >> shift) & 4 ? 'r' : '-';
    text += (mode >> shift) & 2 ? 'w' : '-';
    text += (mode >> shift) & 1 ? 'x' : '-';
  }
  return text;
}

// Includes errors of a device file that exists but has no working terminal device behind it, not
// just a name that is not there.
bool MissingDevice(int error) {
  return error == ENOENT || error == ENODEV || error == ENXIO || error == EIO || error == ENOTTY;
}

// A pseudo-terminal at device that refused as busy while no process holds it open: one
// that ended left it locked.
bool LeftLocked(const ExchangeOutcome& o, const std::string& device) {
  return o.openErrno == EBUSY && !o.holder && IsPseudoTerminal(device);
}

// The line without the carriage return that ends it.
std::string_view Bare(std::string_view line) {
  // Takes off one carriage return at most. The result points into the caller's text and must not
  // outlive it.
  if (!line.empty() && line.back() == protocol::CR) line.remove_suffix(1);
  return line;
}

std::string LastAnswer(const ExchangeOutcome& o) {
  const std::size_t most = limits::StatusAnswer;
  std::string text;
  // From the newest answer back to the first one with text; empty answers are passed over. With
  // neither an answer nor an unfinished line the result is empty, so callers append it without a
  // test.
  for (auto it = o.answers.rbegin(); it != o.answers.rend(); ++it) {
    if (!it->text.empty()) {
      text = Filled(msg::status::LastAnswer, {EscapedAndCutText(it->text, most)});
      break;
    }
  }
  // The start of a line that never ended: a modem that left out its CR.
  if (!o.unfinished.empty())
    text += Filled(msg::status::Unfinished, {EscapedAndCutText(o.unfinished, most)});
  return text;
}

// The order in which the details of a port that did not open leave its headline.
constexpr int kDeviceRank = 1;
constexpr int kVerbRank = 2;
constexpr int kReasonRank = 3;

// A short form of the headline alone around its path, which may shrink there.
void AddBriefAround(StatusMessage& m, std::string_view text, const std::string& path) {
  // text must contain %1. The words around it become pieces of their own, and the 2 added below
  // steps over the placeholder.
  const std::size_t slot = text.find("%1");
  m.AddBrief(std::string(text.substr(0, slot)));
  m.AddBriefPath(path);
  m.AddBrief(std::string(text.substr(slot + 2)));
}

// What the hang-up after a run did.
std::string HangUpText(const ExchangeOutcome& o) {
  // Tested first because a port that did not open has sent nothing, whatever else the outcome
  // holds.
  if (!o.opened) return Filled(msg::status::HangUpNotSent, {PortLabel(o.port)});
  if (!o.writeError.empty())
    return Filled(msg::status::HangUpFailed, {EscapedAndCutText(o.writeError)});
  return msg::status::HungUp;
}

std::string WriteErrorText(const ExchangeOutcome& o) {
  if (o.writeError.empty()) return {};
  return Filled(msg::status::WriteError, {EscapedAndCutText(o.writeError)});
}

}  // namespace

// Escapes first and cuts afterwards, so most limits what is shown: one control character may count
// as four. A backslash in the text is not doubled, so the result is for reading and cannot be
// turned back without doubt.
std::string EscapedAndCut(std::u16string_view text, std::size_t most) {
  std::u16string out;
  for (const char16_t u : text) {
    if (u == u'\r') {
      out += u"\\r";
    } else if (u == u'\n') {
      out += u"\\n";
    } else if (u == u'\t') {
      // The next case covers the other control characters, DEL and 0x80 to 0x9F included. All lie
      // below 0x100, so two hex digits suffice.
      out += u"\\t";
    } else if (u < 0x20 || (u >= 0x7F && u < 0xA0)) {
      static constexpr char16_t kHex[] = u"0123456789ABCDEF";
      out += u"\\x";
      out += kHex[u >> 4];
      out += kHex[u & 0xF];
    } else {
      out += u;
    }
  }
  if (out.size() > most) {
    // The "…" takes one place and the end gets the odd one: with most = 10, 4 units of the start,
    // the "…" and 5 of the end. The tests for 0 keep most - 1 from wrapping round to a huge
    // number.
    const std::size_t head = most > 0 ? (most - 1) / 2 : 0;
    const std::size_t tail = most > 0 ? most - 1 - head : 0;
    out = out.substr(0, head) + kEllipsis + out.substr(out.size() - tail);
  }
  return ToUtf8(out);
}

std::string EscapedAndCutText(std::string_view cp1252, std::size_t most) {
  return EscapedAndCut(Cp1252ToUtf16(cp1252), most);
}

std::string EscapedAndCutPath(std::string_view bytes, std::size_t most) {
  return EscapedAndCut(FromSystem(bytes), most);
}

std::string Seconds(std::int32_t ms) {
  // Negative times count as 0, and the rest is rounded to the nearest tenth: 1249 gives 12
  // ("1,2"), 1250 gives 13 ("1,3"). The 64-bit type keeps the added 50 from overflowing near the
  // largest ms.
  const std::int64_t tenths = (std::max<std::int64_t>(ms, 0) + 50) / 100;
  return std::to_string(tenths / 10) + ',' + std::to_string(tenths % 10);
}

std::string PortAndDevice(std::uint8_t port, const std::string& device) {
  // A driver that names no device (a test's) leaves the port alone.
  if (device.empty()) return PortLabel(port);
  const PortDevice d = DescribeDevice(device);
  // A network address comes before a path; otherwise the device at the end of the links is named,
  // or the given name if nothing was resolved.
  if (d.address) return PortLabel(port) + msg::status::Arrow + EscapedAndCutPath(d.address->Text());
  return PortLabel(port) + msg::status::Arrow +
         EscapedAndCutPath(d.resolved.empty() ? device : d.resolved);
}

std::string StartingText(std::string_view programDir, std::uint8_t port) {
  // Port 0 stands for no port, so no device is looked up for it.
  const std::string where =
      port == 0 ? PortLabel(port) : PortAndDevice(port, FindPortDevice(programDir, port).path);
  return Filled(msg::status::Starting, {where});
}

std::string DiallingText(std::string_view line) {
  return Filled(msg::status::Dialling, {EscapedAndCutText(Bare(line))});
}

std::string ShowingText() {
  return msg::status::Showing;
}

std::string InitText(const ExchangeOutcome& o) {
  const std::string where = PortAndDevice(o.port, o.device);
  std::string text;
  switch (o.end) {
    case WaitEnd::Ok:
      text = Filled(msg::status::Ready,
                    {where, EscapedAndCutText(Bare(o.line)), Seconds(o.elapsedMs)});
      break;
    case WaitEnd::Cancel:
      text = Filled(msg::status::InitCancelled, {Seconds(o.elapsedMs), where});
      break;
    case WaitEnd::Lost:
      // The argument order follows the placeholders of each text: InitLost takes the time first,
      // Gone the place. Swapping a text means checking its order here.
      text = OverNetwork(o) ? Filled(msg::status::InitLost,
                                     {Seconds(o.elapsedMs), where, EscapedAndCutText(o.lossReason)})
                            : Filled(msg::status::Gone, {where, Seconds(o.elapsedMs),
                                                         EscapedAndCutText(o.lossReason)});
      break;
    default:
      // Time up and a receive error share this text; it names the full budget, not the time
      // elapsed.
      text = Filled(msg::status::Silent, {Seconds(o.budget), where}) + LastAnswer(o);
      if (o.end == WaitEnd::ReceiveError) text += msg::status::ReceiveError;
      break;
  }
  return text + WriteErrorText(o);
}

std::string RunText(const ExchangeOutcome& d, const ExchangeOutcome& hangUp) {
  const std::string_view line = Bare(d.line);
  // Bare shortens the line just when a carriage return ended it: "ATDT5" with its CR has 6
  // characters against 5, so it counts as framed.
  const bool framed = line.size() != d.line.size();
  std::string end;
  switch (d.end) {
    case WaitEnd::Ok:
      end = Filled(msg::status::EndOk, {Seconds(d.elapsedMs)});
      break;
    case WaitEnd::Cancel:
      end = Filled(msg::status::EndCancel, {Seconds(d.elapsedMs)});
      break;
    case WaitEnd::ReceiveError:
      end = Filled(msg::status::EndError, {Seconds(d.elapsedMs)});
      break;
    case WaitEnd::Lost:
      end = OverNetwork(d) ? Filled(msg::status::EndLost,
                                    {Seconds(d.elapsedMs), EscapedAndCutText(d.lossReason)})
                           : Filled(msg::status::Gone, {PortLabel(d.port), Seconds(d.elapsedMs),
                                                        EscapedAndCutText(d.lossReason)});
      break;
    default:
      end = Filled(msg::status::EndTimeUp, {Seconds(d.budget)}) + LastAnswer(d);
      break;
  }
  // end already holds modem text, and Filled does not scan its arguments: a "%1" in an answer
  // stays as it is.
  std::string text = Filled(msg::status::Sent, {EscapedAndCutText(line), end});
  if (!framed) text += msg::status::NoCarriageReturn;
  return text + WriteErrorText(d) + HangUpText(hangUp);
}

std::string ShownOnlyText(std::string_view command, const ExchangeOutcome& hangUp) {
  // Unlike in RunText the line end is not taken off here: a carriage return in command shows as
  // \r.
  return Filled(msg::status::ShownOnly, {EscapedAndCutText(command)}) + HangUpText(hangUp);
}

bool DeviceIsMissing(const ExchangeOutcome& o) {
  // Port 0 is a profile without a usable port, which binding a device would not mend.
  if (o.opened || o.port == 0) return false;
  if (o.console) return true;
  // A link that leads nowhere counts as missing whatever the error number says.
  return MissingDevice(o.openErrno) || DescribeDevice(o.device).dangling;
}

// Builds the message in reading order: not sent, the device, the refusal with its reason, the
// remedy. The order of the calls is the order of the words, while the ranks decide what a headline
// drops.
StatusMessage NotOpenedMessage(const ExchangeOutcome& o, const PortPlace& place) {
  StatusMessage m;
  if (o.port == 0)
    return m.Add(Filled(msg::status::NoPort, {std::to_string(place.com), std::to_string(FirstPort),
                                              std::to_string(LastPort)}));
  const std::string port = PortLabel(o.port);
  // An outcome that names no device gets the one the program's folder assigns to the port, so that
  // the message can still show a path.
  const std::string path =
      o.device.empty() ? FindPortDevice(place.programDir, o.port).path : o.device;
  const PortDevice d = DescribeDevice(path);
  // Rights and locks belong to the device behind the links, so the remedies below name this one.
  // It refers to path or d, and both live until the return.
  const std::string& reached = d.resolved.empty() ? path : d.resolved;
  m.Add(Filled(msg::status::NotSent, {port}));
  // The device, the first detail to go: a link names where it leads, and says when that is
  // nowhere.
  const std::string_view deviceOf = msg::status::DeviceOf;
  // Split by hand instead of through Filled, because a path can shrink only as a piece of its own.
  const std::size_t slot = deviceOf.find("%1");
  m.Add(std::string(deviceOf.substr(0, slot)), kDeviceRank);
  m.AddPath(EscapedAndCutPath(path), kDeviceRank);
  if (!d.target.empty()) {
    m.Add(msg::status::Arrow, kDeviceRank);
    // A dangling link has no device at its end, so its target is shown as the link gives it.
    m.AddPath(EscapedAndCutPath(d.dangling ? d.target : d.resolved), kDeviceRank);
    if (d.dangling) m.Add(msg::status::Missing, kDeviceRank);
  }
  m.Add(std::string(deviceOf.substr(slot + 2)), kDeviceRank);
  // The slash is added so that folder and port name join into one path; an empty folder leaves the
  // port name alone.
  std::string own = place.programDir;
  if (!own.empty() && own.back() != '/') own += '/';
  // A command to type: the path as one word of the shell (a folder "Mein Keller").
  StatusMessage bind;
  // Quoted for the shell before it is escaped for display, so the quotes belong to the command
  // shown.
  bind.AddLong(Filled(msg::status::RemedyBind, {port, EscapedAndCutPath(ShellWord(own + port))}))
      .AddBrief(msg::status::BriefBind);
  // Ends here, before any reason of the system is added: the remedy is to bind another device.
  if (o.console) {
    m.AddLong(msg::status::IsConsole).AddBrief(msg::status::BriefConsole);
    return m.Append(bind);
  }
  // Without an error number the outcome's own text is the reason.
  const std::string reason =
      o.openErrno != 0 ? Reason(o.openErrno) : EscapedAndCutText(o.openError);
  m.Add(msg::status::NotOpening, kVerbRank);
  // A rank of its own, above the verb's: in a short headline the reason outlasts the words before
  // it.
  m.Add(Filled(msg::status::Because, {reason}), kReasonRank);
  switch (o.openErrno) {
    case EACCES:
    case EPERM: {
      // Without a callback the facts stay empty, and the remedy falls back to the text for a
      // device that cannot be examined.
      const AccessFacts facts = place.access ? place.access(reached) : AccessFacts{};
      m.Append(AccessRemedyMessage(reached, facts.file, facts.user));
      break;
    }
    case EWOULDBLOCK:
    case EBUSY:
      // A known holder comes first. LeftLocked accepts EBUSY alone, so EWOULDBLOCK without a
      // holder ends in the last branch.
      if (o.holder) {
        const std::string pid = std::to_string(o.holder->pid);
        const std::string name = EscapedAndCutPath(o.holder->name.c_str());
        m.AddLong(Filled(msg::status::HeldBy, {pid, name}))
            .AddBrief(Filled(msg::status::BriefHeldBy, {pid, name}));
      } else if (LeftLocked(o, reached)) {
        m.AddLong(Cp1252ToUtf8(msg::PseudoTerminalLeftLocked))
            .AddBrief(msg::status::BriefLeftLocked);
      } else {
        m.AddLong(Filled(msg::status::HeldByUnknown, {EscapedAndCutPath(reached)}));
        AddBriefAround(m, msg::status::BriefHeldByUnknown, EscapedAndCutPath(reached));
      }
      break;
    default:
      // An 8250 port without a chip behind it fails its first ioctl with EIO.
      if (o.openErrno == EIO && reached.starts_with("/dev/ttyS"))
        m.AddLong(Filled(msg::status::NoUart, {EscapedAndCutPath(reached)}))
            .AddBrief(msg::status::BriefNoUart);
      // EIO counts as missing too, so a serial port without a chip gets this remedy after its own
      // text. Refused and busy devices do not: they exist.
      if (DeviceIsMissing(o)) m.Append(bind);
      break;
  }
  return m;
}

std::string NotOpenedText(const ExchangeOutcome& o, const PortPlace& place) {
  return NotOpenedMessage(o, place).Whole();
}

StatusMessage AccessRemedyMessage(const std::string& device, const std::optional<FileFacts>& file,
                                  const UserFacts& user) {
  const std::string path = EscapedAndCutPath(device);
  StatusMessage m;
  if (!file) {
    m.AddLong(Filled(msg::status::RemedyNoAccess, {path}));
    AddBriefAround(m, msg::status::BriefRights, path);
    return m;
  }
  // Passing c_str() ends a name at its first NUL.
  const auto name = [](const std::string& n) { return EscapedAndCutPath(n.c_str()); };
  // The open was refused, so no privilege stood above the rights: judge by them alone.
  const AccessVerdict verdict = EvaluateRights(*file, user);
  const bool byGroup = verdict.remedy == AccessVerdict::Remedy::JoinGroup ||
                       verdict.remedy == AccessVerdict::Remedy::LogInAgain;
  // A device of root and group root gets its own text, unless a group other than root's would open
  // it: with verdict.group 20 the group remedies below apply, with 0 nobody is told to join root's
  // group.
  if (file->owner == 0 && file->group == 0 && (!byGroup || verdict.group == 0)) {
    m.AddLong(Filled(msg::status::RootOwned, {path})).AddBrief(msg::status::BriefRootOwned);
  } else if (verdict.remedy == AccessVerdict::Remedy::JoinGroup) {
    const std::string group = name(GroupName(verdict.group));
    m.AddLong(Filled(msg::status::RemedyGroup, {group}))
        .AddBrief(Filled(msg::status::BriefGroup, {group}));
  } else if (verdict.remedy == AccessVerdict::Remedy::LogInAgain) {
    const std::string group = name(GroupName(verdict.group));
    m.AddLong(Filled(msg::status::RemedyLogin, {group}))
        .AddBrief(Filled(msg::status::BriefLogin, {group}));
  } else {
    // Puts the three sets of bits back into one mode: 6, 6 and 0 give 0660, shown as "rw-rw----".
    const mode_t mode = (file->ownerBits << 6) | (file->groupBits << 3) | file->otherBits;
    m.AddLong(Filled(msg::status::RemedyRights, {path, name(UserName(file->owner)),
                                                 name(GroupName(file->group)), Rights(mode)}));
    AddBriefAround(m, msg::status::BriefRights, path);
  }
  // Who else may: in the whole message only.
  const std::vector<uid_t> aclUsers = AclReadWriteUsers(*file);
  if (!aclUsers.empty()) {
    std::string users;
    for (const uid_t u : aclUsers) users += (users.empty() ? "" : ", ") + name(UserName(u));
    m.AddLong(Filled(msg::status::AclUsers, {users}));
  }
  return m;
}

std::string AccessRemedy(const std::string& device, const std::optional<FileFacts>& file,
                         const UserFacts& user) {
  return AccessRemedyMessage(device, file, user).Whole();
}

std::string BatchNotOpenedLine(const ExchangeOutcome& o, const std::string& device) {
  // The template and the error are converted one by one, because device is in the system's
  // encoding already and converting the finished line would garble its non-ASCII characters.
  std::string line =
      msg::Format(Cp1252ToUtf8(msg::PortNotOpened), {device, Cp1252ToUtf8(o.openError)});
  // The lock is looked up by the outcome's device; the parameter is just the name to print.
  if (LeftLocked(o, o.device)) line += Cp1252ToUtf8(msg::PseudoTerminalLeftLocked);
  return line;
}

std::string BatchLostLine(const ExchangeOutcome& o) {
  const char* text = OverNetwork(o) ? msg::ConnectionLost : msg::DeviceGone;
  return msg::Format(Cp1252ToUtf8(text), {o.device, Cp1252ToUtf8(o.lossReason)});
}

std::string BatchNoPortLine(std::int16_t com) {
  // Converted after filling, unlike the lines above: the arguments are plain digits, which the
  // conversion leaves alone.
  return Cp1252ToUtf8(msg::Format(
      msg::NoPort, {std::to_string(com), std::to_string(FirstPort), std::to_string(LastPort)}));
}

}  // namespace zv
