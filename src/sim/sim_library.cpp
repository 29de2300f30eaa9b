// Keeps the simulated-radio library non-empty while it grows.
