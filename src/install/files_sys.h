#pragma once

#include <cstdint>
#include <string>

// The few calls of the file layer that each system makes its own way; files.cpp holds the rest.
namespace zarnith::files_sys {

// Asks the system to start writing [offset, offset + length) of the open file to disk, without
// waiting. Only a hint: a later sync still decides, and a system that can't is no failure.
void startWriteBack(int fd, std::uint64_t offset, std::uint64_t length);

// Waits until the write-back already started on the first `length` bytes has finished, so that
// a fast writer never piles up more unwritten data than the disk can take in.
void waitForWriteBack(int fd, std::uint64_t length);

// `count` random lower-case hex digits, for names no other run picks.
std::string randomHex(std::size_t count);

} // namespace zarnith::files_sys
