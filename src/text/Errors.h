#pragma once
#include <exception>
#include <string>
#include <string_view>

#include "text/Text.h"

// How errors travel through the program.
//
// - An error the user must read is an Exception with a German message from Messages.h
//   ("Unbekannte Funktion: ", "Kann nicht nach %s schreiben", the list's index error).
//   Nothing catches it on its way: it ends the current event handler, and Guarded
//   (ui/ErrorDisplay.h), around every handler and around the start-up, shows it as a stop
//   box captioned with the application's title and writes the same line to standard
//   error; without a display only the line is written. The one exception caught on the
//   way is the failed write of the port prompt's Com: AskForPort shows it through that
//   display and goes on with the number.
// - A cancel by the user is reported once by InformAndAbort, whose EAbort then unwinds
//   to the message loop with no second message; Guarded shows nothing for it.
// - A rejected command-line parameter ends the program before any window: main writes
//   msg::AppErrorCaption and the message to standard error, shows them in a box where
//   there is a display, and ends with exit code 1. A start that needs a window where
//   there is none writes msg::NoDisplay to standard error and ends with 1.
// - The serial component never raises: a failing operation answers false or fewer bytes
//   and keeps an English text ("Device is already open.") for TakeLastError. The watched
//   exchange shows a failed write's text in the answer display. A port that does not
//   open sends nothing and starts no wait; the designed displays show nothing of it, the
//   window's status line says why and what helps (modem/StatusText.h), and batch S
//   writes msg::PortNotOpened (the device and the component's reason) once to standard
//   error and still ends with exit code 0.
// - Input that does not read as a number is never reported: a default is used, the old
//   value stays, or the question is asked again.
namespace zv {

// An error the user must read: ends the current event handler and is shown by the
// application's error display. The message is Windows-1252.
class Exception : public std::exception {
 public:
  explicit Exception(std::string_view message) : message_(message) {}
  const std::string& Message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// The string list's index error.
class EListError : public Exception {
 public:
  using Exception::Exception;
};

// The silent abort: unwinds to the message loop without any message.
class EAbort : public std::exception {
 public:
  const char* what() const noexcept override { return "EAbort"; }
};

}  // namespace zv
