/*
 * Turns the fault that decoding or checking an archive came to into one sentence.
 */
#include "files/archive_words.h"

#include "base/hex_text.h"
#include "files/texts.h"

std::string ArchiveProblemSentence(const ArchiveProblem& problem) {
  switch (problem.fault) {
    case ArchiveFault::None:
      break;
    case ArchiveFault::NotAnArchive:
      return SayUtf8(TextId::archive_not_an_archive);
    case ArchiveFault::WrongLength:
      return SayUtf8(TextId::archive_wrong_length);
    case ArchiveFault::NotArchivedBlock:
      return SayUtf8(TextId::archive_not_archived_block,
                     {{"length", std::to_string(problem.length)}, {"address", Hex4(problem.address)}});
    case ArchiveFault::ChecksumMismatch:
      return SayUtf8(TextId::archive_checksum_mismatch);
  }
  // None ends here through its break. With no default case, a compiler that checks enum switches
  // can point out a fault added without words.
  return "";
}
