#pragma once
// The program's message handler: each of Qt's messages (the line trace among them),
// formatted by Qt's message pattern (QT_MESSAGE_PATTERN), goes to standard error through
// the diagnostic output, which never holds the program up.
#include <QString>
#include <QtGlobal>
#include <functional>

namespace zv::messages {

class MessageOutput {
 public:
  // quiet: messages that would only mislead, left out.
  using Quiet = std::function<bool(const QMessageLogContext&, const QString&)>;
  explicit MessageOutput(Quiet quiet);
  ~MessageOutput();  // Qt's previous handler again
  MessageOutput(const MessageOutput&) = delete;
  MessageOutput& operator=(const MessageOutput&) = delete;

  // Sees each message once it is written, on the thread that raised it, and may act on
  // it before Qt goes on (Qt ends the process right after some: a lost display).
  using Watch = std::function<void(const QString&)>;
  void SetWatch(Watch watch);

 private:
  QtMessageHandler previous_ = nullptr;
};

// One message, formatted and written as the handler writes it.
void Write(QtMsgType type, const QMessageLogContext& context, const QString& text);

// True while the watch runs on this thread. Qt writes a message raised meanwhile
// straight to standard error, raw and without the pattern; the line trace then writes
// through Write itself.
bool InHandler();

}  // namespace zv::messages
