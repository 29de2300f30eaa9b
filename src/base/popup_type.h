// The key choices of a popup box.
#pragma once

enum PopupType : int {
  PopupContinueOrQuit = -1,   // F2 CONTINUE, F10 QUIT
  PopupContinue = 0,          // F2 CONTINUE
  PopupContinueOrAbort = 1,   // F2 CONTINUE, F10 ABORT
  PopupRetryOrAbort = 2,      // F2 RETRY, F10 ABORT
  PopupAbort = 3,             // F10 ABORT
  PopupAbortOrShiftF10 = 4,   // F10 ABORT shown; F2 and Shift+F10 (or Ctrl+Q) accepted too
};
