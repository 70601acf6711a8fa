#pragma once
// The application's error display: every event handler runs inside Guarded, so that
// no exception ever crosses Qt's event loop.
#include <string>
#include <string_view>

namespace zv {

// The program file's name without its extension, in lower case after its first letter.
std::string ApplicationTitle();

// A modal box with a stop icon, the message as plain text and one button "O&K", owned by
// the main window while it is shown; onTop keeps it above every other window.
void ShowStopBox(std::string_view caption, std::string_view message, bool onTop = false);

// A box with the message, the application's title as caption and a stop icon; the
// same line goes to stderr.
void ShowError(std::string_view message);

// Without a display errors go to stderr alone.
void SetErrorBoxes(bool shown);

// Runs handler: zv::Exception and other errors are shown by ShowError, the silent
// abort shows nothing. Returns false when the handler ended by an exception.
template <class F>
bool Guarded(F&& handler);

bool GuardedCall(void (*thunk)(void*), void* context);

template <class F>
bool Guarded(F&& handler) {
  return GuardedCall([](void* c) { (*static_cast<F*>(c))(); }, &handler);
}

}  // namespace zv
