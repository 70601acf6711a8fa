#pragma once
// Telnet as a port over the network speaks it: the byte stream with its commands taken
// out, the option negotiation of a client that wants BINARY both ways and offers the COM
// port option, that option's requests and answers, and how a DCB's line settings go over
// it. No sockets here.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "comm/CommDriver.h"

namespace zv::telnet {

inline constexpr std::uint8_t IAC = 255;
inline constexpr std::uint8_t DONT = 254;
inline constexpr std::uint8_t DO = 253;
inline constexpr std::uint8_t WONT = 252;
inline constexpr std::uint8_t WILL = 251;
inline constexpr std::uint8_t SB = 250;
inline constexpr std::uint8_t SE = 240;

inline constexpr std::uint8_t BINARY = 0;
inline constexpr std::uint8_t SGA = 3;
inline constexpr std::uint8_t COM_PORT_OPTION = 44;

// COM port option commands of the client; the server answers each with the same
// command plus 100 and the value in effect.
inline constexpr std::uint8_t SET_BAUDRATE = 1;
inline constexpr std::uint8_t SET_DATASIZE = 2;
inline constexpr std::uint8_t SET_PARITY = 3;
inline constexpr std::uint8_t SET_STOPSIZE = 4;
inline constexpr std::uint8_t SET_CONTROL = 5;
inline constexpr std::uint8_t ServerOffset = 100;

// Values of SET_PARITY, SET_STOPSIZE and SET_CONTROL.
inline constexpr std::uint8_t PARITY_NONE = 1;
inline constexpr std::uint8_t STOPSIZE_1 = 1;
inline constexpr std::uint8_t STOPSIZE_2 = 2;
inline constexpr std::uint8_t STOPSIZE_1_5 = 3;
inline constexpr std::uint8_t CONTROL_NONE = 1;
inline constexpr std::uint8_t CONTROL_XONXOFF = 2;
inline constexpr std::uint8_t CONTROL_HARDWARE = 3;

// One COM port option answer of the server: its command (less 100) and its value.
struct ComPortAnswer {
  std::uint8_t command = 0;
  std::string value;
};

// The client side of one connection. Received bytes go in; data, answers and the
// replies the negotiation needs come out. Data to send is escaped through Escape.
class Client {
 public:
  // The client's opening: WILL COM-PORT-OPTION, WILL BINARY, DO BINARY, less what the
  // negotiation has said already.
  std::string Opening();

  // Takes received bytes (a command may be split across calls): appends the data to
  // data, the COM port answers to answers, and the bytes to send back to replies.
  void Receive(std::string_view bytes, std::string& data, std::vector<ComPortAnswer>& answers,
               std::string& replies);

  // Data as it goes over: IAC doubled; a CR not followed by LF as CR NUL while the server
  // has not agreed to BINARY for what we send.
  std::string Escape(std::string_view data) const;

  bool BinaryOut() const { return binaryOut_; }
  bool BinaryIn() const { return binaryIn_; }

 private:
  enum class State { Data, Iac, Verb, Sub, SubIac, DataCr };
  void Negotiate(std::uint8_t verb, std::uint8_t option, std::string& replies);
  void EndSub(std::vector<ComPortAnswer>& answers);

  State state_ = State::Data;
  std::uint8_t verb_ = 0;
  std::string sub_;
  bool binaryOut_ = false;  // the server said DO BINARY
  bool binaryIn_ = false;   // the server said WILL BINARY
  // Options we said WILL or DO to, so that the answer to our own request is not answered
  // again.
  bool willSent_[256] = {};
  bool doSent_[256] = {};
  // Options we refused (WONT, DONT): a far side that asks again is not answered again.
  bool wontSent_[256] = {};
  bool dontSent_[256] = {};
};

// A COM port option request: IAC SB COM-PORT-OPTION command value IAC SE, with IAC in
// the value doubled.
std::string ComPortRequest(std::uint8_t command, std::string_view value);
// A value of four bytes, network order, as SET-BAUDRATE takes and gives it.
std::string Value32(std::uint32_t n);
std::uint32_t Value32Of(std::string_view value);

// The DCB's line settings over the COM port option.
//
// The flag bits the option carries: flow control, hardware or XON/XOFF.
inline constexpr std::uint16_t kFlowFlags = fOutxCtsFlow | fRtsflow | fOutX | fInX;
// The requests that set the DCB's speed, data bits, parity, stop bits and flow control on
// the far side; where before is given, only those that differ from it.
std::string LineRequests(const DCB& dcb, const DCB* before);
// The line setting that a server's answer names takes the value in effect it gives.
void TakeAnswer(const ComPortAnswer& answer, DCB& inEffect);
// The flag word in effect once settings were asked for: the far side's flow control, the
// bits it knows nothing of as asked.
std::uint16_t FlagsInEffect(std::uint16_t asked, std::uint16_t inEffect);

}  // namespace zv::telnet
