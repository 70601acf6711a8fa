/*
 * Turns binding requests into links in two passes: the first plans and checks every request, the
 * second writes the plans in the same order and reports each. Both judge a plan by its status, and
 * a wrong one ends the process in Refuse. Messages with numbers are filled in two steps, the
 * numbers first, then the quoted paths.
 */
#include "launcher/PortBindings.h"

#include <cstdio>

#include "launcher/LauncherMessage.h"
#include "ports/ModemManager.h"
#include "ports/Permissions.h"
#include "ports/PortDevice.h"
#include "ports/UdevDevices.h"
#include "text/Cp1252.h"
#include "text/Messages.h"

namespace zv::launcher {
namespace {

// The message's own numbers are filled first; its paths and the user's words become
// subjects, shown as every launcher message shows them.
std::string Filled(const char* text, std::initializer_list<std::string_view> arguments) {
  // An argument "%s" puts a placeholder back into the text, for Shown or Fail to fill with the
  // quoted subject later: {"3", "%s"} sets the number and leaves the path open.
  return msg::Format(text, arguments);
}

[[noreturn]] void Refuse(const PortBinding& b, const BindRequest& request) {
  const std::string n = std::to_string(b.port);
  switch (b.status) {
    case BindStatus::BadPort:
      Fail(Filled(msg::BindBadPort, {"%s", std::to_string(FirstPort), std::to_string(LastPort)})
               .c_str(),
           {request.number});
    case BindStatus::NoDevice:
      Fail(msg::BindNoDevice, {request.device}, b.error);
    case BindStatus::NotCharDevice:
      Fail(msg::BindNotCharDevice, {request.device});
    case BindStatus::InTheWay:
      Fail(Filled(b.folder ? msg::BindFolderInTheWay : msg::BindFileInTheWay, {n, "%s"}).c_str(),
           {b.link});
    case BindStatus::InUse:
      Fail(Filled(msg::BindInUse, {n, std::to_string(b.holder)}).c_str());
    case BindStatus::HeldHere:  // the launcher holds no port
    case BindStatus::Ready:
    case BindStatus::Written:
    case BindStatus::Failed:
      break;
  }
  // The statuses that break out of the switch share this general message; the other cases end in
  // Fail, which does not return.
  Fail(msg::BindFailed, {b.link}, b.error);
}

void Say(std::FILE* stream, const std::string& line) {
  std::fprintf(stream, "%s\n", line.c_str());
}

void SayWritten(const PortBinding& b) {
  const std::string n = std::to_string(b.port);
  if (b.reached == b.target) {
    Say(stdout, Shown(Filled(msg::BindWritten, {n, "%s"}).c_str(), {b.target}));
  } else {
    Say(stdout,
        Shown(Filled(msg::BindWrittenReaching, {n, "%s", "%s"}).c_str(), {b.target, b.reached}));
  }
}

}  // namespace

void BindPorts(const std::string& folder, const std::vector<BindRequest>& requests,
               const std::string& byIdDir) {
  std::vector<PortBinding> plans;
  for (const BindRequest& request : requests) {
    const std::optional<int> n = PortNumber(request.number);
    PortBinding plan = PlanBinding(folder, n.value_or(0), request.device, byIdDir);
    // A number that PortNumber rejects is planned as port 0, so its status is set here, before the
    // check, whatever the plan found.
    if (!n) plan.status = BindStatus::BadPort;
    if (plan.status != BindStatus::Ready) Refuse(plan, request);
    plans.push_back(std::move(plan));
  }
  const UserFacts me = CurrentUser();
  bool modemManagerTold = false;
  for (std::size_t i = 0; i < plans.size(); ++i) {
    PortBinding& b = plans[i];
    WriteBinding(b);
    // Both lists share their indexes, as each request added one plan. Links written for earlier
    // requests stay when a later one fails here.
    if (b.status != BindStatus::Written) Refuse(b, requests[i]);
    SayWritten(b);
    if (const std::optional<AccessVerdict> access = CheckAccess(b.reached, me)) {
      const std::string text = AccessText("%s", *access, me);
      if (!text.empty()) Say(stderr, "zi-virizadered: " + Shown(text.c_str(), {b.reached}));
    }
    // The notice appears at most once per run; until a matching device is found, each further port
    // looks again.
    if (modemManagerTold || !ModemManagerRunning()) continue;
    for (const SerialDevice& d : UdevSerialDevices(byIdDir).List()) {
      if (RealPath(d.node) != b.reached || !ModemManagerMayProbe(d)) continue;
      Say(stderr, "zi-virizadered: " + Cp1252ToUtf8(ModemManagerText(d)));
      modemManagerTold = true;
      break;
    }
  }
}

}  // namespace zv::launcher
