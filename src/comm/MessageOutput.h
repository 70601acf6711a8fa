#pragma once
// The program's message handler: each of Qt's messages (the line trace among them),
// formatted by Qt's message pattern (QT_MESSAGE_PATTERN), goes to standard error through
// the diagnostic output, which never holds the program up.
#include <QtGlobal>

namespace zv::messages {

class MessageOutput {
 public:
  MessageOutput();
  ~MessageOutput();  // Qt's previous handler again
  MessageOutput(const MessageOutput&) = delete;
  MessageOutput& operator=(const MessageOutput&) = delete;

 private:
  QtMessageHandler previous_;
};

}  // namespace zv::messages
