#include "comm/MessageOutput.h"

#include <QString>
#include <chrono>

#include "core/Diagnostics.h"

namespace zv::messages {
namespace {

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  // Qt's default handler leaves out a message whose pattern gives nothing.
  const QString line = qFormatLogMessage(type, context, text);
  if (!line.isNull()) diag::WriteLine(line.toLocal8Bit().toStdString());
  // Qt aborts after a fatal message: it must be out before.
  if (type == QtFatalMsg) diag::Flush(std::chrono::seconds(1));
}

}  // namespace

MessageOutput::MessageOutput() : previous_(qInstallMessageHandler(Handle)) {}

MessageOutput::~MessageOutput() {
  qInstallMessageHandler(previous_);
}

}  // namespace zv::messages
