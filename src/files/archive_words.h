// Why an archive file is not taken, in the configured language.
#pragma once

#include <string>

#include "files/block_archive.h"

// The words for the terminal in UTF-8, e.g. "its checksum does not match its
// block"; "" when the fault is None.
std::string ArchiveProblemSentence(const ArchiveProblem& problem);
