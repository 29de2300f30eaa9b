// Work that must not take longer than its bound whatever it waits on (a
// library call that keeps its own, longer, time-outs): run in a child
// process that is ended by force at the bound.
#pragma once

#include <functional>

// Runs work in a forked child and waits for it at most limitMs; true when
// it ended by itself within that time. Call only where no other thread
// runs (the guardian).
bool RunInChildWithin(int limitMs, const std::function<void()>& work);
