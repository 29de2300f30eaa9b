/*
 * Moves the calling thread into a fresh network namespace, then switches on its loopback.
 */
#include "private_loopback.h"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool EnterPrivateLoopback(std::string& why) {
  // Without root, a user namespace first gives the rights over the new network.
  if (unshare(CLONE_NEWNET) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
    why = std::string("no network namespace of its own: ") + std::strerror(errno);
    return false;
  }
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq lo{};
  std::strncpy(lo.ifr_name, "lo", IFNAMSIZ - 1);
  // The flags are read first so that adding IFF_UP keeps the others; a failed step skips the rest.
  const bool up = fd >= 0 && ioctl(fd, SIOCGIFFLAGS, &lo) == 0 &&
                  (lo.ifr_flags |= IFF_UP, ioctl(fd, SIOCSIFFLAGS, &lo) == 0);
  // The message is made before close, which could change errno.
  if (!up) why = std::string("the loopback cannot be brought up: ") + std::strerror(errno);
  if (fd >= 0) close(fd);
  return up;
}
