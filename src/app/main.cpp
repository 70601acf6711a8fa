// The program's entry: the application object, the command line, the main window and
// the message loop.
#include <QApplication>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/LostDisplay.h"
#include "app/WindowIcon.h"
#include "comm/MessageOutput.h"
#include "comm/RoutingCommDriver.h"
#include "core/CommandLine.h"
#include "core/Install.h"
#include "core/ProgramDir.h"
#include "core/Protocol.h"
#include "core/Shared.h"
#include "desktop/DesignDpi.h"
#include "desktop/Headless.h"
#include "modem/EndSignals.h"
#include "ports/UdevDevices.h"
#include "profile/Settings.h"
#include "text/Cp1252.h"
#include "text/Diagnostics.h"
#include "text/Errors.h"
#include "text/Messages.h"
#include "text/StringList.h"
#include "ui/ErrorDisplay.h"
#include "ui/Mainf.h"
#include "ui/QtDialogs.h"
#include "ui/StartTrace.h"

namespace {

// A rejected parameter ends the program before any window exists.
int ReportStartupError(const std::string& message, bool headless) {
  zv::diag::WriteLine(std::string(zv::msg::AppErrorCaption) + ": " + zv::Cp1252ToUtf8(message));
  if (!headless) zv::ShowStopBox(zv::msg::AppErrorCaption, message, true);
  return 1;
}

// The program directory from what the process was started with, before anything can
// change the working directory.
std::optional<std::string> StartProgramDir(const char* argv0) {
  zv::ProgramStart start;
  start.argv0 = argv0 != nullptr ? argv0 : "";
  start.workingDir = zv::StartWorkingDir();
  if (const char* path = std::getenv("PATH")) start.path = path;
  return zv::FindProgramDir(start);
}

// Batch S with an installed profile that names its port opens no window: it runs on
// the offscreen platform, so that a display that does not answer cannot hold it up.
// FormCreate reads the profile again: the platform is chosen before the application
// object exists, long before the form, and a profile is a few kilobytes.
bool SendsWithoutADisplay(const std::vector<std::string>& params,
                          const std::optional<std::string>& programDir) {
  if (!programDir) return false;
  try {
    const zv::CommandLine cl = zv::ParseParameters(params);
    const std::string profile = *programDir + zv::protocol::ProfileFileName;
    if (cl.BatchMode != 'S' || cl.BatchCommand.empty() || !zv::FileExists(profile)) return false;
    zv::TSettings settings;
    zv::TStringList variables;
    zv::TStringList functions;
    zv::LoadSettingsFrom(profile, settings, variables, functions);
    return settings.Com != 0;
  } catch (const zv::Exception&) {
    return false;  // the start reports it
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A reader of standard error that goes away (a pipe into head) must not end a run: the
  // write fails and is let go.
  std::signal(SIGPIPE, SIG_IGN);
  // A file size limit fails a write (the journal's, the profile's), which each handles,
  // instead of ending the program in the middle of a run.
  std::signal(SIGXFSZ, SIG_IGN);
  zv::messages::MessageOutput messages(
      [](const QMessageLogContext& context, const QString& message) {
        return zv::IsPlatformFallbackNoise(context, message) || zv::IsRuntimeFolderNoise(message);
      });
  const std::optional<std::string> programDir = StartProgramDir(argv[0]);
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(zv::Utf8ToCp1252(argv[i]));
  const std::vector<std::string> params = zv::SplitParameters(arguments);
  zv::ChoosePlatform(SendsWithoutADisplay(params, programDir));
  // Qt sees the program's name alone, so that none of its own options (-platform,
  // -reverse, -style, ...) changes what the program does: its command line decides.
  char programName[] = "zi-virizadered";
  int qtArgc = 1;
  char* qtArgv[] = {argc > 0 && argv[0] != nullptr ? argv[0] : programName, nullptr};
  zv::KeepDesignDpi();
  QApplication app(qtArgc, qtArgv);
  const bool headless = zv::IsHeadless();
  // On the window and on every box.
  if (!headless) QApplication::setWindowIcon(zv::WindowIcon());
  zv::SetErrorBoxes(!headless);

  try {
    zv::ParseCommandLine(params, programDir);
  } catch (const zv::Exception& e) {
    return ReportStartupError(e.Message(), headless);
  }

  zv::QtDialogs windowDialogs;
  zv::HeadlessDialogs headlessDialogs;
  zv::UserDialogs& dialogs =
      headless ? static_cast<zv::UserDialogs&>(headlessDialogs) : windowDialogs;
  zv::RoutingCommDriver driver(zv::ProgramDir, zv::CancelRequested);
  zv::TMainForm form(dialogs, driver);
  zv::UdevSerialDevices devices;
  form.Devices = &devices;
  zv::EndSignals endSignals([&form](int signal) { form.Ending().Signalled(signal); });
  const zv::LostDisplayHook lostDisplay(messages, [&form] { form.Ending().DisplayLost(); });
  form.Headless = headless;
  bool created = false;
  try {
    created = zv::Guarded([&] { form.FormCreate(); });
  } catch (const zv::NoDisplay&) {
    zv::diag::WriteLine(zv::Cp1252ToUtf8(zv::msg::NoDisplay));
    // Only the installation's file dialog comes before a profile exists.
    if (!zv::FileExists(zv::ProfilePath))
      zv::diag::WriteLine(zv::InstallWithoutWindow(zv::ProgramDir, zv::ProfilePath));
    return 1;
  }
  if (form.StartupAbandoned()) return 0;
  // Without a display the error is on stderr, and no window could go on from it.
  if (headless && !created) return 1;

  zv::TraceFirstPaint(form);
  form.show();
  return app.exec();
}
