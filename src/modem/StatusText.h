#pragma once
// What the window's status line says, as text: the start, each run and each hang-up, and
// for a port that did not open the system's reason with its remedy, read from the device
// itself; and batch S's lines of the same outcomes. No Qt and no globals: the program's
// folder, the profile's Com and the facts of the device come in; the status bar only
// paints what comes out.
//
// Every text here is UTF-8, not Windows-1252: the wording holds characters Windows-1252
// has not ("→"), and paths, user and group names are the system's bytes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/Outcome.h"
#include "modem/StatusHeadline.h"
#include "ports/Access.h"
#include "text/Limits.h"

namespace zv {

// What a text becomes on the status line: control characters as escapes (\r, \n, \t,
// \xNN), and a text longer than most characters cut in its middle with "…". Characters
// are counted as the widget counts them, in UTF-16 code units.
std::string EscapedAndCut(std::u16string_view text, std::size_t most = limits::StatusText);
// A Windows-1252 text of the modem or the profile, escaped and cut.
std::string EscapedAndCutText(std::string_view cp1252, std::size_t most = limits::StatusText);
// A path, or another name in the system's encoding (a user's, a group's, a process's),
// escaped and cut; a byte of no well-formed UTF-8 sequence becomes U+FFFD.
std::string EscapedAndCutPath(std::string_view bytes, std::size_t most = limits::StatusText);
// Milliseconds as seconds with one decimal and a decimal comma: 300 is "0,3".
std::string Seconds(std::int32_t ms);

// "COM1 → /dev/ttyUSB0": the port and the device it reaches; "COM1" without a device.
std::string PortAndDevice(std::uint8_t port, const std::string& device);

// "Modem wird initialisiert … (COM1 → /dev/ttyUSB0)": port's device in programDir.
std::string StartingText(std::string_view programDir, std::uint8_t port);
// A run that dials line.
std::string DiallingText(std::string_view line);
// A display-only run that is about to hang up.
std::string ShowingText();
// What the initialisation did, its port opened.
std::string InitText(const ExchangeOutcome& init);
// What a run did: its dial, whose port opened, and the hang-up after it.
std::string RunText(const ExchangeOutcome& dial, const ExchangeOutcome& hangUp);
// What a display-only run did: the command shown and the hang-up after it.
std::string ShownOnlyText(std::string_view command, const ExchangeOutcome& hangUp);

// Who may open a device: its rights (nothing when it cannot be examined) and the user.
struct AccessFacts {
  std::optional<FileFacts> file;
  UserFacts user;
};

// What the text of a port that did not open needs beyond the outcome.
struct PortPlace {
  std::string programDir;  // the program's folder, with or without its final "/"
  std::int16_t com = 0;    // the profile's Com, named when it gives no port
  // The facts of the device reached, asked only for an open its rights refused.
  std::function<AccessFacts(const std::string& device)> access;
};

// The port failure with its reason and remedy, and in pieces for the headline.
std::string NotOpenedText(const ExchangeOutcome& o, const PortPlace& place);
StatusMessage NotOpenedMessage(const ExchangeOutcome& o, const PortPlace& place);
// Whether the failure is one of a missing device, which binding a device mends.
bool DeviceIsMissing(const ExchangeOutcome& o);

// The remedy for a device that user's process could not open, from who may by the file's
// rights (file: nothing when it cannot be examined): the group to join, a new login, the
// rights to mend, or a device udev has not finished with.
std::string AccessRemedy(const std::string& device, const std::optional<FileFacts>& file,
                         const UserFacts& user);
StatusMessage AccessRemedyMessage(const std::string& device, const std::optional<FileFacts>& file,
                                  const UserFacts& user);

// Batch S's lines on standard error, which has no status line: a port that did not open
// (device: as the line names it), a connection or a device lost during a wait, a Com that
// names no port.
std::string BatchNotOpenedLine(const ExchangeOutcome& o, const std::string& device);
std::string BatchLostLine(const ExchangeOutcome& o);
std::string BatchNoPortLine(std::int16_t com);

}  // namespace zv
