// How a status message shows: steady or blinking, and whether it stays or is
// cleared after a pause. Shared by the screens that draw the status line and
// the layers below them that report one.
#pragma once

enum class Blink : bool { No, Yes };
// Pause: the call waits about two seconds and clears the area (the texts stay).
enum class ClearAfter : bool { No, Pause };
