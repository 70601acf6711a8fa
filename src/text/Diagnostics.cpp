#include "text/Diagnostics.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace zv::diag {
namespace {

struct Output {
  std::mutex m;
  std::condition_variable queued;   // wakes the writer
  std::condition_variable written;  // wakes a flush
  std::string queue;
  std::size_t inFlight = 0;  // bytes the writer has taken and is writing
  std::size_t dropped = 0;   // bytes left out since the last note
  bool started = false;
};

// Never freed: the writer may still be inside write() while the process ends.
Output& State() {
  static Output* const output = new Output;
  return *output;
}

void WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // a closed pipe, a full disk: nobody is left to tell
    }
  }
}

[[noreturn]] void Writer() {
  Output& o = State();
  std::unique_lock lock(o.m);
  for (;;) {
    o.queued.wait(lock, [&] { return !o.queue.empty(); });
    std::string chunk;
    chunk.swap(o.queue);
    o.inFlight = chunk.size();
    lock.unlock();
    WriteAll(chunk);
    lock.lock();
    o.inFlight = 0;
    o.written.notify_all();
  }
}

std::string DroppedNote(std::size_t bytes) {
  return "(" + std::to_string(bytes) +
         " bytes of diagnostics dropped: standard error did not keep up)\n";
}

// Under the lock: a note of what was dropped goes before what comes next.
void QueueDroppedNote(Output& o) {
  if (o.dropped == 0) return;
  o.queue += DroppedNote(o.dropped);
  o.dropped = 0;
}

// A child of fork() has no writer, and what its parent has queued is the parent's.
void BeforeFork() {
  State().m.lock();
}
void AfterForkInParent() {
  State().m.unlock();
}
void AfterForkInChild() {
  Output& o = State();
  o.queue.clear();
  o.inFlight = 0;
  o.dropped = 0;
  o.started = false;
  o.m.unlock();
}

// Under the lock: the writer runs from the first line on. False when no thread can be
// had; the line is then written at once.
bool StartWriter(Output& o) {
  if (o.started) return true;
  static const bool forkHandled =
      pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild) == 0;
  if (!forkHandled) return false;
  try {
    std::thread(Writer).detach();
  } catch (const std::system_error&) {
    return false;
  }
  o.started = true;
  return true;
}

// The normal end of the program lets everything queued go out.
struct AtEnd {
  ~AtEnd() { Flush(std::chrono::milliseconds::max()); }
} atEnd;

}  // namespace

void WriteLine(std::string_view line) {
  Output& o = State();
  std::unique_lock lock(o.m);
  if (!StartWriter(o)) {
    lock.unlock();
    WriteAll(std::string(line) + '\n');
    return;
  }
  const std::size_t note = o.dropped > 0 ? DroppedNote(o.dropped).size() : 0;
  if (o.queue.size() + note + line.size() + 1 > kQueueBytes) {
    o.dropped += line.size() + 1;
    return;
  }
  QueueDroppedNote(o);
  o.queue += line;
  o.queue += '\n';
  o.queued.notify_one();
}

bool Flush(std::chrono::milliseconds most) {
  Output& o = State();
  std::unique_lock lock(o.m);
  if (!o.started) return true;
  if (o.dropped > 0) {
    QueueDroppedNote(o);
    o.queued.notify_one();
  }
  const auto done = [&] { return o.queue.empty() && o.inFlight == 0; };
  if (most == std::chrono::milliseconds::max()) {
    o.written.wait(lock, done);
    return true;
  }
  return o.written.wait_for(lock, most, done);
}

}  // namespace zv::diag
