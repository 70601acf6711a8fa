// The serial devices as the chooser lists them: from udev's records, in their order, and
// whether a port has a device at all; ModemManager's part in it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ports/ModemManager.h"
#include "ports/SerialDevices.h"
#include "support/TempDir.h"

namespace zv {
namespace {

using Kind = SerialDevice::Kind;

// A udev record of a USB serial adapter, complete enough to be listed; a test passes just the
// properties in which its device differs.
TtyRecord Usb(std::map<std::string, std::string> more = {}) {
  TtyRecord r;
  r.node = "/dev/ttyUSB0";
  // DEVLINKS has the by-path link first, so taking the first word would give the wrong stable
  // name. The doubled backslashes put a literal \x20 into the string, which is how udev encodes a
  // space.
  r.properties = {{"ID_BUS", "usb"},
                  {"ID_VENDOR", "FTDI"},
                  {"ID_VENDOR_ENC", "FTDI"},
                  {"ID_MODEL", "FT232R_USB_UART"},
                  {"ID_MODEL_ENC", "FT232R\\x20USB\\x20UART\\x20\\x20"},
                  {"ID_SERIAL_SHORT", "A1B2C3"},
                  {"ID_VENDOR_ID", "0403"},
                  {"ID_MODEL_ID", "6001"},
                  {"DEVLINKS",
                   "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0 "
                   "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0"}};
  // Assignment replaces a value already there, where insert() would keep the old one. A property
  // can be blanked but not removed this way.
  for (auto& [k, v] : more) r.properties[k] = v;
  return r;
}

TEST(DescribeTty, TellsAUsbDeviceAsThePersonKnowsIt) {
  const auto d = DescribeTty(Usb());
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->kind, Kind::Usb);
  EXPECT_EQ(d->node, "/dev/ttyUSB0");
  EXPECT_EQ(d->stableName, "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0");
  EXPECT_EQ(d->vendor, "FTDI");
  // The encoded model is decoded and trimmed: FT232R\x20USB\x20UART\x20\x20 loses its two spaces
  // at the end.
  EXPECT_EQ(d->model, "FT232R USB UART");
  EXPECT_EQ(d->serial, "A1B2C3");
  EXPECT_EQ(d->vendorId, "0403");
  EXPECT_EQ(d->productId, "6001");
  EXPECT_FALSE(d->modemManagerIgnores);
}

// The device's own name first, then udev's cleaned one, then the USB database's.
TEST(DescribeTty, NamesTheMakerFromWhatUdevHas) {
  struct Case {
    std::map<std::string, std::string> properties;
    std::string vendor;
  };
  // A name that is empty or blank after decoding gives way to the next source. The record already
  // has FTDI in both vendor fields, so a case must overwrite both to reach the database's name.
  // The cleaned name has its underscores turned into spaces. An escape cut short, as in bad\x2, is
  // kept as written and still wins over ID_VENDOR. With no name at all, the device is still
  // described.
  const Case cases[] = {
      {{{"ID_VENDOR_ENC", "U\\x2eS\\x2eRobotics"}, {"ID_VENDOR", "U.S._Robotics"}}, "U.S.Robotics"},
      {{{"ID_VENDOR_ENC", "\\x20\\x20"}, {"ID_VENDOR", "Zoom_Telephonics"}}, "Zoom Telephonics"},
      {{{"ID_VENDOR_ENC", ""}, {"ID_VENDOR", ""}, {"ID_VENDOR_FROM_DATABASE", "Conexant Systems"}},
       "Conexant Systems"},
      {{{"ID_VENDOR_ENC", "bad\\x2"}, {"ID_VENDOR", "x"}}, "bad\\x2"},
      {{{"ID_VENDOR_ENC", ""}, {"ID_VENDOR", ""}}, ""},
  };
  for (const Case& c : cases) {
    const auto d = DescribeTty(Usb(c.properties));
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->vendor, c.vendor);
  }
}

TEST(DescribeTty, KeepsBuiltInPortsWithAUartAndDropsTheRest) {
  struct Case {
    const char* name;
    TtyRecord record;
    bool listed;
    bool ignored;
  };
  // The last field is the port's type as text: "0" means no UART and drops the port, while an
  // empty type does not, as for ttyAMA0. The flag before it marks a virtual terminal, which is
  // dropped although its type is empty too.
  TtyRecord uart{"/dev/ttyS0", {}, false, "4"};
  TtyRecord empty{"/dev/ttyS5", {}, false, "0"};
  TtyRecord amba{"/dev/ttyAMA0", {}, false, ""};
  TtyRecord console{"/dev/tty1", {}, true, ""};
  TtyRecord noNode{"", {{"ID_BUS", "usb"}}, false, ""};
  const Case cases[] = {
      {"a UART", uart, true, false},
      {"no UART behind it", empty, false, false},
      {"a port without a type", amba, true, false},
      {"a virtual terminal", console, false, false},
      {"no device file", noNode, false, false},
      {"told to ModemManager", Usb({{"ID_MM_DEVICE_IGNORE", "1"}}), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto d = DescribeTty(c.record);
    ASSERT_EQ(d.has_value(), c.listed);
    // A dropped record has no description, and reading an empty optional is undefined.
    if (!d) continue;
    EXPECT_EQ(d->modemManagerIgnores, c.ignored);
    // This holds for the listed cases because the one with properties is the USB record, whose
    // DEVLINKS gives a by-id name; the built-in ports have no properties and so no stable name.
    EXPECT_EQ(d->stableName.empty(), c.record.properties.empty());
  }
  EXPECT_EQ(DescribeTty(uart)->kind, Kind::BuiltIn);
}

// Runs of digits compare as numbers, so ttyUSB9 comes before ttyUSB10, where plain text order
// would turn them round. In ttyS02x the 02 equals 2, so the rest decides: ttyS2 ends there and
// goes first, and both stay before ttyS10. The kind is compared before the name, or ttyS2 would
// precede ttyUSB1.
TEST(SortDevices, UsbFirstThenBuiltInNumbersByValue) {
  std::vector<SerialDevice> devices;
  for (const auto& [kind, node] : std::vector<std::pair<Kind, std::string>>{
           {Kind::BuiltIn, "/dev/ttyS10"},
           {Kind::Usb, "/dev/ttyUSB1"},
           {Kind::BuiltIn, "/dev/ttyS2"},
           {Kind::Usb, "/dev/ttyACM0"},
           {Kind::BuiltIn, "/dev/ttyS02x"},
           {Kind::Usb, "/dev/ttyUSB10"},
           {Kind::Usb, "/dev/ttyUSB9"},
       }) {
    SerialDevice d;
    d.kind = kind;
    d.node = node;
    devices.push_back(d);
  }
  SortDevices(devices);
  std::vector<std::string> order;
  for (const SerialDevice& d : devices) order.push_back(d.node);
  EXPECT_EQ(order, (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyUSB1", "/dev/ttyUSB9",
                                             "/dev/ttyUSB10", "/dev/ttyS2", "/dev/ttyS02x",
                                             "/dev/ttyS10"}));
}

// A given list that counts how often it was asked for.
class CountedDevices : public SerialDeviceSource {
 public:
  explicit CountedDevices(std::vector<SerialDevice> devices) : devices_(std::move(devices)) {}
  std::vector<SerialDevice> List() override {
    // Counting lets a test prove that the list was not asked for where the port alone gives the
    // answer.
    ++listed;
    return devices_;
  }
  int ChangeDescriptor() override { return -1; }
  void TakeChanges() override {}
  int listed = 0;

 private:
  std::vector<SerialDevice> devices_;
};

// The chooser is offered exactly when the port has nothing to open; the devices are
// listed only for a built-in port that is there.
TEST(FindDeviceLack, ForEachWayAPortHasNoDevice) {
  test::TempDir dir;
  // A plain file is enough here: the lack is judged by what the port resolves to and by the list,
  // not by the file's type.
  const std::string device = dir.Write("ttyS3", "");
  ASSERT_EQ(symlink(device.c_str(), dir.Path("COM1").c_str()), 0);
  ASSERT_EQ(symlink(dir.Path("gone").c_str(), dir.Path("COM2").c_str()), 0);
  SerialDevice listed;
  listed.node = device;
  const std::vector<SerialDevice> withUart{listed};
  const std::vector<SerialDevice> none;
  // The fields are path, own entry, target, dangling, resolved path and address. An empty resolved
  // path is what makes the second one a built-in port that is not there.
  PortDevice builtIn{device, false, "", false, device, {}};
  PortDevice missing{dir.Path("ttyS9"), false, "", false, "", {}};
  struct Case {
    const char* name;
    PortDevice port;
    const std::vector<SerialDevice>& present;
    DeviceLack lack;
    int listed;  // by the source
  };
  // A link that reaches something is taken at its word, even with no device listed. A dangling
  // link is a lack even when a device is listed. The list decides just for a built-in port that
  // exists: its node is looked for among the devices.
  const Case cases[] = {
      {"a link that reaches a device", FindPortDevice(dir.Dir(), 1), none, DeviceLack::None, 0},
      {"a dangling link", FindPortDevice(dir.Dir(), 2), withUart, DeviceLack::DanglingLink, 0},
      {"a built-in port with a UART", builtIn, withUart, DeviceLack::None, 1},
      {"a built-in port without one", builtIn, none, DeviceLack::NoUart, 1},
      {"no built-in port", missing, withUart, DeviceLack::NoBuiltInPort, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindDeviceLack(c.port, c.present), c.lack);
    CountedDevices source(c.present);
    EXPECT_EQ(FindDeviceLack(c.port, &source), c.lack);
    EXPECT_EQ(source.listed, c.listed);
  }
  // No source counts as an empty list, so an existing built-in port is then reported as having no
  // UART.
  EXPECT_EQ(FindDeviceLack(builtIn, nullptr), DeviceLack::NoUart);
  EXPECT_EQ(DeviceLackText(FindPortDevice(dir.Dir(), 2), DeviceLack::DanglingLink),
            dir.Path("COM2") + " zeigt ins Leere");
  EXPECT_EQ(DeviceLackText(missing, DeviceLack::NoBuiltInPort),
            "kein Verweis, und " + dir.Path("ttyS9") + " gibt es nicht");
  EXPECT_EQ(DeviceLackText(builtIn, DeviceLack::NoUart),
            "kein Verweis, und hinter " + device + " steckt keine Schnittstelle");
  EXPECT_EQ(DeviceLackText(builtIn, DeviceLack::None), "");
}

TEST(ModemManager, IsFoundByItsProcessName) {
  test::TempDir proc;
  // Process 42 has a folder but no comm file at first, as when a process ends while the folders
  // are read; it must be passed over without an error.
  for (const char* folder : {"1", "42", "self", "77"}) mkdir(proc.Path(folder).c_str(), 0755);
  proc.Write("1/comm", "systemd\n");
  proc.Write("self/comm", "ModemManager\n");  // no process number: not a process
  // The whole name has to match: a longer one that merely begins with ModemManager does not count.
  proc.Write("77/comm", "ModemManagerX\n");
  EXPECT_FALSE(ModemManagerRunning(proc.Dir()));
  proc.Write("42/comm", "ModemManager\n");
  EXPECT_TRUE(ModemManagerRunning(proc.Dir()));
  EXPECT_FALSE(ModemManagerRunning(proc.Path("none")));
}

TEST(ModemManager, ProbesUsbModemsThatUdevDoesNotKeepFromIt) {
  struct Case {
    Kind kind;
    std::string node;
    bool ignored;
    bool probed;
  };
  // Being a USB device is not enough: the node must also be named like a modem or adapter, so
  // rfcomm0 is left out. The ignore mark from udev turns the same ttyACM0 from probed to not
  // probed.
  const Case cases[] = {
      {Kind::Usb, "/dev/ttyACM0", false, true},    {Kind::Usb, "/dev/ttyUSB3", false, true},
      {Kind::Usb, "/dev/ttyACM0", true, false},    {Kind::Usb, "/dev/rfcomm0", false, false},
      {Kind::BuiltIn, "/dev/ttyS0", false, false},
  };
  for (const Case& c : cases) {
    SerialDevice d;
    d.kind = c.kind;
    d.node = c.node;
    d.modemManagerIgnores = c.ignored;
    EXPECT_EQ(ModemManagerMayProbe(d), c.probed) << c.node << " " << c.ignored;
  }
  SerialDevice d;
  d.vendorId = "0572";
  d.productId = "1340";
  const std::string text = ModemManagerText(d);
  // The text carries a udev rule with this device's own numbers filled in, so its quotes and
  // operators must come out exactly as udev reads them.
  EXPECT_NE(text.find("ATTRS{idVendor}==\"0572\", ATTRS{idProduct}==\"1340\", "
                      "ENV{ID_MM_DEVICE_IGNORE}=\"1\""),
            std::string::npos)
      << text;
  // Without a vendor number, the rule shows an ellipsis in its place, the single byte 0x85 in
  // Windows-1252, so the gap is visible instead of an empty match.
  EXPECT_NE(ModemManagerText(SerialDevice{}).find("ATTRS{idVendor}==\"\x85\""), std::string::npos);
}

}  // namespace
}  // namespace zv
