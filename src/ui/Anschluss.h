#pragma once
// The device chooser "Anschluss …": lists the serial devices present (USB with maker,
// model, serial number and by-id name; the built-in ports apart), shows where COMn points
// now, and binds the port to the device chosen or typed, through core's BindPort; a path
// typed leaves no line of the list chosen. Cancel changes nothing.
#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "ports/Access.h"
#include "ports/PortLink.h"
#include "ports/SerialDevices.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSocketNotifier;
class QTreeWidget;
class QTreeWidgetItem;

namespace zv {

// What the chooser works on and where it looks.
struct PortChoice {
  std::string programDir;
  int port = 1;
  SerialDeviceSource* devices = nullptr;
  UserFacts user;                               // whose access is told
  std::string byIdDir = kSerialById;            // the stable names
  std::string procDir = "/proc";                // where ModemManager is looked for
  std::string consolesFile = "/proc/consoles";  // the consoles, never a modem line
  bool* modemManagerTold = nullptr;             // its notice comes once; null: every time
};

class TAnschlussDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TAnschlussDlg(PortChoice choice, QWidget* parent = nullptr);

  QLabel* nowLbl;  // where COMn points now
  QTreeWidget* deviceList;
  QLineEdit* pathEdit;  // the device to bind, filled by the list or typed
  QLabel* infoLbl;      // what stands in the way of using it
  QLabel* watchLbl;     // whether the list follows plugging
  QPushButton* okBtn;
  QPushButton* cancelBtn;

  // Reads the devices again, keeping the one chosen where it is still there.
  void Refresh();
  // The binding that OK wrote; nothing before, after a cancel or a refused one.
  const std::optional<PortBinding>& Binding() const { return binding_; }

 private:
  // The device the port leads to now, where it is one to bind (never the system
  // console); else the first USB device; else none, and the path is left to be typed.
  void Preselect();
  void ShowNow();
  void ShowInfo();
  void Take();
  void TellModemManager(const std::string& reached);
  std::string Path() const;

  PortChoice choice_;
  std::vector<SerialDevice> devices_;
  std::optional<PortBinding> binding_;
  QSocketNotifier* watch_ = nullptr;
};

// Opens the chooser for choice.port, owned by parent or else the dialogs' owner, and
// returns the binding written, nothing on cancel.
std::optional<PortBinding> ChoosePortDevice(const PortChoice& choice, QWidget* parent = nullptr);

}  // namespace zv
