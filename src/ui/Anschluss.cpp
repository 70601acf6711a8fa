/*
 * Lets the user pick or type the device a port is bound to, with the text of pathEdit as the one
 * value that counts. Choosing a line of the list copies its path there, each change of the text
 * runs ShowInfo, and Take hands the text to BindPort. Refresh rereads the devices into devices_,
 * which ShowNow and TellModemManager consult later, and rebuilds the list from them. binding_ is
 * set by a successful Take alone, and ChoosePortDevice returns it once the dialog has closed.
 */
#include "ui/Anschluss.h"

#include <sys/stat.h>

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "desktop/Accessible.h"
#include "desktop/DialogOwner.h"
#include "desktop/Glyphs.h"
#include "desktop/QtText.h"
#include "ports/ModemManager.h"
#include "ports/Permissions.h"
#include "ports/PortAddress.h"
#include "ports/PortDevice.h"
#include "text/Cp1252.h"
#include "text/Messages.h"

namespace zv {
namespace {

// The name last: a by-id name is long, and what may be cut is its end.
enum Column { kDevice, kSerial, kAccess, kName, kColumns };

// Paths are bytes, taken as UTF-8 at the widget boundary.
QString PathQ(const std::string& path) {
  return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
}

std::string BaseName(const std::string& path) {
  return path.substr(path.find_last_of('/') + 1);
}

// The path a device is bound by: its stable name where it has one.
std::string BindPath(const SerialDevice& d) {
  return d.stableName.empty() ? d.node : d.stableName;
}

// Plain text keeps paths and names in the message from being read as markup. The box starts with
// NoButton so that its one button carries the program's own caption.
void Box(QWidget* parent, QMessageBox::Icon icon, const std::string& text) {
  QMessageBox box(icon, parent->windowTitle(), ToQ(text), QMessageBox::NoButton, parent);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(box.addButton(ToQ(msg::OkButton), QMessageBox::AcceptRole));
  box.exec();
}

// A heading is enabled but not selectable and carries no path under Qt::UserRole. Preselect's
// iterator and the list's handlers rely on this to tell it from a device.
QTreeWidgetItem* Group(QTreeWidget* list, const char* caption) {
  auto* item = new QTreeWidgetItem(list, QStringList{ToQ(caption)});
  item->setFlags(Qt::ItemIsEnabled);
  QFont bold = item->font(kDevice);
  bold.setBold(true);
  item->setFont(kDevice, bold);
  item->setFirstColumnSpanned(true);
  return item;
}

}  // namespace

// choice is moved from here, so the body reads choice_ alone. The pointers in it, devices and
// modemManagerTold, are not owned and must outlive the dialog.
TAnschlussDlg::TAnschlussDlg(PortChoice choice, QWidget* parent)
    : QDialog(parent), choice_(std::move(choice)) {
  setWindowTitle(ToQ(msg::Format(msg::ChooserCaption, std::to_string(choice_.port))));
  auto* column = new QVBoxLayout(this);

  nowLbl = new QLabel(this);
  nowLbl->setTextFormat(Qt::PlainText);
  nowLbl->setWordWrap(true);
  column->addWidget(nowLbl);

  auto* listLbl = new QLabel(ToQ(msg::ChooserListLabel), this);
  column->addWidget(listLbl);
  deviceList = new QTreeWidget(this);
  deviceList->setColumnCount(kColumns);
  deviceList->setHeaderLabels({ToQ(msg::ChooserDeviceColumn), ToQ(msg::ChooserSerialColumn),
                               ToQ(msg::ChooserAccessColumn), ToQ(msg::ChooserNameColumn)});
  deviceList->setRootIsDecorated(false);
  deviceList->setItemsExpandable(false);
  deviceList->setUniformRowHeights(true);
  deviceList->header()->setStretchLastSection(true);
  deviceList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  deviceList->setMinimumSize(560, 200);
  NameByLabel(*listLbl, *deviceList);
  column->addWidget(deviceList);

  auto* pathLbl = new QLabel(ToQ(msg::ChooserPathLabel), this);
  column->addWidget(pathLbl);
  pathEdit = new QLineEdit(this);
  pathLbl->setBuddy(pathEdit);
  column->addWidget(pathEdit);

  infoLbl = new QLabel(this);
  infoLbl->setTextFormat(Qt::PlainText);
  infoLbl->setWordWrap(true);
  column->addWidget(infoLbl);
  watchLbl = new QLabel(this);
  watchLbl->setTextFormat(Qt::PlainText);
  watchLbl->setWordWrap(true);
  column->addWidget(watchLbl);

  auto* buttons = new QDialogButtonBox(this);
  okBtn = buttons->addButton(ToQ(msg::OkButton), QDialogButtonBox::AcceptRole);
  okBtn->setIcon(OkGlyph());
  okBtn->setDefault(true);
  cancelBtn = buttons->addButton(ToQ(msg::CancelButton), QDialogButtonBox::RejectRole);
  cancelBtn->setIcon(CancelGlyph());
  column->addWidget(buttons);

  connect(deviceList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    // Lines without a path, the headings and the "none found" lines, leave pathEdit as it is. The
    // text set here equals the chosen line's path, so the textChanged handler below keeps that
    // line chosen.
    if (item != nullptr && item->data(kDevice, Qt::UserRole).isValid())
      pathEdit->setText(item->data(kDevice, Qt::UserRole).toString());
  });
  connect(deviceList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    if (item->data(kDevice, Qt::UserRole).isValid()) Take();
  });
  // A path typed is no line of the list: the list shows nothing chosen then.
  connect(pathEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
    const QTreeWidgetItem* item = deviceList->currentItem();
    if (item != nullptr && item->data(kDevice, Qt::UserRole).toString() != text) {
      // This calls the handler above with a null item, which it ignores, so the typed text
      // survives the loss of the selection.
      deviceList->setCurrentItem(nullptr);
      deviceList->clearSelection();
    }
    ShowInfo();
  });
  connect(okBtn, &QPushButton::clicked, this, &TAnschlussDlg::Take);
  connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  // udev announces a device once its rules have run, with its by-id name and its final
  // owner; where nothing can be heard the list is read at each opening alone.
  const int fd = choice_.devices != nullptr ? choice_.devices->ChangeDescriptor() : -1;
  // Without a source of devices or without a descriptor no notifier is made, and watch_ stays
  // null.
  if (fd >= 0) {
    watch_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(watch_, &QSocketNotifier::activated, this, [this] {
      // A read notifier fires again as long as its descriptor has data waiting, so the changes are
      // taken at each activation, before the list is read.
      choice_.devices->TakeChanges();
      Refresh();
    });
  }
  watchLbl->setText(ToQ(fd >= 0 ? msg::ChooserWatching : msg::ChooserNotWatching));

  // Preselect chooses among the lines Refresh has made, so it comes after it. The handlers must be
  // connected by then too, since they copy the chosen line's path into pathEdit.
  ShowNow();
  Refresh();
  Preselect();
  ShowInfo();
}

// Works on the list as Refresh left it. A console is recognised by the device number of the
// resolved path, so it is found under whatever name the port's link uses.
void TAnschlussDlg::Preselect() {
  const PortDevice now = FindPortDevice(choice_.programDir, choice_.port);
  struct stat st {};
  const bool console = !now.resolved.empty() && ::stat(now.resolved.c_str(), &st) == 0 &&
                       S_ISCHR(st.st_mode) && IsSystemConsole(st.st_rdev, choice_.consolesFile);
  QTreeWidgetItem* current = nullptr;
  QTreeWidgetItem* firstUsb = nullptr;
  // The Selectable flag leaves out the headings and the "none found" lines, so each item seen here
  // is a device.
  for (QTreeWidgetItemIterator it(deviceList, QTreeWidgetItemIterator::Selectable); *it; ++it) {
    // Top-level item 0 is the USB group because Refresh creates it first; swapping the two groups
    // there would make this pick a built-in port.
    if (firstUsb == nullptr && (*it)->parent() == deviceList->topLevelItem(0)) firstUsb = *it;
    // Compared is the real path of the node, not the path to bind: a port linked to a by-id name
    // and one linked straight to /dev/ttyUSB0 both find the same line.
    if (current == nullptr && !console && !now.resolved.empty() &&
        (*it)->data(kName, Qt::UserRole).toString() == PathQ(now.resolved))
      current = *it;
  }
  if (current != nullptr) {
    deviceList->setCurrentItem(current);
  } else if (!console && now.ownEntry && !now.dangling && !now.target.empty()) {
    pathEdit->setText(PathQ(now.target));  // none of those listed: a pseudo-terminal, an address
  } else if (firstUsb != nullptr) {
    deviceList->setCurrentItem(firstUsb);
  }
}

// The reverse of PathQ: the text goes back to UTF-8 bytes. Spaces around it are dropped, so a text
// of spaces alone counts as empty and cannot be taken.
std::string TAnschlussDlg::Path() const {
  const QByteArray bytes = pathEdit->text().trimmed().toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Looks the port up afresh at each call, but judges a missing built-in port by devices_, so its
// wording there is as recent as the last Refresh.
void TAnschlussDlg::ShowNow() {
  const PortDevice now = FindPortDevice(choice_.programDir, choice_.port);
  const std::string n = std::to_string(choice_.port);
  std::string text;
  // Dangling is asked first, since such a link has a target too and would otherwise be told as a
  // working one.
  if (now.ownEntry && now.dangling) {
    text = msg::Format(msg::ChooserLinkDangles, {n, Utf8ToCp1252(now.target)});
  } else if (now.ownEntry && !now.target.empty()) {
    // The target is named alone where nothing more is to be said: a link straight to /dev/ttyUSB0,
    // or an address. A link to a by-id name is told together with the node it reaches.
    text = now.resolved == now.target || now.address
               ? msg::Format(msg::ChooserLinkNow, {n, Utf8ToCp1252(now.target)})
               : msg::Format(msg::ChooserLinkNowReaching,
                             {n, Utf8ToCp1252(now.target), Utf8ToCp1252(now.resolved)});
  } else if (now.ownEntry) {
    struct stat st {};
    // An own entry without a target is no link but something else standing at that path; lstat
    // looks at the entry itself and tells a folder from a file.
    const bool folder = lstat(now.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    text = msg::Format(folder ? msg::ChooserFolderNow : msg::ChooserFileNow,
                       {n, Utf8ToCp1252(now.path)});
  } else {
    const char* form = msg::ChooserBuiltInNow;
    switch (FindDeviceLack(now, devices_)) {
      case DeviceLack::NoBuiltInPort:
        form = msg::ChooserBuiltInMissing;
        break;
      case DeviceLack::NoUart:
        form = msg::ChooserBuiltInNoUart;
        break;
      default:
        break;
    }
    text = msg::Format(form, {n, Utf8ToCp1252(now.path)});
  }
  nowLbl->setText(ToQ(text));
}

void TAnschlussDlg::Refresh() {
  // Both are read before the list is cleared, since the current item is gone afterwards. The path
  // counts as typed when no line is chosen or the chosen line has another path.
  const QString kept = pathEdit->text();
  const bool typed = deviceList->currentItem() == nullptr ||
                     deviceList->currentItem()->data(kDevice, Qt::UserRole).toString() != kept;
  devices_ = choice_.devices != nullptr ? choice_.devices->List() : std::vector<SerialDevice>{};
  // With the list's signals blocked, rebuilding it does not reach pathEdit: the path stays even
  // when its device has been unplugged, and then no line is chosen.
  const QSignalBlocker quiet(deviceList);
  deviceList->clear();
  QTreeWidgetItem* usb = Group(deviceList, msg::ChooserUsbGroup);
  QTreeWidgetItem* builtIn = Group(deviceList, msg::ChooserBuiltInGroup);
  QTreeWidgetItem* current = nullptr;
  for (const SerialDevice& d : devices_) {
    const bool isUsb = d.kind == SerialDevice::Kind::Usb;
    // The space stands only between two parts that are both there. A USB device with neither, like
    // any built-in port, is named by its node: /dev/ttyS0 becomes "ttyS0".
    std::string name = isUsb ? d.vendor + (d.vendor.empty() || d.model.empty() ? "" : " ") + d.model
                             : std::string();
    if (name.empty()) name = BaseName(d.node);
    QString where = PathQ(d.stableName.empty() ? d.node : BaseName(d.stableName));
    // A stable name is followed by the node it stands for at present, as in "usb-x (ttyUSB0)".
    if (!d.stableName.empty()) where += QStringLiteral(" (") + PathQ(BaseName(d.node)) + ')';
    const std::optional<AccessVerdict> access = CheckAccess(d.node, choice_.user);
    // A missing verdict is shown as no access.
    const bool allowed = access && access->remedy == AccessVerdict::Remedy::None;
    auto* item = new QTreeWidgetItem(
        isUsb ? usb : builtIn,
        QStringList{PathQ(name), PathQ(d.serial),
                    ToQ(allowed ? msg::ChooserAccessYes : msg::ChooserAccessNo), where});
    // Each line carries two paths: under kDevice the one to bind, which goes into pathEdit, and
    // under kName the real node, by which Preselect finds the port's present device.
    item->setData(kDevice, Qt::UserRole, PathQ(BindPath(d)));
    item->setData(kName, Qt::UserRole, PathQ(RealPath(d.node)));
    item->setToolTip(kName, PathQ(BindPath(d)));
    // A typed path stays typed, even when it happens to equal the path of a listed device.
    if (!typed && PathQ(BindPath(d)) == kept) current = item;
  }
  for (QTreeWidgetItem* group : {usb, builtIn}) {
    if (group->childCount() == 0) {
      auto* none = new QTreeWidgetItem(group, QStringList{ToQ(msg::ChooserNoneFound)});
      none->setFlags(Qt::ItemIsEnabled);
    }
  }
  // The groups are new and start collapsed, and the user cannot open them, since
  // setItemsExpandable is off.
  deviceList->expandAll();
  if (current != nullptr) deviceList->setCurrentItem(current);
  // Both are called by hand: ShowNow needs the new devices_, and pathEdit has not changed, so no
  // textChanged runs ShowInfo, though access or presence of the device may have changed.
  ShowNow();
  ShowInfo();
}

// The checks run in order and the first that applies writes the text and returns: empty, address,
// a binding that would be refused, console, access. Only an empty path disables OK; the rest is
// told without blocking it.
void TAnschlussDlg::ShowInfo() {
  const std::string path = Path();
  okBtn->setEnabled(!path.empty());
  if (path.empty()) {
    infoLbl->clear();
    return;
  }
  // An address is settled before PlanBinding and CheckAccess, which are asked about device paths.
  if (const auto address = ParsePortAddress(path)) {
    infoLbl->setText(ToQ(msg::Format(msg::ChooserAddress, address->Text())));
    return;
  }
  // What BindPort would refuse of the device, told before OK; what stands at COMn is told
  // by where the port points now. The link is made despite missing access.
  PortBinding plan = PlanBinding(choice_.programDir, choice_.port, path, choice_.byIdDir);
  if (plan.status != BindStatus::Ready && plan.status != BindStatus::InTheWay) {
    plan.device = path;  // named as it is typed
    infoLbl->setText(ToQ(BindingText(plan)));
    return;
  }
  if (IsSystemConsole(plan.number, choice_.consolesFile)) {
    infoLbl->setText(ToQ(msg::Format(msg::ChooserConsole, Utf8ToCp1252(path))));
    return;
  }
  const std::optional<AccessVerdict> access = CheckAccess(path, choice_.user);
  const std::string text = access ? AccessText(path, *access, choice_.user) : std::string();
  infoLbl->setText(ToQ(text.empty() ? std::string(msg::ChooserAccessAllowed) : text));
}

void TAnschlussDlg::Take() {
  const std::string path = Path();
  if (path.empty()) return;
  const PortBinding b = BindPort(choice_.programDir, choice_.port, path, choice_.byIdDir);
  // Any other status leaves the dialog open with the path untouched, so it can be corrected;
  // nowLbl is read again to show what stands at the port after the attempt.
  if (b.status != BindStatus::Written) {
    Box(this, QMessageBox::Warning, BindingText(b));
    ShowNow();
    return;
  }
  // The notice comes before accept, while this dialog is still open to be the parent of its box.
  binding_ = b;
  TellModemManager(b.reached);
  accept();
}

// Looks among devices_ for the one the new binding reached, comparing real paths because a device
// may go by several names. The flag is set only when the notice is really shown, so a binding made
// while ModemManager is not running leaves the notice for a later one.
void TAnschlussDlg::TellModemManager(const std::string& reached) {
  if (choice_.modemManagerTold != nullptr && *choice_.modemManagerTold) return;
  for (const SerialDevice& d : devices_) {
    if (RealPath(d.node) != reached || !ModemManagerMayProbe(d)) continue;
    if (!ModemManagerRunning(choice_.procDir)) return;
    if (choice_.modemManagerTold != nullptr) *choice_.modemManagerTold = true;
    Box(this, QMessageBox::Information, ModemManagerText(d));
    return;
  }
}

std::optional<PortBinding> ChoosePortDevice(const PortChoice& choice, QWidget* parent) {
  TAnschlussDlg dlg(choice, parent != nullptr ? parent : DialogOwner());
  // The result of exec is not needed: Binding is empty unless Take succeeded, and it is copied out
  // before dlg is destroyed.
  dlg.exec();
  return dlg.Binding();
}

}  // namespace zv
