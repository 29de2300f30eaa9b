/*
 * Builds the status line that names a place and its trouble; a printer's cause is first turned
 * into a text in the configured language.
 */
#include "files/place_line.h"

#include "files/texts.h"

std::string PlaceLine(std::string place, std::string_view cause) {
  for (char& c : place) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  // The 2 stands for the blanks around the place. A cause of 15 characters leaves room for 20, so
  // a path of 30 keeps its last 18 behind "..".
  const size_t room = 37 - 2 - cause.size();
  if (place.size() > room) place = ".." + place.substr(place.size() - (room - 2));
  return " " + place + " " + std::string(cause);
}

std::string PrinterProblemLine(const PrinterProblem& problem) {
  // CannotOpen keeps this general wording; the other causes replace it or return early.
  TextId cause = TextId::printer_cannot_open;
  switch (problem.cause) {
    case PrinterCause::None:
      return "";
    case PrinterCause::Missing:
      cause = TextId::folder_missing;
      break;
    case PrinterCause::NotWritable:
      cause = TextId::folder_not_writable;
      break;
    case PrinterCause::InUse:
      cause = TextId::printer_in_use;
      break;
    case PrinterCause::Folder:
      cause = TextId::printer_is_folder;
      break;
    case PrinterCause::NotConnected:
      cause = TextId::printer_not_connected;
      break;
    case PrinterCause::Link:
      cause = TextId::printer_is_link;
      break;
    case PrinterCause::CannotOpen:
      break;
  }
  return PlaceLine(problem.path, Say(cause));
}
