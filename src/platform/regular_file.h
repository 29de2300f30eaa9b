// Opening only ordinary files where a file is expected: a directory, FIFO,
// socket or device given in its place is refused at once, never waited on
// or read without end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Opens path with the open(2) flags given; a FIFO is opened without waiting
// for a writer. The descriptor of a regular file, or -1 with errno set
// (EISDIR for a directory, EINVAL for anything else that is not a regular
// file).
int OpenRegularFile(const std::string& path, int flags);

// What path is when it is not a regular file: "a directory", "a FIFO",
// "a device", "a socket"; "" for a regular file or one that cannot be looked at.
std::string NotRegularFileKind(const std::string& path);

// The same for the name itself, never following a link: "a link" (dangling
// or not), "a directory", ...; "" for a regular file or when nothing is there.
std::string NotRegularFileKindNoFollow(const std::string& path);

// Reads the whole of the regular file path when it holds at most maxBytes.
// False with why set otherwise, in words for a person: "it is a directory",
// "it is larger than 550 bytes", "no such file or directory".
bool ReadRegularFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes, std::string& why);
