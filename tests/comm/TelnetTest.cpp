// The Telnet client of a port over the network: escaping, commands taken out of the
// stream, the negotiation's answers and the COM port option's requests and answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm/Telnet.h"

namespace zv::telnet {
namespace {

// Takes whole numbers, because values above 127 such as IAC would be a narrowing error in a list
// of char. A zero is kept as a byte, where a string literal would end.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

// What one received stream gives, fed in pieces of the given size.
struct Received {
  // Data is what the program gets to read, and replies are the bytes to send back to the server.
  std::string data;
  std::vector<ComPortAnswer> answers;
  std::string replies;
};

// All pieces go to the same client, which has to remember a command cut in two between calls. The
// last piece may be shorter, since substr stops at the end.
Received Feed(Client& c, const std::string& stream, std::size_t piece) {
  Received r;
  for (std::size_t i = 0; i < stream.size(); i += piece)
    c.Receive(std::string_view(stream).substr(i, piece), r.data, r.answers, r.replies);
  return r;
}

// A client past the opening, with the server's agreement to BINARY both ways.
Client Agreed() {
  Client c;
  // The opening comes first, so that the server's words below count as answers to offers already
  // made and call for no reply.
  c.Opening();
  Received ignored;
  c.Receive(Bytes({IAC, DO, BINARY, IAC, WILL, BINARY, IAC, DO, COM_PORT_OPTION}), ignored.data,
            ignored.answers, ignored.replies);
  return c;
}

TEST(TelnetTest, OpeningOffersTheComPortOptionAndAsksForBinaryBothWays) {
  Client c;
  EXPECT_EQ(c.Opening(), Bytes({IAC, WILL, COM_PORT_OPTION, IAC, WILL, BINARY, IAC, DO, BINARY}));
  EXPECT_FALSE(c.BinaryOut());
  EXPECT_FALSE(c.BinaryIn());
}

TEST(TelnetTest, OpeningLeavesOutWhatTheNegotiationHasSaidAlready) {
  Client c;
  const Received r = Feed(c, Bytes({IAC, DO, COM_PORT_OPTION, IAC, WILL, BINARY}), 1);
  // Agreeing to the server's request says the same as the offer would, so two of the opening's
  // three parts are used up. Only the offer to send binary is left, and a repeated opening has
  // nothing to say.
  EXPECT_EQ(r.replies, Bytes({IAC, WILL, COM_PORT_OPTION, IAC, DO, BINARY}));
  EXPECT_EQ(c.Opening(), Bytes({IAC, WILL, BINARY}));
  EXPECT_EQ(c.Opening(), "");
}

TEST(TelnetTest, EscapeDoublesIacAndSendsALoneCrAsCrNulUntilBinaryIsAgreed) {
  Client plain;
  plain.Opening();
  const Client binary = Agreed();
  ASSERT_TRUE(binary.BinaryOut());
  struct Case {
    // The same data is expected in two forms: after binary was agreed, and before.
    std::string data;
    std::string binary;
    std::string plain;
  };
  // A CR at the end of the data counts as alone and gets its NUL, while one followed by LF goes
  // out unchanged. IAC is 255 and is doubled in both modes.
  const Case cases[] = {
      {"ATDT123\r", "ATDT123\r", Bytes({'A', 'T', 'D', 'T', '1', '2', '3', '\r', 0})},
      {Bytes({'A', 0xFF, '\r'}), Bytes({'A', 0xFF, 0xFF, '\r'}), Bytes({'A', 0xFF, 0xFF, '\r', 0})},
      {Bytes({0xFF, 0xFF}), Bytes({0xFF, 0xFF, 0xFF, 0xFF}), Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
      {"a\r\nb", "a\r\nb", "a\r\nb"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(binary.Escape(c.data), c.binary);
    EXPECT_EQ(plain.Escape(c.data), c.plain);
  }
}

TEST(TelnetTest, ReceiveTakesCommandsOutOfTheDataInPiecesOfAnySize) {
  // An answer with an escaped 0xFF, a negotiation in the middle, a subnegotiation with an
  // escaped IAC in its value, and the data around them.
  const std::string stream = Bytes(
      {'O', IAC, IAC, 'K', IAC,  WILL, SGA, '\r', '\n', IAC,           SB, COM_PORT_OPTION, 101,
       0,   0,   IAC, IAC, 0x80, IAC,  SE,  'x',  IAC,  241 /* NOP */, 'y'});
  // Size 1 cuts between all bytes, also inside the doubled IAC and the subnegotiation; 100 exceeds
  // the 24 bytes and delivers them at once. The outcome must be the same.
  for (std::size_t piece : {1, 2, 3, 5, 100}) {
    Client c = Agreed();
    const Received r = Feed(c, stream, piece);
    EXPECT_EQ(r.data, Bytes({'O', 0xFF, 'K', '\r', '\n', 'x', 'y'})) << piece;
    ASSERT_EQ(r.answers.size(), 1u) << piece;
    // The server answers with the request's number plus 100, so 101 is reported as the baud rate
    // command. Its value bytes 0, 0, 0xFF and 0x80 read as 0xFF80 once the doubled IAC is undone.
    EXPECT_EQ(r.answers[0].command, SET_BAUDRATE);
    EXPECT_EQ(Value32Of(r.answers[0].value), 0xFF80u);
    EXPECT_EQ(r.replies, Bytes({IAC, DO, SGA})) << piece;
  }
}

TEST(TelnetTest, ACrNulIsACrOnlyWhileTheServerSendsWithoutBinary) {
  Client plain;
  plain.Opening();
  // Fed byte by byte, so the CR and its NUL arrive in separate calls and the client has to
  // remember the CR.
  EXPECT_EQ(Feed(plain, Bytes({'A', '\r', 0, 'B', '\r', '\n'}), 1).data, "A\rB\r\n");
  Client binary = Agreed();
  EXPECT_EQ(Feed(binary, Bytes({'A', '\r', 0, 'B'}), 1).data, Bytes({'A', '\r', 0, 'B'}));
}

TEST(TelnetTest, NegotiationAnswersOnlyWhatChangesAndRefusesWhatItDoesNotSpeak) {
  struct Case {
    std::string request;
    std::string reply;
    bool binaryOut;
    bool binaryIn;
  };
  // A repeated DO is answered once, and DONT for an option never offered changes nothing and gets
  // no answer. A refusal of binary is confirmed, because the opening had asked for it.
  const Case cases[] = {
      // Answers to our own requests are not answered again.
      {Bytes({IAC, DO, COM_PORT_OPTION, IAC, DO, BINARY, IAC, WILL, BINARY}), "", true, true},
      {Bytes({IAC, WILL, 1 /* ECHO */}), Bytes({IAC, DONT, 1}), false, false},
      {Bytes({IAC, DO, 24 /* TERMINAL-TYPE */}), Bytes({IAC, WONT, 24}), false, false},
      {Bytes({IAC, DO, SGA, IAC, DO, SGA}), Bytes({IAC, WILL, SGA}), false, false},
      {Bytes({IAC, DONT, BINARY, IAC, WONT, BINARY}), Bytes({IAC, WONT, BINARY, IAC, DONT, BINARY}),
       false, false},
      {Bytes({IAC, DONT, 1}), "", false, false},
  };
  for (const Case& c : cases) {
    Client client;
    client.Opening();
    const Received r = Feed(client, c.request, 1);
    EXPECT_EQ(r.replies, c.reply);
    EXPECT_EQ(client.BinaryOut(), c.binaryOut);
    EXPECT_EQ(client.BinaryIn(), c.binaryIn);
    EXPECT_TRUE(r.data.empty());
  }
}

// A far side that asks again and again for what was refused gets one answer, not one a
// request; an option whose state changes is answered each time.
TEST(TelnetTest, ARefusalIsSentOnceHoweverOftenTheOptionIsAsked) {
  Client c;
  c.Opening();
  std::string storm;
  for (int i = 0; i < 100; ++i)
    storm += Bytes({IAC, DO, 24 /* TERMINAL-TYPE */, IAC, WILL, 1 /* ECHO */});
  EXPECT_EQ(Feed(c, storm, 4096).replies, Bytes({IAC, WONT, 24, IAC, DONT, 1}));
  EXPECT_EQ(Feed(c, Bytes({IAC, DONT, BINARY, IAC, DO, BINARY}), 1).replies,
            Bytes({IAC, WONT, BINARY, IAC, WILL, BINARY}));
  EXPECT_TRUE(c.BinaryOut());
}

TEST(TelnetTest, ComPortRequestsEscapeIacInTheirValue) {
  // The value goes out with its highest byte first: 9600 is 0x2580 and gives 0, 0, 0x25, 0x80. In
  // 0xFFFF both low bytes equal IAC, so four of them are sent.
  EXPECT_EQ(ComPortRequest(SET_BAUDRATE, Value32(9600)),
            Bytes({IAC, SB, COM_PORT_OPTION, SET_BAUDRATE, 0, 0, 0x25, 0x80, IAC, SE}));
  EXPECT_EQ(ComPortRequest(SET_BAUDRATE, Value32(0xFFFF)),
            Bytes({IAC, SB, COM_PORT_OPTION, SET_BAUDRATE, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, IAC, SE}));
  EXPECT_EQ(ComPortRequest(SET_PARITY, std::string(1, static_cast<char>(PARITY_NONE))),
            Bytes({IAC, SB, COM_PORT_OPTION, SET_PARITY, 1, IAC, SE}));
  EXPECT_EQ(Value32Of(Value32(115200)), 115200u);
}

std::string Request(std::uint8_t command, std::initializer_list<int> value) {
  return ComPortRequest(command, Bytes(value));
}

TEST(TelnetTest, LineRequestsSetEverySettingOfTheDcbOrOnlyWhatChanged) {
  const DCB component;  // 9600 8N1, no flow control
  EXPECT_EQ(LineRequests(component, nullptr),
            Request(SET_BAUDRATE, {0, 0, 0x25, 0x80}) + Request(SET_DATASIZE, {8}) +
                Request(SET_PARITY, {PARITY_NONE}) + Request(SET_STOPSIZE, {STOPSIZE_1}) +
                Request(SET_CONTROL, {CONTROL_NONE}));
  EXPECT_EQ(LineRequests(component, &component), "");

  DCB changed = component;
  changed.BaudRate = CBR_2400;
  changed.Parity = MARKPARITY;
  changed.StopBits = ONE5STOPBITS;
  changed.Flags = fBinary | fOutxCtsFlow;
  EXPECT_EQ(LineRequests(changed, &component),
            Request(SET_BAUDRATE, {0, 0, 0x09, 0x60}) + Request(SET_PARITY, {4}) +
                Request(SET_STOPSIZE, {STOPSIZE_1_5}) + Request(SET_CONTROL, {CONTROL_HARDWARE}));
  // A flag that changes nothing the far side knows is not sent.
  DCB xon = component;
  xon.Flags = fBinary | fInX;
  DCB bothXon = xon;
  bothXon.Flags |= fOutX | fParity;
  EXPECT_EQ(LineRequests(bothXon, &xon), "");
  EXPECT_EQ(LineRequests(xon, &component), Request(SET_CONTROL, {CONTROL_XONXOFF}));
}

TEST(TelnetTest, AnAnswerSetsTheSettingItNamesInEffect) {
  DCB inEffect;
  inEffect.Flags = fBinary | fParity;
  TakeAnswer({SET_BAUDRATE, Value32(19200)}, inEffect);
  TakeAnswer({SET_DATASIZE, Bytes({7})}, inEffect);
  TakeAnswer({SET_PARITY, Bytes({3})}, inEffect);
  TakeAnswer({SET_STOPSIZE, Bytes({STOPSIZE_2})}, inEffect);
  TakeAnswer({SET_CONTROL, Bytes({CONTROL_XONXOFF})}, inEffect);
  EXPECT_EQ(inEffect.BaudRate, CBR_19200);
  EXPECT_EQ(inEffect.ByteSize, 7);
  EXPECT_EQ(inEffect.Parity, EVENPARITY);
  EXPECT_EQ(inEffect.StopBits, TWOSTOPBITS);
  EXPECT_EQ(inEffect.Flags, fBinary | fParity | fOutX | fInX);
  // A parity out of range and a control value about DTR leave the settings as they are.
  TakeAnswer({SET_PARITY, Bytes({9})}, inEffect);
  TakeAnswer({SET_CONTROL, Bytes({8})}, inEffect);
  EXPECT_EQ(inEffect.Parity, EVENPARITY);
  EXPECT_EQ(inEffect.Flags, fBinary | fParity | fOutX | fInX);
  TakeAnswer({SET_CONTROL, Bytes({CONTROL_HARDWARE})}, inEffect);
  EXPECT_EQ(inEffect.Flags, fBinary | fParity | fOutxCtsFlow | fRtsflow);
  // The flags asked for stay, but for the flow control the far side answered.
  EXPECT_EQ(FlagsInEffect(fBinary | fOutX, inEffect.Flags), fBinary | fOutxCtsFlow | fRtsflow);
}

}  // namespace
}  // namespace zv::telnet
