// A network of this process's own (a new network namespace with its
// loopback up), so that a test may serve on any loopback port, the port
// mapper's 111 too, without meeting the machine's services or another
// test's. Made by root, or by anyone where user namespaces are allowed.
#pragma once

#include <string>

// True once this process is in a network of its own; false with why.
// Call it before the test starts a thread.
bool EnterPrivateLoopback(std::string& why);
