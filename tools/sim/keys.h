// Keys typed into the program's window at chosen frame reads, as a user at the board would
// press them: "--keys=0@60,1@1500".
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct KeyPress {
  std::string key;  // as xdotool names it: "0", "a", "space"
  uint64_t read;    // the frame read after which it is typed, from 1, or the scene's frame
};

// What N of K@N counts: frame reads, or the scene's frames (at the sensor's own pace a frame
// is read many times over, so a key meant for a pose of the scene is given by its frame).
enum class KeysAt { read, frame };

// Parses "K@N,..." in the order given; throws std::invalid_argument with a message.
std::vector<KeyPress> parse_key_presses(std::string_view text);

// Types each key once its frame read has happened, in order, on its own thread, so that the
// emulated bus never waits for the X server. While keys are due or a capture they started is
// under way, and standard error is a terminal, a status line there counts the frame reads.
class KeyTyper {
 public:
  KeyTyper(std::vector<KeyPress> keys, std::string display, KeysAt at = KeysAt::read);
  ~KeyTyper();
  KeyTyper(const KeyTyper&) = delete;
  KeyTyper& operator=(const KeyTyper&) = delete;

  // Called by the board after every frame read, with its number and the scene's frame it
  // served (-1 for none).
  void frame_read(uint64_t read, long frame);

 private:
  void type_keys();
  void show_status(uint64_t read);

  std::vector<KeyPress> keys_;
  KeysAt at_;
  uint64_t typed_at_read_ = 0;  // the frame read after which the latest key was typed
  std::string display_;
  size_t next_due_ = 0;  // the first key whose frame read has not come yet
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<KeyPress> queue_;
  bool stopping_ = false;
  pid_t typing_ = -1;  // the xdotool under way
  bool status_shown_ = false;
  double status_at_ = 0;
  std::thread thread_;
};
