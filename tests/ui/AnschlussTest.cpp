// The device chooser on the offscreen platform, over a given list of devices: real
// pseudo-terminals behind by-id-like links in a test folder, never real USB.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "GivenDevices.h"
#include "LinkedPty.h"
#include "comm/PosixCommDriver.h"
#include "desktop/QtText.h"
#include "profile/AtomicFile.h"
#include "support/FakeCommDriver.h"
#include "support/TempDir.h"
#include "support/WindowStart.h"
#include "text/Cp1252.h"
#include "text/Messages.h"
#include "ui/Anschluss.h"
#include "ui/BindingLabel.h"
#include "ui/JournalToggle.h"
#include "ui/ListBox.h"
#include "ui/Mainf.h"
#include "ui/StatusLine.h"

namespace zv {
namespace {

std::string LinkTarget(const std::string& path) {
  std::error_code error;
  const auto target = std::filesystem::read_symlink(path, error);
  return error ? std::string() : target.string();
}

std::string Text(const QLabel* label) {
  return FromQ(label->text());
}

// The lines under each group: the group's caption, then each line's columns joined by "|".
std::vector<std::string> Lines(const QTreeWidget* list) {
  std::vector<std::string> lines;
  for (int g = 0; g < list->topLevelItemCount(); ++g) {
    const QTreeWidgetItem* group = list->topLevelItem(g);
    lines.push_back(FromQ(group->text(0)));
    for (int i = 0; i < group->childCount(); ++i) {
      std::string line;
      for (int c = 0; c < list->columnCount(); ++c)
        line += (c == 0 ? "  " : "|") + FromQ(group->child(i)->text(c));
      lines.push_back(line);
    }
  }
  return lines;
}

// Accepts every message box that opens while body runs, and keeps their texts.
std::vector<std::string> AnsweringBoxes(const std::function<void()>& body) {
  std::vector<std::string> texts;
  QTimer timer;
  timer.setInterval(5);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      texts.push_back(FromQ(box->text()));
      box->accept();
    }
  });
  timer.start();
  body();
  return texts;
}

class AnschlussTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folders);
    ASSERT_TRUE(modem.Ready()) << modem.Error();
    ASSERT_TRUE(uart.Ready()) << uart.Error();
    ASSERT_TRUE(typed.Ready()) << typed.Error();
    SerialDevice usb;
    usb.kind = SerialDevice::Kind::Usb;
    usb.node = modem.SlaveName();
    usb.stableName = ById();
    usb.vendor = "Acme";
    usb.model = "Modem 56k";
    usb.serial = "0815";
    SerialDevice builtIn;
    builtIn.node = uart.SlaveName();
    devices.devices = {builtIn, usb};
  }
  std::string ById() const { return dir.Path("by-id/usb-Acme_Modem_56k_0815-if00"); }
  std::string Link(int n = 1) const { return dir.Path("prog/COM" + std::to_string(n)); }
  PortChoice Choice(int port = 1) {
    PortChoice c;
    c.programDir = dir.Path("prog");
    c.port = port;
    c.devices = &devices;
    c.user = UserFacts{0, "root", {0}, {0}};
    c.byIdDir = dir.Path("by-id");
    c.procDir = dir.Path("proc");
    c.consolesFile = dir.Path("consoles");
    c.modemManagerTold = &told;
    return c;
  }
  // Runs the chooser modally, as the status line does, and acts on it once it shows.
  std::optional<PortBinding> Choose(const PortChoice& choice,
                                    const std::function<void(TAnschlussDlg&)>& act) {
    bool acted = false;
    QTimer::singleShot(0, qApp, [&] {
      auto* dlg = qobject_cast<TAnschlussDlg*>(QApplication::activeModalWidget());
      if (dlg == nullptr) {
        ADD_FAILURE() << "no chooser open";
        return;
      }
      // Input goes to the window the platform has activated.
      EXPECT_TRUE(QTest::qWaitForWindowActive(dlg));
      act(*dlg);
      acted = true;
      if (dlg->isVisible()) dlg->reject();
    });
    const std::optional<PortBinding> b = ChoosePortDevice(choice);
    EXPECT_TRUE(acted);
    return b;
  }

  // The folders come before the terminals linked into them.
  static bool MakeFolders(const test::TempDir& d) {
    bool made = chmod(d.Dir().c_str(), 0755) == 0;
    for (const char* folder : {"prog", "by-id", "proc", "dev"})
      made = made && mkdir(d.Path(folder).c_str(), 0755) == 0;
    return made;
  }

  test::TempDir dir;
  bool folders = MakeFolders(dir);
  LinkedPty modem{ById()};
  LinkedPty uart{dir.Path("uart")};
  LinkedPty typed{dir.Path("typed")};
  test::GivenDevices devices;
  bool told = false;
};

TEST_F(AnschlussTest, ListsUsbAndBuiltInPortsApartAsAPersonKnowsThem) {
  TAnschlussDlg dlg(Choice());
  const std::string modemName = modem.SlaveName().substr(modem.SlaveName().rfind('/') + 1);
  EXPECT_EQ(Lines(dlg.deviceList),
            (std::vector<std::string>{
                "USB-Ger\xE4te",
                "  Acme Modem 56k|0815|ja|usb-Acme_Modem_56k_0815-if00 (" + modemName + ")",
                "Eingebaute Schnittstellen",
                "  " + uart.SlaveName().substr(uart.SlaveName().rfind('/') + 1) + "||ja|" +
                    uart.SlaveName()}));
  // Without a COM1 the first device is offered, by its stable name.
  EXPECT_EQ(FromQ(dlg.pathEdit->text()), ById());
  EXPECT_EQ(Text(dlg.infoLbl), "Lesen und Schreiben erlaubt");
  EXPECT_EQ(Text(dlg.watchLbl), msg::ChooserWatching);
  EXPECT_EQ(FromQ(dlg.windowTitle()), "Anschluss f\xFCr COM1");
  devices.devices.clear();
  devices.watched = false;
  TAnschlussDlg empty(Choice());
  EXPECT_EQ(Lines(empty.deviceList),
            (std::vector<std::string>{"USB-Ger\xE4te", "  (keine gefunden)|||",
                                      "Eingebaute Schnittstellen", "  (keine gefunden)|||"}));
  EXPECT_FALSE(empty.okBtn->isEnabled());
  EXPECT_EQ(Text(empty.watchLbl), msg::ChooserNotWatching);
}

// What COM1 is now, for each way it can be: the built-in port's text depends on whether
// this machine has /dev/ttyS<n-1>.
TEST_F(AnschlussTest, ShowsWhereThePortPointsNow) {
  ASSERT_EQ(symlink(ById().c_str(), Link(1).c_str()), 0);
  ASSERT_EQ(symlink(dir.Path("gone").c_str(), Link(2).c_str()), 0);
  dir.Write("prog/COM3", "");
  ASSERT_EQ(mkdir(Link(4).c_str(), 0755), 0);
  struct stat st {};
  const bool ttyS9 = stat("/dev/ttyS9", &st) == 0;
  struct Case {
    int port;
    std::string now;
  };
  const Case cases[] = {
      {1, "COM1 zeigt jetzt auf " + ById() + " (" + modem.SlaveName() + ")"},
      {2, "COM2 zeigt ins Leere: " + dir.Path("gone") + " ist nicht da (nicht angesteckt?)"},
      {3, "COM3 ist eine Datei im Programmordner (" + Link(3) + "); sie wird nicht ersetzt"},
      {4, "COM4 ist ein Ordner im Programmordner (" + Link(4) + "); er wird nicht ersetzt"},
      {10, ttyS9 ? "COM10 hat keinen Verweis und w\xE4re /dev/ttyS9, hinter dem keine "
                   "Schnittstelle steckt"
                 : "COM10 hat keinen Verweis und w\xE4re /dev/ttyS9, das es nicht gibt"},
  };
  for (const Case& c : cases) {
    TAnschlussDlg dlg(Choice(c.port));
    EXPECT_EQ(Text(dlg.nowLbl), c.now);
  }
  // The device COM1 leads to is the one offered.
  ASSERT_EQ(unlink(Link(1).c_str()), 0);
  ASSERT_EQ(symlink(uart.SlaveName().c_str(), Link(1).c_str()), 0);
  TAnschlussDlg atUart(Choice(1));
  EXPECT_EQ(FromQ(atUart.pathEdit->text()), uart.SlaveName());
  ASSERT_NE(atUart.deviceList->currentItem(), nullptr);
  // A device that is none of those listed stays as the typed path.
  ASSERT_EQ(unlink(Link(1).c_str()), 0);
  ASSERT_EQ(symlink(typed.SlaveName().c_str(), Link(1).c_str()), 0);
  TAnschlussDlg atTyped(Choice(1));
  EXPECT_EQ(FromQ(atTyped.pathEdit->text()), typed.SlaveName());
  EXPECT_EQ(atTyped.deviceList->currentItem(), nullptr);
}

// OK writes COM1 over an old link and over a dangling one, to the stable name.
TEST_F(AnschlussTest, OkLinksThePortToTheChosenDevice) {
  for (const std::string& old : {uart.SlaveName(), dir.Path("gone")}) {
    SCOPED_TRACE(old);
    unlink(Link().c_str());
    ASSERT_EQ(symlink(old.c_str(), Link().c_str()), 0);
    const auto b = Choose(Choice(), [&](TAnschlussDlg& dlg) {
      QTreeWidgetItem* usb = dlg.deviceList->topLevelItem(0)->child(0);
      dlg.deviceList->setCurrentItem(usb);
      EXPECT_EQ(FromQ(dlg.pathEdit->text()), ById());
      QTest::mouseClick(dlg.okBtn, Qt::LeftButton);
    });
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->status, BindStatus::Written);
    EXPECT_EQ(LinkTarget(Link()), ById());
    EXPECT_EQ(test::TempDir::NamesIn(dir.Path("prog")), std::vector<std::string>{"COM1"});
  }
  // A double click takes a device too.
  const auto b = Choose(Choice(), [](TAnschlussDlg& dlg) {
    QTreeWidgetItem* builtIn = dlg.deviceList->topLevelItem(1)->child(0);
    const QRect row = dlg.deviceList->visualItemRect(builtIn);
    // A double click's first press and release come as a click of their own.
    QTest::mouseClick(dlg.deviceList->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(dlg.deviceList->viewport(), Qt::LeftButton, {}, row.center());
  });
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(LinkTarget(Link()), uart.SlaveName());
}

TEST_F(AnschlussTest, CancelChangesNothing) {
  ASSERT_EQ(symlink(dir.Path("gone").c_str(), Link().c_str()), 0);
  for (const bool byEscape : {false, true}) {
    const auto b = Choose(Choice(), [&](TAnschlussDlg& dlg) {
      dlg.deviceList->setCurrentItem(dlg.deviceList->topLevelItem(0)->child(0));
      if (byEscape) {
        QTest::keyClick(&dlg, Qt::Key_Escape);
      } else {
        QTest::mouseClick(dlg.cancelBtn, Qt::LeftButton);
      }
    });
    EXPECT_FALSE(b.has_value());
    EXPECT_EQ(LinkTarget(Link()), dir.Path("gone"));
  }
}

// A typed pseudo-terminal is bound as it is; a typed path that leads nowhere is said before
// OK and refused at OK, and the chooser stays open.
TEST_F(AnschlussTest, TakesATypedPathAndRefusesOneThatIsNoDevice) {
  std::vector<std::string> boxes;
  const auto refused = Choose(Choice(), [&](TAnschlussDlg& dlg) {
    dlg.pathEdit->setText(ToQ(dir.Path("gone")));
    EXPECT_EQ(Text(dlg.infoLbl),
              "Ger\xE4t " + dir.Path("gone") + " nicht gefunden (" + SystemErrorText(ENOENT) + ")");
    boxes = AnsweringBoxes([&] { QTest::mouseClick(dlg.okBtn, Qt::LeftButton); });
    EXPECT_TRUE(dlg.isVisible());
    dlg.pathEdit->setText(ToQ(dir.Path("prog")));
    EXPECT_EQ(Text(dlg.infoLbl), dir.Path("prog") +
                                     " ist keine Ger\xE4tedatei und kann keine serielle "
                                     "Schnittstelle sein");
  });
  EXPECT_FALSE(refused.has_value());
  EXPECT_EQ(boxes, std::vector<std::string>{"Ger\xE4t " + dir.Path("gone") + " nicht gefunden (" +
                                            SystemErrorText(ENOENT) + ")"});
  EXPECT_TRUE(test::TempDir::NamesIn(dir.Path("prog")).empty());

  const auto b = Choose(Choice(), [&](TAnschlussDlg& dlg) {
    dlg.pathEdit->setText(ToQ(dir.Path("typed")));
    QTest::mouseClick(dlg.okBtn, Qt::LeftButton);
  });
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(LinkTarget(Link()), typed.SlaveName());
}

// A typed network address is said for what it is and bound as it is written; the chooser
// then shows the binding as where the port points.
TEST_F(AnschlussTest, TakesATypedNetworkAddress) {
  const std::string address = "rfc2217://[2001:db8::20]:7012";
  const auto b = Choose(Choice(), [&](TAnschlussDlg& dlg) {
    dlg.pathEdit->setText(ToQ(address));
    EXPECT_EQ(Text(dlg.infoLbl), address +
                                     " ist eine Netzwerkadresse: Das Modem dahinter (ser2net) "
                                     "wird bei jedem Senden verbunden");
    QTest::mouseClick(dlg.okBtn, Qt::LeftButton);
  });
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(LinkTarget(Link()), address);
  TAnschlussDlg again(Choice());
  EXPECT_EQ(Text(again.nowLbl), "COM1 zeigt jetzt auf " + address);
}

// The system console is said for what it is: the modem line never opens it.
TEST_F(AnschlussTest, SaysThatTheSystemConsoleIsNoModemLine) {
  const std::string ptyName = uart.SlaveName().substr(5);  // "pts/N", as the kernel lists it
  struct stat st {};
  ASSERT_EQ(stat(uart.SlaveName().c_str(), &st), 0);
  dir.Write("consoles", "tty0 -WU (EC p ) 4:1\n" + ptyName + " -W- (E p a) " +
                            std::to_string(major(st.st_rdev)) + ":" +
                            std::to_string(minor(st.st_rdev)) + "\n");
  TAnschlussDlg dlg(Choice());
  dlg.pathEdit->setText(ToQ(uart.SlaveName()));
  EXPECT_EQ(Text(dlg.infoLbl), uart.SlaveName() +
                                   " ist die Systemkonsole: Das Programm \xF6"
                                   "ffnet sie nie f\xFCr das Modem");
  dlg.pathEdit->setText(ToQ(dir.Path("typed")));
  EXPECT_EQ(Text(dlg.infoLbl), "Lesen und Schreiben erlaubt");
}

// A file or a folder named COM1 is said and kept.
TEST_F(AnschlussTest, KeepsAFileOrFolderInTheWay) {
  dir.Write("prog/COM1", "mine");
  ASSERT_EQ(mkdir(Link(2).c_str(), 0755), 0);
  for (const int n : {1, 2}) {
    std::vector<std::string> boxes;
    const auto b = Choose(Choice(n), [&](TAnschlussDlg& dlg) {
      boxes = AnsweringBoxes([&] { QTest::mouseClick(dlg.okBtn, Qt::LeftButton); });
    });
    EXPECT_FALSE(b.has_value());
    const std::string kind = n == 1 ? "ist eine Datei" : "ist ein Ordner";
    EXPECT_EQ(boxes, std::vector<std::string>{"COM" + std::to_string(n) + " bleibt, wie es ist: " +
                                              Link(n) + " " + kind + " und wird nicht ersetzt"});
  }
  EXPECT_EQ(dir.Read("prog/COM1"), "mine");
  EXPECT_TRUE(std::filesystem::is_directory(Link(2)));
}

// A device plugged in or out while the chooser is open shows in its list at once; what
// was chosen stays chosen.
TEST_F(AnschlussTest, FollowsPluggingInAndOut) {
  TAnschlussDlg dlg(Choice());
  dlg.show();
  dlg.deviceList->setCurrentItem(dlg.deviceList->topLevelItem(1)->child(0));
  SerialDevice second = devices.devices[1];
  second.node = typed.SlaveName();
  second.stableName = dir.Path("by-id/usb-Zweit-if00");
  second.vendor = "Zweit";
  second.model = "";
  second.serial = "";
  std::vector<SerialDevice> plugged = devices.devices;
  plugged.push_back(second);
  const auto usbLines = [&] { return dlg.deviceList->topLevelItem(0)->childCount(); };
  devices.Announce(plugged);
  for (int i = 0; i < 200 && usbLines() != 2; ++i) QTest::qWait(5);
  ASSERT_EQ(usbLines(), 2);
  // The rows go by device node, and the test's two terminals take whatever numbers are free.
  const QTreeWidgetItem* usb = dlg.deviceList->topLevelItem(0);
  EXPECT_THAT(
      (std::vector<std::string>{FromQ(usb->child(0)->text(0)), FromQ(usb->child(1)->text(0))}),
      ::testing::UnorderedElementsAre("Acme Modem 56k", "Zweit"));
  EXPECT_EQ(FromQ(dlg.pathEdit->text()), uart.SlaveName());
  ASSERT_NE(dlg.deviceList->currentItem(), nullptr);
  EXPECT_EQ(dlg.deviceList->currentItem()->parent(), dlg.deviceList->topLevelItem(1));

  devices.Announce({second});
  for (int i = 0;
       i < 200 && dlg.deviceList->topLevelItem(1)->child(0)->text(0) != ToQ(msg::ChooserNoneFound);
       ++i)
    QTest::qWait(5);
  EXPECT_EQ(Lines(dlg.deviceList)[3], "  (keine gefunden)|||");
  // The device gone, its path stays typed; it is still there as a file, so OK may take it.
  EXPECT_EQ(FromQ(dlg.pathEdit->text()), uart.SlaveName());
  EXPECT_EQ(dlg.deviceList->currentItem(), nullptr);
}

// What the chooser has chosen when it opens: the device the port leads to now, else the
// first USB device, else nothing; never the system console.
TEST_F(AnschlussTest, PreselectsTheBindingElseTheFirstUsbDeviceNeverTheConsole) {
  const SerialDevice builtIn = devices.devices[0];
  const SerialDevice usb = devices.devices[1];
  const std::string uartRow = uart.SlaveName().substr(uart.SlaveName().rfind('/') + 1);
  struct Case {
    const char* name;
    std::string com1;  // where COM1 leads; empty: no COM1
    bool uartIsConsole;
    bool usbListed;
    std::string row;   // the line chosen; empty: none
    std::string path;  // what the path shows
  };
  const Case cases[] = {
      {"bound to the USB device", ById(), false, true, "Acme Modem 56k", ById()},
      {"bound to the built-in port", uart.SlaveName(), false, true, uartRow, uart.SlaveName()},
      {"bound to a device not listed", typed.SlaveName(), false, true, "", typed.SlaveName()},
      {"no COM1", "", false, true, "Acme Modem 56k", ById()},
      {"a link that leads nowhere", dir.Path("gone"), false, true, "Acme Modem 56k", ById()},
      {"bound to the console", uart.SlaveName(), true, true, "Acme Modem 56k", ById()},
      {"bound to the console, no USB", uart.SlaveName(), true, false, "", ""},
      {"no COM1, no USB", "", false, false, "", ""},
      {"the built-in port bound, no USB", uart.SlaveName(), false, false, uartRow,
       uart.SlaveName()},
  };
  struct stat st {};
  ASSERT_EQ(stat(uart.SlaveName().c_str(), &st), 0);
  const std::string uartConsole = uart.SlaveName().substr(5) + " -W- (E p a) " +
                                  std::to_string(major(st.st_rdev)) + ":" +
                                  std::to_string(minor(st.st_rdev)) + "\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unlink(Link().c_str());
    if (!c.com1.empty()) {
      ASSERT_EQ(symlink(c.com1.c_str(), Link().c_str()), 0);
    }
    dir.Write("consoles", c.uartIsConsole ? uartConsole : "");
    devices.devices =
        c.usbListed ? std::vector<SerialDevice>{builtIn, usb} : std::vector<SerialDevice>{builtIn};
    TAnschlussDlg dlg(Choice());
    const QTreeWidgetItem* chosen = dlg.deviceList->currentItem();
    EXPECT_EQ(chosen == nullptr ? std::string() : FromQ(chosen->text(0)), c.row);
    EXPECT_EQ(dlg.deviceList->selectedItems().size(), c.row.empty() ? 0 : 1);
    EXPECT_EQ(FromQ(dlg.pathEdit->text()), c.path);
    EXPECT_EQ(dlg.okBtn->isEnabled(), !c.path.empty());
  }
}

// A path typed over the one a line of the list filled in leaves no line chosen; choosing a
// line again fills in its path.
TEST_F(AnschlussTest, ATypedPathClearsTheListsChoice) {
  TAnschlussDlg dlg(Choice());
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  ASSERT_NE(dlg.deviceList->currentItem(), nullptr);
  dlg.pathEdit->setFocus();
  dlg.pathEdit->selectAll();
  QTest::keyClicks(dlg.pathEdit, QString::fromStdString(typed.SlaveName()));
  EXPECT_EQ(FromQ(dlg.pathEdit->text()), typed.SlaveName());
  EXPECT_EQ(dlg.deviceList->currentItem(), nullptr);
  EXPECT_TRUE(dlg.deviceList->selectedItems().isEmpty());
  EXPECT_EQ(Text(dlg.infoLbl), "Lesen und Schreiben erlaubt");
  // A device plugged in meanwhile keeps the typed path and chooses nothing.
  devices.Announce(devices.devices);
  for (int i = 0; i < 50; ++i) QTest::qWait(5);
  EXPECT_EQ(FromQ(dlg.pathEdit->text()), typed.SlaveName());
  EXPECT_TRUE(dlg.deviceList->selectedItems().isEmpty());
  dlg.deviceList->setCurrentItem(dlg.deviceList->topLevelItem(1)->child(0));
  EXPECT_EQ(FromQ(dlg.pathEdit->text()), uart.SlaveName());
  EXPECT_EQ(dlg.deviceList->selectedItems().size(), 1);
}

// A device the user may not open is said, with its group and the remedy, and OK still
// makes the link.
TEST_F(AnschlussTest, TellsTheGroupOfADeviceTheUserMayNotOpen) {
  const passwd* nobody = getpwnam("nobody");
  const group* dialout = getgrnam("dialout");
  if (geteuid() != 0 || nobody == nullptr || dialout == nullptr)
    GTEST_SKIP() << "needs root, the user nobody and the group dialout";
  ASSERT_EQ(chown(modem.SlaveName().c_str(), 0, dialout->gr_gid), 0);
  ASSERT_EQ(chmod(modem.SlaveName().c_str(), 0660), 0);
  PortChoice choice = Choice();
  choice.user = UserFacts{nobody->pw_uid, "nobody", {nobody->pw_gid}, {nobody->pw_gid}};
  const auto b = Choose(choice, [&](TAnschlussDlg& dlg) {
    EXPECT_EQ(FromQ(dlg.deviceList->topLevelItem(0)->child(0)->text(2)), "nein");
    EXPECT_EQ(Text(dlg.infoLbl), "Kein Zugriff auf " + ById() +
                                     ": lesen und schreiben darf die Gruppe dialout. Abhilfe: "
                                     "sudo usermod -aG dialout nobody, danach neu anmelden");
    QTest::mouseClick(dlg.okBtn, Qt::LeftButton);
  });
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(LinkTarget(Link()), ById());
}

// With ModemManager running, binding a USB modem it would probe says so once, with the rule.
TEST_F(AnschlussTest, SaysOnceThatModemManagerProbesTheModem) {
  const std::string acm = dir.Path("dev/ttyACM0");
  ASSERT_EQ(symlink(modem.SlaveName().c_str(), acm.c_str()), 0);
  devices.devices[1].node = acm;
  devices.devices[1].vendorId = "0572";
  devices.devices[1].productId = "1340";
  const auto bindUsb = [&] {
    std::vector<std::string> boxes;
    Choose(Choice(), [&](TAnschlussDlg& dlg) {
      dlg.deviceList->setCurrentItem(dlg.deviceList->topLevelItem(0)->child(0));
      boxes = AnsweringBoxes([&] { QTest::mouseClick(dlg.okBtn, Qt::LeftButton); });
    });
    return boxes;
  };
  EXPECT_TRUE(bindUsb().empty());  // not running
  ASSERT_EQ(mkdir(dir.Path("proc/321").c_str(), 0755), 0);
  dir.Write("proc/321/comm", "ModemManager\n");
  const std::vector<std::string> first = bindUsb();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_NE(first[0].find("ATTRS{idVendor}==\"0572\", ATTRS{idProduct}==\"1340\", "
                          "ENV{ID_MM_DEVICE_IGNORE}=\"1\""),
            std::string::npos)
      << first[0];
  EXPECT_TRUE(told);
  EXPECT_TRUE(bindUsb().empty());
  EXPECT_EQ(LinkTarget(Link()), ById());
}

// The window offers the chooser whatever state the port is in: without a device, with a
// modem that does not answer, with an open refused or held, and with a modem that answers.
class ChooserOfferTest : public test::WindowTest {
 protected:
  void Start(std::unique_ptr<CommDriver> commDriver, int com) {
    UseDriver(std::move(commDriver));
    dir.Write("Dralvent.INI", "[Allgemein]\r\nCom=" + std::to_string(com) +
                                  "\r\nModemInit=AT\r\nWaitModemInit=50\r\nWaitStart=0\r\n"
                                  "WaitNumber=10\r\n[Funktionen]\r\nRuf=1\r\n");
    MakeWindow(dir.Dir()).Devices = &devices;
    form->FormCreate();
  }
  // The window's buttons "Anschluss …" that can be pressed now, wherever they stand.
  std::vector<QPushButton*> Offers() const {
    std::vector<QPushButton*> offers;
    for (QPushButton* b : form->findChildren<QPushButton*>()) {
      if (b->text().remove(u'&') == ToQ(msg::ChooserButton).remove(u'&') &&
          b->isVisibleTo(form.get()) && b->isEnabled())
        offers.push_back(b);
    }
    return offers;
  }

  test::TempDir dir;
  test::GivenDevices devices;
};

TEST_F(ChooserOfferTest, InEveryStateOfThePort) {
  struct Case {
    const char* name;
    std::int16_t openResult;
    int error;
    const char* answer;
  };
  const Case cases[] = {
      {"no UART behind the built-in port", -1, EIO, nullptr},
      {"a device gone", -1, ENODEV, nullptr},
      {"nothing at the major number", -1, ENXIO, nullptr},
      {"no permission", -1, EACCES, nullptr},
      {"held by another program", -2, EBUSY, nullptr},
      {"a modem that does not answer", 0, 0, nullptr},
      {"a modem that answers", 0, 0, "\r\nOK\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto fake = std::make_unique<FakeCommDriver>();
    fake->openResult = c.openResult;
    if (c.openResult < 0) fake->lastOpen = {"/dev/ttyS3", c.error, false};
    if (c.answer != nullptr) fake->answer = [&c](std::string_view) { return c.answer; };
    Start(std::move(fake), 4);
    EXPECT_EQ(Offers().size(), 1u) << FromQ(form->statusBar->currentMessage());
  }
  struct stat st {};
  if (stat("/dev/ttyS98", &st) != 0) {
    SCOPED_TRACE("no link and no /dev/ttyS98");
    Start(std::make_unique<PosixCommDriver>(dir.Dir()), 99);
    EXPECT_EQ(Offers().size(), 1u) << FromQ(form->statusBar->currentMessage());
  }
  LinkedPty modem(dir.Path("COM1"));
  ASSERT_TRUE(modem.Ready()) << modem.Error();
  Start(std::make_unique<PosixCommDriver>(dir.Dir()), 1);
  EXPECT_EQ(Offers().size(), 1u) << FromQ(form->statusBar->currentMessage());
}

// Pressed, the chooser binds the port; the status line says so, and the binding at rest
// shows the device; a link written by hand shows there too.
TEST_F(ChooserOfferTest, TheOfferedChooserBindsThePort) {
  LinkedPty modem(dir.Path("modem"));
  ASSERT_TRUE(modem.Ready()) << modem.Error();
  SerialDevice d;
  d.node = modem.SlaveName();
  devices.devices = {d};
  ASSERT_EQ(symlink(dir.Path("gone").c_str(), dir.Path("COM2").c_str()), 0);
  Start(std::make_unique<PosixCommDriver>(dir.Dir()), 2);
  ASSERT_TRUE(ShowWindow());
  EXPECT_EQ(form->bindingLbl->Whole(), "COM2 → " + dir.Path("gone") + " (fehlt)");
  ASSERT_EQ(Offers().size(), 1u);
  EXPECT_EQ(Offers()[0], form->ChooseBtn);
  EXPECT_EQ(FromQ(form->ChooseBtn->text()), "&Anschluss \x85");
  QTimer::singleShot(0, qApp, [] {
    auto* dlg = qobject_cast<TAnschlussDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(FromQ(dlg->windowTitle()), "Anschluss f\xFCr COM2");
    dlg->deviceList->setCurrentItem(dlg->deviceList->topLevelItem(1)->child(0));
    QTest::mouseClick(dlg->okBtn, Qt::LeftButton);
  });
  QTest::mouseClick(form->ChooseBtn, Qt::LeftButton);
  EXPECT_EQ(std::filesystem::read_symlink(dir.Path("COM2")).string(), modem.SlaveName());
  EXPECT_EQ(FromQ(form->statusBar->currentMessage()), "COM2 zeigt jetzt auf " + modem.SlaveName());
  EXPECT_EQ(form->bindingLbl->Whole(), "COM2 → " + modem.SlaveName() + " · 9600 8N1");
  EXPECT_EQ(Offers().size(), 1u);

  LinkedPty other(dir.Path("other"));
  ASSERT_TRUE(other.Ready()) << other.Error();
  ASSERT_EQ(unlink(dir.Path("COM2").c_str()), 0);
  ASSERT_EQ(symlink(other.SlaveName().c_str(), dir.Path("COM2").c_str()), 0);
  const std::string expected = "COM2 → " + other.SlaveName() + " · 9600 8N1";
  for (int i = 0; i < 400 && form->bindingLbl->Whole() != expected; ++i) QTest::qWait(5);
  EXPECT_EQ(form->bindingLbl->Whole(), expected);
}

// The binding stands in free room of the window: it covers no designed control, nor does
// the chooser's button, and a binding too long for its room is cut in its middle, whole in
// its tooltip and its accessible name.
TEST_F(ChooserOfferTest, TheBindingAndTheButtonStandInFreeRoom) {
  const std::string longName = "COM3-" + std::string(200, 'x');
  ASSERT_EQ(symlink(dir.Path(longName).c_str(), dir.Path("COM3").c_str()), 0);
  Start(std::make_unique<PosixCommDriver>(dir.Dir()), 3);
  ASSERT_TRUE(ShowWindow());
  const QWidget* designed[] = {form->ListBox1,    form->SetBtn,       form->CloseBtn, form->sendLbl,
                               form->responseLbl, form->Label4,       form->Label5,   form->Label1,
                               form->sortCB,      form->displayOnlyCb};
  for (const QWidget* added :
       {static_cast<QWidget*>(form->bindingLbl), static_cast<QWidget*>(form->ChooseBtn),
        static_cast<QWidget*>(form->TerminalBtn)}) {
    EXPECT_TRUE(form->rect().contains(added->geometry()));
    for (const QWidget* w : designed)
      EXPECT_FALSE(added->geometry().intersects(w->geometry())) << w->objectName().toStdString();
  }
  // Reached by Tab after the designed controls and the status line's, and by Alt+A.
  // What Tab reaches next: the chain also holds widgets that take no focus.
  const auto nextByTab = [](QWidget* w) {
    do w = w->nextInFocusChain();
    while ((w->focusPolicy() & Qt::TabFocus) == 0 || !w->isVisible());
    return w;
  };
  EXPECT_EQ(nextByTab(form->journalToggle->open), form->ChooseBtn);
  EXPECT_EQ(nextByTab(form->ChooseBtn), form->TerminalBtn);
  EXPECT_EQ(form->ChooseBtn->shortcut(), QKeySequence(Qt::ALT | Qt::Key_A));
  const QString whole = QString::fromStdString(form->bindingLbl->Whole());
  EXPECT_NE(whole.indexOf(QString::fromStdString(longName)), -1);
  EXPECT_EQ(form->bindingLbl->toolTip(), whole);
  EXPECT_EQ(form->bindingLbl->accessibleName(), whole);
  EXPECT_NE(form->bindingLbl->text(), whole);
  EXPECT_TRUE(form->bindingLbl->text().contains(QChar(0x2026)));
  EXPECT_LE(form->bindingLbl->fontMetrics().horizontalAdvance(form->bindingLbl->text()),
            form->bindingLbl->width());
}

}  // namespace
}  // namespace zv
