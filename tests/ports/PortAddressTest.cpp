// Network addresses of ports and the COMn links that bind a port to one.
#include <gtest/gtest.h>
#include <unistd.h>

#include "ports/PortAddress.h"
#include "ports/PortDevice.h"
#include "support/TempDir.h"

namespace zv {
namespace {

using Kind = PortAddress::Kind;

// The host is expected without the brackets of an IPv6 address; Text() puts them back.
struct Good {
  const char* text;
  Kind kind;
  const char* host;
  int port;
  const char* written;  // as Text() writes it
};

TEST(PortAddressTest, ReadsBothKindsWithNamesIPv4AndIPv6InBrackets) {
  // Ports 1 and 65535 are the ends of the range. Leading zeros are read but not kept: 007 becomes
  // 7, so Text() can differ from what was parsed.
  const Good cases[] = {
      {"tcp://modem-server:7011", Kind::Tcp, "modem-server", 7011, "tcp://modem-server:7011"},
      {"rfc2217://192.168.1.20:7012", Kind::Rfc2217, "192.168.1.20", 7012,
       "rfc2217://192.168.1.20:7012"},
      {"rfc2217://[::1]:1", Kind::Rfc2217, "::1", 1, "rfc2217://[::1]:1"},
      {"tcp://[fe80::1%eth0]:65535", Kind::Tcp, "fe80::1%eth0", 65535,
       "tcp://[fe80::1%eth0]:65535"},
      {"tcp://h:007", Kind::Tcp, "h", 7, "tcp://h:7"},
  };
  for (const Good& c : cases) {
    const auto a = ParsePortAddress(c.text);
    // Stops the test here when nothing was parsed, since the lines below dereference the result.
    ASSERT_TRUE(a) << c.text;
    EXPECT_EQ(a->kind, c.kind) << c.text;
    EXPECT_EQ(a->host, c.host) << c.text;
    EXPECT_EQ(a->port, c.port) << c.text;
    EXPECT_EQ(a->Text(), c.written) << c.text;
  }
}

TEST(PortAddressTest, RefusesWhatIsNoAddress) {
  // Each text breaks one rule or more: the scheme must be lower case and known, the port present,
  // all digits and from 1 to 65535, and an IPv6 address in brackets, which in turn take no plain
  // name. Blanks, a line end, a user part or a path are refused too.
  const char* const cases[] = {
      "/dev/ttyUSB0",     "tcp:/host:1",
      "TCP://host:1",     "telnet://host:1",
      "tcp://host",       "tcp://host:",
      "tcp://:7011",      "tcp://host:0",
      "tcp://host:65536", "tcp://host:123456",
      "tcp://host:7o11",  "tcp://::1:7011",
      "tcp://[::1]7011",  "tcp://[::1:7011",
      "tcp://[host]:1",   "tcp://ho st:1",
      "tcp://host:1\n",   "tcp://user@host:1",
      "tcp://host/x:1",   "rfc2217://",
      "tcp://host:-1",    "",
  };
  for (const char* c : cases) EXPECT_FALSE(ParsePortAddress(c)) << c;
}

TEST(PortAddressTest, AnInstallationsLinkBindsItsPortOnlyWhenItsTargetIsAnAddress) {
  test::TempDir tmp;
  tmp.Write("profile", "x");
  // symlink stores its target as plain text without checking that it exists, so a link can carry
  // an address.
  ASSERT_EQ(symlink("rfc2217://[::1]:7012", tmp.Path("COM1").c_str()), 0);
  ASSERT_EQ(symlink("tcp://server:7011", tmp.Path("COM12").c_str()), 0);
  ASSERT_EQ(symlink("/dev/ttyUSB0", tmp.Path("COM2").c_str()), 0);
  ASSERT_EQ(symlink("tcp://server", tmp.Path("COM3").c_str()), 0);  // dangling, no port
  tmp.Write("COM4", "tcp://server:7011");                           // a file says nothing
  const auto one = FindPortDevice(tmp.Dir(), 1);
  ASSERT_TRUE(one.address);
  EXPECT_EQ(one.address->Text(), "rfc2217://[::1]:7012");
  // No file has this name, yet a link to a valid address does not count as dangling; COM3, whose
  // target lacks a port, does.
  EXPECT_FALSE(one.dangling);
  EXPECT_EQ(one.target, "rfc2217://[::1]:7012");
  // A directory with a trailing slash works as well, and COM12 is not mixed up with COM1.
  const auto twelve = FindPortDevice(tmp.Dir() + "/", 12);
  ASSERT_TRUE(twelve.address);
  EXPECT_EQ(twelve.address->Text(), "tcp://server:7011");
  for (int n : {2, 3, 4, 5}) EXPECT_FALSE(FindPortDevice(tmp.Dir(), n).address) << n;
  EXPECT_TRUE(FindPortDevice(tmp.Dir(), 3).dangling);
}

}  // namespace
}  // namespace zv
