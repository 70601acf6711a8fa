#pragma once
// A pseudo-terminal whose slave is linked where the program looks for its port
// (DIR/COMn): the modem's side of the line for modemsim, the benchmark and the tests.
#include <string>

namespace zv {

class LinkedPty {
 public:
  struct Options {
    bool raw = true;          // the slave in raw mode, as a modem line is left
    bool nonBlocking = true;  // reads and writes on the master do not block
  };

  // Opens the terminal and links `link` to its slave, replacing a symbolic link that is
  // there already. Both descriptors are closed on exec. Our own descriptor of the slave
  // keeps the terminal out of its hang-up state while the program has the port closed.
  LinkedPty(std::string link, Options options);
  explicit LinkedPty(std::string link) : LinkedPty(std::move(link), Options{}) {}
  ~LinkedPty();
  LinkedPty(const LinkedPty&) = delete;
  LinkedPty& operator=(const LinkedPty&) = delete;

  // False when the terminal or the link could not be made; Error() says why.
  bool Ready() const { return error_.empty(); }
  const std::string& Error() const { return error_; }

  int Master() const { return master_; }
  int Slave() const { return slave_; }
  const std::string& SlaveName() const { return slaveName_; }

  // Closes our side of the terminal, as a modem that goes away does; the link stays.
  void CloseMaster();
  void CloseSlave();
  // Removes the link while it still leads to this terminal.
  void Unlink() const;

 private:
  std::string link_;
  std::string slaveName_;
  std::string error_;
  int master_ = -1;
  int slave_ = -1;
};

}  // namespace zv
