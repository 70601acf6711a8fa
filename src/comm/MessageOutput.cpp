#include "comm/MessageOutput.h"

#include <chrono>

#include "text/Diagnostics.h"

namespace zv::messages {
namespace {

MessageOutput::Quiet quietOnes;
MessageOutput::Watch watcher;
thread_local bool inHandler = false;

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (quietOnes && quietOnes(context, text)) return;
  Write(type, context, text);
  if (watcher) {
    inHandler = true;
    watcher(text);
    inHandler = false;
  }
  // Qt aborts after a fatal message: it must be out before.
  if (type == QtFatalMsg) diag::Flush(std::chrono::seconds(1));
}

}  // namespace

MessageOutput::MessageOutput(Quiet quiet) {
  quietOnes = std::move(quiet);
  previous_ = qInstallMessageHandler(Handle);
}

MessageOutput::~MessageOutput() {
  qInstallMessageHandler(previous_);
  quietOnes = nullptr;
  watcher = nullptr;
}

void MessageOutput::SetWatch(Watch watch) {
  watcher = std::move(watch);
}

void Write(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  // Qt's default handler leaves out a message whose pattern gives nothing.
  const QString line = qFormatLogMessage(type, context, text);
  if (!line.isNull()) diag::WriteLine(line.toLocal8Bit().toStdString());
}

bool InHandler() {
  return inHandler;
}

}  // namespace zv::messages
