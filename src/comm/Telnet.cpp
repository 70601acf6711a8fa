/*
 * Turns a Telnet byte stream into plain data and back, and line settings into COM port requests.
 * Client::Receive is a state machine whose state outlives the call; it passes option verbs to
 * Negotiate and finished subnegotiations to EndSub, which yields answers for TakeAnswer. The flags
 * kept by Opening and Negotiate decide what is still replied to, and the two BINARY flags decide
 * how Receive and Escape treat a CR.
 */
#include "comm/Telnet.h"

namespace zv::telnet {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
// A subnegotiation longer than this is no COM port answer; the rest of it is dropped.
constexpr std::size_t kSubMost = 64;

// COM_PORT_OPTION is accepted only as something the client does, in answer to DO; a server's WILL
// for it is refused with DONT.
bool Wanted(std::uint8_t verb, std::uint8_t option) {
  if (verb == DO) return option == COM_PORT_OPTION || option == BINARY || option == SGA;
  return option == BINARY || option == SGA;  // WILL of the server
}

std::string Command(std::uint8_t verb, std::uint8_t option) {
  return {static_cast<char>(IAC), static_cast<char>(verb), static_cast<char>(option)};
}

// The DCB's parity, stop bits and flow control as the COM port option writes them.
std::uint8_t ParityValue(std::uint8_t parity) {
  // The option counts parity from 1 where the DCB counts from 0, so SPACEPARITY, 4, goes out as 5;
  // anything above it goes out as no parity.
  return static_cast<std::uint8_t>(parity <= SPACEPARITY ? parity + 1 : PARITY_NONE);
}
std::uint8_t StopValue(std::uint8_t stopBits) {
  switch (stopBits) {
    case ONE5STOPBITS:
      return STOPSIZE_1_5;
    case TWOSTOPBITS:
      return STOPSIZE_2;
    default:
      return STOPSIZE_1;
  }
}
std::uint8_t ControlValue(std::uint16_t flags) {
  // Hardware flow control wins when both kinds are set, as the request carries one value.
  if (flags & (fOutxCtsFlow | fRtsflow)) return CONTROL_HARDWARE;
  if (flags & (fOutX | fInX)) return CONTROL_XONXOFF;
  return CONTROL_NONE;
}

std::string OneByte(std::uint8_t value) {
  return std::string(1, static_cast<char>(value));
}

}  // namespace

std::string Client::Opening() {
  std::string out;
  for (const std::uint8_t option : {COM_PORT_OPTION, BINARY}) {
    if (!willSent_[option]) out += Command(WILL, option);
    // Marked as sent, so that the server's DO in answer sets binaryOut_ in Negotiate without a
    // second WILL going out.
    willSent_[option] = true;
  }
  if (!doSent_[BINARY]) out += Command(DO, BINARY);
  doSent_[BINARY] = true;
  return out;
}

// Answers only what changes the state, and refuses an option once, so that two sides
// never answer each other forever and a far side that asks again and again gets no
// answer to each.
void Client::Negotiate(std::uint8_t verb, std::uint8_t option, std::string& replies) {
  switch (verb) {
    case DO:
      if (!willSent_[option] && !wontSent_[option]) {
        willSent_[option] = Wanted(DO, option);
        wontSent_[option] = !willSent_[option];
        replies += Command(willSent_[option] ? WILL : WONT, option);
      }
      // Outside the reply test on purpose: the DO that answers Opening needs no reply, yet it is
      // what turns binary output on.
      if (option == BINARY) binaryOut_ = willSent_[option];
      break;
    case DONT:
      if (willSent_[option]) {
        willSent_[option] = false;
        replies += Command(WONT, option);
      }
      if (option == BINARY) binaryOut_ = false;
      break;
    case WILL:
      if (!doSent_[option] && !dontSent_[option]) {
        doSent_[option] = Wanted(WILL, option);
        dontSent_[option] = !doSent_[option];
        replies += Command(doSent_[option] ? DO : DONT, option);
      }
      if (option == BINARY) binaryIn_ = doSent_[option];
      break;
    case WONT:
      if (doSent_[option]) {
        doSent_[option] = false;
        replies += Command(DONT, option);
      }
      if (option == BINARY) binaryIn_ = false;
      break;
    default:
      break;
  }
}

void Client::EndSub(std::vector<ComPortAnswer>& answers) {
  // Needs the option and command bytes; the value may be empty. Server commands start at 100, so
  // 101 becomes 1, SET_BAUDRATE, and a command below 100 is ignored.
  if (sub_.size() >= 2 && static_cast<std::uint8_t>(sub_[0]) == COM_PORT_OPTION &&
      static_cast<std::uint8_t>(sub_[1]) >= ServerOffset) {
    answers.push_back({static_cast<std::uint8_t>(static_cast<std::uint8_t>(sub_[1]) - ServerOffset),
                       sub_.substr(2)});
  }
  sub_.clear();
}

void Client::Receive(std::string_view bytes, std::string& data, std::vector<ComPortAnswer>& answers,
                     std::string& replies) {
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    switch (state_) {
      case State::DataCr:
        // Back to Data before the byte is looked at: a NUL is swallowed, while any other byte
        // falls through as normal input, so that an IAC or a second CR right after a CR still
        // takes effect.
        state_ = State::Data;
        // Without BINARY a lone CR travels as CR NUL.
        if (b == 0) break;
        [[fallthrough]];
      case State::Data:
        if (b == IAC) {
          state_ = State::Iac;
        } else {
          data += c;
          // The CR is already in data, so one at the end of a call is not held back; only a NUL
          // after it is dropped.
          if (c == kCr && !binaryIn_) state_ = State::DataCr;
        }
        break;
      case State::Iac:
        // The default for commands of two bytes: those not handled below are dropped with their
        // IAC.
        state_ = State::Data;
        if (b == IAC) {
          data += c;
        } else if (b == WILL || b == WONT || b == DO || b == DONT) {
          // Kept in a member because the option byte may only come with the next call.
          verb_ = b;
          state_ = State::Verb;
        } else if (b == SB) {
          sub_.clear();
          state_ = State::Sub;
        }
        break;
      case State::Verb:
        Negotiate(verb_, b, replies);
        state_ = State::Data;
        break;
      case State::Sub:
        if (b == IAC) {
          state_ = State::SubIac;
        } else if (sub_.size() < kSubMost) {
          sub_ += c;
        }
        break;
      case State::SubIac:
        if (b == IAC) {
          // A doubled IAC stands for one value byte and does not end the subnegotiation.
          if (sub_.size() < kSubMost) sub_ += c;
          state_ = State::Sub;
        } else {
          if (b == SE) EndSub(answers);
          sub_.clear();
          state_ = State::Data;
        }
        break;
    }
  }
}

std::string Client::Escape(std::string_view data) const {
  std::string out;
  out.reserve(data.size() + 8);
  for (std::size_t i = 0; i < data.size(); ++i) {
    const char c = data[i];
    out += c;
    // The cast matters where char is signed: byte 255 would be -1 and never equal IAC.
    if (static_cast<std::uint8_t>(c) == IAC) out += c;
    // A CR at the end of data gets its NUL too, since the next call's first byte is unknown here.
    if (c == kCr && !binaryOut_ && (i + 1 == data.size() || data[i + 1] != kLf)) out += '\0';
  }
  return out;
}

std::string ComPortRequest(std::uint8_t command, std::string_view value) {
  std::string out = {static_cast<char>(IAC), static_cast<char>(SB),
                     static_cast<char>(COM_PORT_OPTION), static_cast<char>(command)};
  for (const char c : value) {
    out += c;
    if (static_cast<std::uint8_t>(c) == IAC) out += c;
  }
  out += static_cast<char>(IAC);
  out += static_cast<char>(SE);
  return out;
}

// Most significant byte first: 9600 is 0x2580 and gives 00 00 25 80.
std::string Value32(std::uint32_t n) {
  return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
          static_cast<char>(n)};
}

// Reads at most four bytes; a shorter value counts as the low bytes, so 25 80 alone is 9600 and an
// empty value is 0.
std::uint32_t Value32Of(std::string_view value) {
  std::uint32_t n = 0;
  for (std::size_t i = 0; i < 4 && i < value.size(); ++i)
    n = (n << 8) | static_cast<std::uint8_t>(value[i]);
  return n;
}

std::string LineRequests(const DCB& dcb, const DCB* before) {
  std::string requests;
  // Compared in bits per second, not as DCB codes, so two codes for one speed cause no request.
  if (!before || BitsPerSecond(dcb.BaudRate) != BitsPerSecond(before->BaudRate))
    requests += ComPortRequest(SET_BAUDRATE, Value32(BitsPerSecond(dcb.BaudRate)));
  if (!before || dcb.ByteSize != before->ByteSize)
    requests += ComPortRequest(SET_DATASIZE, OneByte(dcb.ByteSize));
  if (!before || dcb.Parity != before->Parity)
    requests += ComPortRequest(SET_PARITY, OneByte(ParityValue(dcb.Parity)));
  if (!before || dcb.StopBits != before->StopBits)
    requests += ComPortRequest(SET_STOPSIZE, OneByte(StopValue(dcb.StopBits)));
  if (!before || ControlValue(dcb.Flags) != ControlValue(before->Flags))
    requests += ComPortRequest(SET_CONTROL, OneByte(ControlValue(dcb.Flags)));
  return requests;
}

void TakeAnswer(const ComPortAnswer& answer, DCB& inEffect) {
  const std::uint8_t value = answer.value.empty() ? 0 : static_cast<std::uint8_t>(answer.value[0]);
  switch (answer.command) {
    case SET_BAUDRATE:
      inEffect.BaudRate = SpeedCode(Value32Of(answer.value));
      break;
    case SET_DATASIZE:
      inEffect.ByteSize = value;
      break;
    case SET_PARITY:
      // Undoes ParityValue; a value outside 1 to 5 leaves the parity as it was.
      if (value >= 1 && value <= 5) inEffect.Parity = static_cast<std::uint8_t>(value - 1);
      break;
    case SET_STOPSIZE:
      inEffect.StopBits = value == STOPSIZE_2     ? TWOSTOPBITS
                          : value == STOPSIZE_1_5 ? ONE5STOPBITS
                                                  : ONESTOPBIT;
      break;
    case SET_CONTROL: {
      // An answer sets both bits of its pair: if only fOutX was asked for, the answer
      // CONTROL_XONXOFF leaves fOutX and fInX in effect.
      std::uint16_t flow = 0;
      if (value == CONTROL_XONXOFF) flow = fOutX | fInX;
      if (value == CONTROL_HARDWARE) flow = fOutxCtsFlow | fRtsflow;
      // Values above 3 ask about or set DTR, RTS and BREAK; they say nothing of flow.
      if (value <= CONTROL_HARDWARE)
        inEffect.Flags = static_cast<std::uint16_t>((inEffect.Flags & ~kFlowFlags) | flow);
      break;
    }
    default:
      break;
  }
}

std::uint16_t FlagsInEffect(std::uint16_t asked, std::uint16_t inEffect) {
  return static_cast<std::uint16_t>((asked & ~kFlowFlags) | (inEffect & kFlowFlags));
}

}  // namespace zv::telnet
