#pragma once
#include <exception>
#include <string>
#include <string_view>

#include "core/Text.h"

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
