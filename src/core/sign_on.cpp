/*
 * Shows the start page with title, version and build date, waits for a key and clears the region
 * again.
 */
#include <string>

#include "files/model_identity.h"
#include "core/program.h"
#include "files/texts.h"
#include "platform/platform.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"

namespace {

void EmptyLine() { WriteTextLine(" "); }

}  // namespace

void WriteCentredLine(std::string_view text) {
  const BarText line(text);
  // An odd length rounds up: 11 characters get 34 blanks. The line may hold 80 characters at most.
  const int blanks = 40 - (static_cast<int>(line.size()) + 1) / 2;
  WriteText(std::string(static_cast<size_t>(blanks), ' '));
  WriteTextLine(line.view());
}

void ShowSignOn() {
  for (int i = 0; i < 6; ++i) EmptyLine();
  Text<30> line = gIdentity.ModelIdentity.Title;
  WriteCentredLine(line.view());
  EmptyLine();
  line = std::string(Say(TextId::sign_on_version)) + " " + gIdentity.VersionText.str();
  WriteCentredLine(line.view());
  EmptyLine();
  line = gIdentity.BuildDate;
  WriteCentredLine(line.view());
  EmptyLine();
  WriteCentredLine(Say(TextId::press_any_key));
  EmptyLine();
  WriteCentredLine(Say(TextId::makers_notice));

  // Drops keys pressed earlier, which would otherwise dismiss the page at once.
  FlushKeyboard();
  while (!KeyWaiting()) ThePlatform().WaitForKey(1000);
  ReadRawChar();
  // One key can arrive as two raw characters; the second must not reach the next screen.
  if (KeyWaiting()) ReadRawChar();
  ClearRegion();
}
