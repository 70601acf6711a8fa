#include "ui/Batch.h"

#include <cstdio>

#include "core/Dialogs.h"
#include "core/Installations.h"
#include "core/Protocol.h"
#include "core/Shared.h"
#include "modem/Exchange.h"
#include "modem/RunEnd.h"
#include "modem/StatusText.h"
#include "ports/ComPort.h"
#include "ports/PortDevice.h"
#include "ports/SerialDevices.h"
#include "text/Cp1252.h"
#include "text/Diagnostics.h"
#include "text/Messages.h"

namespace zv {
namespace {

// One line on standard error each: a port that did not open, a connection or device that
// went away during a wait, a Com that names no port (the component has no reason to give).
void ReportPortNotOpened(const ExchangeOutcome& outcome, const std::string& device) {
  diag::WriteLine(BatchNotOpenedLine(outcome, device));
}
void ReportLost(const ExchangeOutcome& o) {
  diag::WriteLine(BatchLostLine(o));
}
void ReportNoPort(std::int16_t com) {
  diag::WriteLine(BatchNoPortLine(com));
}

// Batch S never asks: a port without a device is said on standard error, with the
// option that binds one.
void ReportMissingDevice(SerialDeviceSource* devices) {
  const int port = PortOf(Settings.Com);
  if (port == 0) return;
  const PortDevice device = FindPortDevice(ProgramDir, port);
  // Listing every tty through udev costs more than the rest of the check: only a
  // built-in port needs it.
  const DeviceLack lack = FindDeviceLack(device, devices);
  if (lack == DeviceLack::None) return;
  const std::string n = std::to_string(port);
  // The command is UTF-8 already: a folder's name is no Windows-1252 text.
  const std::string line =
      msg::Format(Cp1252ToUtf8(msg::BatchNoDevice),
                  {n, Cp1252ToUtf8(DeviceLackText(device, lack)), BindCommand(ProgramDir, port)});
  diag::WriteLine(line);
}

}  // namespace

void RunBatch(const BatchRun& run) {
  Journal& journal = run.journal;
  RunEnd& ending = run.ending;
  journal.Started(run.place);
  if (BatchMode == 'S') {
    const std::string dialLine = SendableDialLine(Settings, BatchCommand);
    const std::int32_t wait = WaitOverride != 0 ? WaitOverride : DialTime(Settings, BatchCommand);
    journal.BatchSend(BatchCommand, Settings.Com, wait);
    // A port that does not open sends nothing and keeps exit code 0; standard error says
    // so once, for a script.
    bool reported = false;
    const auto send = [&](JournalRole role, std::string_view line, std::int32_t budget) {
      const ExchangeOutcome outcome =
          SendQuiet(run.driver, Settings, line, budget, CancelRequested);
      journal.Next(role);
      journal.Told(outcome);
      if (outcome.end == WaitEnd::Lost) ReportLost(outcome);
      if (outcome.opened || reported) return;
      reported = true;
      if (outcome.port == 0) {
        ReportNoPort(Settings.Com);
        return;
      }
      const std::string port = PortName(outcome.port);
      ReportPortNotOpened(outcome, outcome.device.empty() ? port : outcome.device);
    };
    ReportMissingDevice(run.devices);
    // Initialisation, dial and hang-up go to one device, however the port is bound meanwhile.
    const PortPin pin(ProgramDir, PortOf(Settings.Com));
    // A signal cancels the wait in progress; the lines left out, the hang-up goes at once.
    ending.Carry(
        [&] {
          send(JournalRole::Init, std::string(Settings.ModemInit) + protocol::CR,
               Settings.WaitModemInit);
          if (!ending.Ended()) send(JournalRole::Dial, dialLine, wait);
        },
        [&] {
          const HangUpOpen toItsEnd(run.driver);
          send(JournalRole::HangUp, protocol::HangUpLine, DialTime(Settings, ""));
        },
        RunEnd::HangUp::Always);
  } else if (BatchMode == 'D') {
    journal.BatchShown(BatchCommand);
    if (run.headless) {
      std::printf("%s\n%s\n", msg::SendCommand, Cp1252ToUtf8(BatchCommand).c_str());
      return;
    }
    std::string text = msg::SendCommand;
    text += protocol::CR;
    text += BatchCommand;
    run.dialogs.Inform(text);
  }
}

}  // namespace zv
