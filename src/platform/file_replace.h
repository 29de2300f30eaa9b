// Writing a whole file in one step, never through a link: the bytes go to a
// new file made beside it (exclusively; a link or file left under that name
// is taken away, never followed), which is synced and then renamed into the
// file's place. The tools' output files are written so.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// False with why set, in words for a person: "it is a link, not a file"
// (a link, directory or device in path's place is refused and left as it
// is), "it cannot be written"; a failure leaves the file as it was.
bool ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& why);
