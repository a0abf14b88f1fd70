#pragma once

#include <cstddef>
#include <cstdint>

// The process's resources that each system hands out its own way.
namespace tarvik::sys {

// Raises the process's limit of open files (sockets among them) towards `wanted`; the limit in
// force. Windows sets no such limit on sockets: `wanted` there.
std::size_t RaiseOpenFileLimit(std::size_t wanted);

// Gives the memory that the heap holds free back to the system (glibc keeps it otherwise; other
// heaps give it back by themselves).
void ReturnFreeMemory();

// Makes a connected TCP socket acknowledge what it receives at once rather than after the delay
// (Linux's TCP_QUICKACK, which lasts until the next delayed acknowledgement); nothing where the
// system has no such option.
void AcknowledgeAtOnce(intptr_t socket);

} // namespace tarvik::sys
