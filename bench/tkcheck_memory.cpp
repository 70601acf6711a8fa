// Prints the peak memory of tkcheck, of tkcheck --list and of the program on profiles of
// several shapes and sizes, beside the profile's size. Figures only; nothing is asserted.
//
//   build/tkcheck_memory [megabytes...]     (default: 10 50)
//
// It runs tkcheck and zi-virizadered from its own folder; the program runs batch D on
// the offscreen platform, through a link in a scratch folder that holds the profile.
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Sections of 100 keys each, as a catalogue split by groups would be.
std::string ManySections(std::size_t bytes) {
  std::string s = "[Allgemein]\r\nName=Gross\r\n[Funktionen]\r\nA=1\r\n";
  for (int section = 0; s.size() < bytes; ++section) {
    s += "[Teil " + std::to_string(section) + "]\r\n";
    for (int key = 0; key < 100; ++key)
      s += "Schluessel" + std::to_string(key) + "=Wert " + std::to_string(section) + "\r\n";
  }
  return s;
}

// One catalogue of functions, far past the 8192 bytes of names that are read.
std::string OneCatalogue(std::size_t bytes) {
  std::string s = "[Allgemein]\r\nName=Gross\r\n[Variablen]\r\nZiel={?Ziel}\r\n[Funktionen]\r\n";
  for (int f = 0; s.size() < bytes; ++f)
    s += "Funktion " + std::to_string(f) + "=*21*{=Ziel}#" + std::to_string(f) + "\r\n";
  return s;
}

// Long comment lines, which every reader passes over.
// Many small sections, each a header to compare with all the others.
std::string ManyHeaders(std::size_t bytes) {
  std::string s = "[Allgemein]\r\n[Funktionen]\r\nA=1\r\n";
  for (int section = 0; s.size() < bytes; ++section) s += "[S" + std::to_string(section) + "]\r\n";
  return s;
}

std::string Comments(std::size_t bytes) {
  std::string s = "[Allgemein]\r\n[Funktionen]\r\nA=1\r\n";
  const std::string line = ";" + std::string(998, 'k') + "\r\n";
  while (s.size() < bytes) s += line;
  return s;
}

struct Shape {
  const char* name;
  std::string (*make)(std::size_t bytes);
};

// Writes the shape's profile of about bytes to path, from a child process: what this
// process once held, its allocator would keep, and the runs forked from it would count.
void WriteProfile(const std::string& path, const Shape& shape, std::size_t bytes) {
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << shape.make(bytes);
    _exit(0);
  }
  if (pid > 0) waitpid(pid, nullptr, 0);
}

// The peak resident size of the command in kilobytes, -1 when it did not run.
long PeakKb(const std::vector<std::string>& argv, const std::string& dir) {
  std::fflush(stdout);  // the child would write what is buffered once more
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    std::FILE* null = std::freopen("/dev/null", "w", stdout);
    if (null == nullptr || std::freopen("/dev/null", "w", stderr) == nullptr) _exit(127);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 127)
    return -1;
  return usage.ru_maxrss;
}

// Megabytes, and how many times the file's size they are.
std::string Figure(long kb, double fileMb) {
  if (kb < 0) return "-";
  char text[32];
  const double mb = static_cast<double>(kb) / 1024.0;
  std::snprintf(text, sizeof text, "%7.1f (%4.1fx)", mb, mb / fileMb);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::stoul(argv[i]));
  if (sizes.empty()) sizes = {10, 50};
  const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
  char pattern[] = "/tmp/zv-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const fs::path dir = pattern;
  fs::create_symlink(bin / "zi-virizadered", dir / "zi-virizadered");
  const std::string profile = (dir / "Dralvent.INI").string();
  const Shape shapes[] = {{"sections", ManySections},
                          {"catalogue", OneCatalogue},
                          {"headers", ManyHeaders},
                          {"comments", Comments}};

  std::printf("%-10s %8s %14s %14s %14s\n", "shape", "file MB", "tkcheck MB", "--list MB",
              "program MB");
  for (const std::size_t mb : sizes) {
    for (const Shape& shape : shapes) {
      WriteProfile(profile, shape, mb << 20);
      const double fileMb = static_cast<double>(fs::file_size(profile)) / (1024.0 * 1024.0);
      const long check = PeakKb({(bin / "tkcheck").string(), profile}, dir.string());
      const long list = PeakKb({(bin / "tkcheck").string(), "--list", profile}, dir.string());
      const long program = PeakKb({(dir / "zi-virizadered").string(), "D", "1"}, dir.string());
      std::printf("%-10s %8.1f %14s %14s %14s\n", shape.name, fileMb, Figure(check, fileMb).c_str(),
                  Figure(list, fileMb).c_str(), Figure(program, fileMb).c_str());
    }
  }
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return 0;
}
