// Input: pairs of bytes, the milliseconds since the previous byte and the
// byte the terminal sent. The decoder gives whole PC keys (an extended key
// is 0 and a scan code that is not 0), asks to wait no longer than a lone
// Esc waits, and has nothing left waiting once that time has passed.
#include <cstddef>
#include <cstdint>

#include "platform/posix/terminal_keys.h"

namespace {

void TakeKeys(TerminalKeyDecoder& decoder) {
  while (decoder.HasOutput()) {
    if (decoder.PopOutput() != 0) continue;
    if (!decoder.HasOutput() || decoder.PopOutput() == 0) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<KeyBinding> bindings = FallbackKeyBindings();
  TerminalKeyDecoder decoder(bindings);
  uint64_t now = 0;
  for (size_t i = 0; i + 1 < size; i += 2) {
    now += data[i];
    decoder.Expire(now);
    decoder.Feed(data[i + 1], now);
    const int wait = decoder.MsUntilExpiry(now);
    if (wait < -1 || wait > TerminalKeyDecoder::kEscapeWaitMs) __builtin_trap();
    TakeKeys(decoder);
  }
  now += TerminalKeyDecoder::kEscapeWaitMs;
  decoder.Expire(now);
  if (decoder.MsUntilExpiry(now) != -1) __builtin_trap();
  TakeKeys(decoder);
  return 0;
}
