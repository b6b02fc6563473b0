/*
 * Parses lists of KEY@N and types the keys by running xdotool on a thread of their own. Each frame
 * read reaches frame_read(), which moves the keys that have come due from the sorted list into a
 * queue and wakes type_keys(); that loop runs one xdotool at a time and waits for it to end. The
 * mutex guards what the two sides share: the queue, the stop flag and the pid of the running
 * xdotool. The destructor sets the flag, ends that process and joins the thread.
 */
#include "keys.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace {

constexpr uint64_t kSamplesPerCapture = 1001;

double seconds_now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The environment of xdotool: the simulator's, with the program's display.
std::vector<std::string> environment_with_display(const std::string& display) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) {
    // An inherited DISPLAY is left out, since a list with two entries of that name would leave it
    // open which one xdotool sees.
    if (!std::string_view(*entry).starts_with("DISPLAY=")) env.emplace_back(*entry);
  }
  env.push_back("DISPLAY=" + display);
  return env;
}

}  // namespace

// Cuts one item after another off the front. What follows a last comma is an item too, so "0@60,"
// ends in an empty one and is refused, as is an empty text.
std::vector<KeyPress> parse_key_presses(std::string_view text) {
  std::vector<KeyPress> keys;
  while (true) {
    const auto comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    // The last '@' divides the item, so "a@b@5" is key "a@b" at 5.
    const auto at = item.rfind('@');
    const std::string_view key = at == std::string_view::npos ? item : item.substr(0, at);
    const std::string_view read = at == std::string_view::npos ? "" : item.substr(at + 1);
    uint64_t number = 0;
    const auto [end, error] = std::from_chars(read.data(), read.data() + read.size(), number);
    // from_chars() stops without an error at a character it cannot use, so the end is compared
    // too: "60x" would otherwise pass as 60.
    if (key.empty() || read.empty() || error != std::errc() || end != read.data() + read.size() ||
        number == 0) {
      throw std::invalid_argument("--keys: \"" + std::string(item) +
                                  "\" is not KEY@N (N a frame read from 1)");
    }
    keys.push_back({std::string(key), number});
    if (comma == std::string_view::npos) return keys;
    text.remove_prefix(comma + 1);
  }
}

KeyTyper::KeyTyper(std::vector<KeyPress> keys, std::string display, KeysAt at)
    : keys_(std::move(keys)), at_(at), display_(std::move(display)) {
  // frame_read() looks only at the next key, so the list must be in order of N; a stable sort
  // keeps keys with the same N as they were given.
  std::stable_sort(keys_.begin(), keys_.end(),
                   [](const KeyPress& a, const KeyPress& b) { return a.read < b.read; });
  if (!keys_.empty()) thread_ = std::thread(&KeyTyper::type_keys, this);
}

KeyTyper::~KeyTyper() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // A key still waiting for its window when the program has ended is not typed.
    if (typing_ > 0) kill(typing_, SIGTERM);
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  if (status_shown_) fputc('\n', stderr);
}

void KeyTyper::frame_read(uint64_t read, long frame) {
  // keys_ and at_ do not change after construction, so they are read here without the lock.
  if (keys_.empty()) return;
  if (at_ == KeysAt::frame && frame < 0) return;  // nothing served: no frame has come
  const uint64_t now = at_ == KeysAt::read ? read : static_cast<uint64_t>(frame);
  std::lock_guard lock(mutex_);
  bool due = false;
  // With keys at 60, 60 and 90, a call with 75 queues the first two and leaves next_due_ at 2.
  for (; next_due_ < keys_.size() && keys_[next_due_].read <= now; ++next_due_) {
    queue_.push_back(keys_[next_due_]);
    typed_at_read_ = read;
    due = true;
  }
  if (due) wake_.notify_all();
  show_status(read);
}

// Called with mutex_ held.
void KeyTyper::show_status(uint64_t read) {
  if (!isatty(STDERR_FILENO)) return;
  // The latest key typed, and how far the capture it started has come: one sample a pass.
  const KeyPress* last = next_due_ > 0 ? &keys_[next_due_ - 1] : nullptr;
  // A key queued at read 60 counts as capturing up to read 1061; typed_at_read_ is never later
  // than read, so the unsigned difference does not wrap.
  const bool capturing = last && read - typed_at_read_ <= kSamplesPerCapture;
  if (!capturing && next_due_ == keys_.size()) {
    if (status_shown_) {
      fprintf(stderr, "\r\033[Khandglow-sim: read %llu | all keys typed\n",
              static_cast<unsigned long long>(read));
      status_shown_ = false;
    }
    return;
  }
  const double now = seconds_now();
  if (status_shown_ && now - status_at_ < 0.25) return;
  status_at_ = now;
  status_shown_ = true;
  // Short enough for one line of a narrow terminal, which "\r" alone can rewrite.
  std::string text = "handglow-sim: read " + std::to_string(read);
  if (capturing) {
    text += " | key " + last->key + ": ~" + std::to_string(read - typed_at_read_) + "/" +
            std::to_string(kSamplesPerCapture) + " samples";
  }
  if (next_due_ < keys_.size()) {
    text += " | next " + keys_[next_due_].key + "@" + (at_ == KeysAt::frame ? "frame " : "") +
            std::to_string(keys_[next_due_].read);
  }
  // Back to the line's start, so that the program's own lines write over it.
  fprintf(stderr, "\r\033[K%s\r", text.c_str());
}

void KeyTyper::type_keys() {
  const auto env = environment_with_display(display_);
  std::vector<char*> envp;
  // These pointers reach into env, which must stay unchanged for as long as the thread spawns
  // processes.
  for (const auto& item : env) envp.push_back(const_cast<char*>(item.c_str()));
  envp.push_back(nullptr);
  while (true) {
    KeyPress press;
    {
      std::unique_lock lock(mutex_);
      // The condition is tested before sleeping, so a key queued while xdotool was running is not
      // missed.
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      press = queue_.front();
      queue_.pop_front();
    }
    // --sync: a key due before the window shows waits for it.
    std::vector<std::string> words{"xdotool", "search", "--sync", "--name", "^ori_image$",
                                   "windowfocus", "--sync", "key", press.key};
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    {
      // Held from the test of stopping_ until typing_ is set, so that the destructor either
      // prevents the start or finds a pid to end.
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      const int spawned = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data());
      if (spawned != 0) {
        fprintf(stderr, "\nhandglow-sim: cannot run xdotool to type %s: %s\n", press.key.c_str(),
                strerror(spawned));
        return;
      }
      typing_ = pid;
    }
    int status = 0;
    // Waits without the lock, which frame_read() and the destructor need meanwhile.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::lock_guard lock(mutex_);
    typing_ = -1;
    // An xdotool ended by the destructor is not reported as a failure.
    if (stopping_) return;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      fprintf(stderr, "\nhandglow-sim: xdotool could not type %s into ori_image\n",
              press.key.c_str());
    }
  }
}
