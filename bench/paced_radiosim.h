// The benchmarks' radio: radiosim at the line's own pace, on a
// pseudo-terminal whose path it prints first.
#pragma once

#include <poll.h>
#include <spawn.h>
#include <unistd.h>

#include <string>

extern char** environ;

// Starts it and puts its device path in device; its pid, or 0 when it could
// not be started.
inline pid_t StartRadiosim(std::string& device) {
  const std::string path = std::string(VX_BINARY_DIR) + "/tools/radiosim/radiosim";
  int out[2];
  if (pipe(out) != 0) return 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("--pace"), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  pollfd fd = {out[0], POLLIN, 0};
  char c = 0;
  while (pid > 0 && poll(&fd, 1, 5000) > 0 && read(out[0], &c, 1) == 1 && c != '\n') device += c;
  close(out[0]);
  return pid;
}
