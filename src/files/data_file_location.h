// Where a shipped data file (model definitions, help) is opened from.
#pragma once

#include <string>

// The name itself when the current directory holds the file; otherwise the
// installed copy when there is one; otherwise the name, so that a missing
// file is reported by the name the user knows.
std::string LocateDataFile(const std::string& name);
// The installed data directory; tests point it elsewhere.
void SetInstalledDataDirectory(const std::string& dir);
const std::string& InstalledDataDirectory();
// The installed data directory back to the one the program was built for.
void ResetDataFileLocation();
// A package unpacked away from its prefix (dpkg -x into a scratch root, a
// copy under /opt) keeps its data files beside its programs, in
// ../share/vxtool: that folder becomes the installed one when the folder the
// program was built for is missing.
void UseDataFilesBesideTheProgram();
