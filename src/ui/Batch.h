#pragma once
// Batch mode, the start-up's step for a command on the command line: D shows the command,
// S sends it through the modem without any window. The main window runs it in place of
// the interactive start and abandons the start-up afterwards.
#include "journal/Journal.h"

namespace zv {

class CommDriver;
class RunEnd;
class SerialDeviceSource;
class UserDialogs;

struct BatchRun {
  CommDriver& driver;
  UserDialogs& dialogs;  // batch D's box
  Journal& journal;
  RunEnd& ending;  // a signal ends the wait in progress
  JournalPlace place;
  // Where the serial devices come from, for a port without one; none in tests.
  SerialDeviceSource* devices = nullptr;
  // Without a display batch D writes its text to standard output.
  bool headless = false;
};

// Carries out BatchMode's command on BatchCommand, as the profile's settings say.
void RunBatch(const BatchRun& run);

}  // namespace zv
