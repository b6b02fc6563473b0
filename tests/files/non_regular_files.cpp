/*
 * Makes a socket file by binding alone: nothing listens on it.
 */
#include "non_regular_files.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

bool make_socket(const std::string& path) {
  sockaddr_un address{};
  // Strictly shorter, so the zeroed array keeps a null after the copied path.
  if (path.size() >= sizeof address.sun_path) return false;
  const int s = socket(AF_UNIX, SOCK_STREAM, 0);
  if (s < 0) return false;
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, path.size());
  const bool bound = bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(s);
  return bound;
}
