/*
 * Gathers the messages of category zv.line in one list shared by the whole process, by standing in
 * as Qt's message handler until the object is destroyed. Messages of other categories are
 * swallowed meanwhile. The list outlives the object and is emptied when the next one starts.
 */
#pragma once
// The line trace (category zv.line) while an object lives, switched on or left off.
#include <QLoggingCategory>
#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace zv::test {

class TraceCapture {
 public:
  explicit TraceCapture(bool on) {
    Lines().clear();
    QLoggingCategory::setFilterRules(on ? "zv.line=true" : "");
    previous_ = qInstallMessageHandler(&Handle);
  }
  ~TraceCapture() {
    qInstallMessageHandler(previous_);
    QLoggingCategory::setFilterRules("");
  }
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;

  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }

 private:
  static void Handle(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (context.category != nullptr && std::string_view(context.category) == "zv.line")
      Lines().push_back(message.toStdString());
  }

  QtMessageHandler previous_ = nullptr;
};

}  // namespace zv::test
