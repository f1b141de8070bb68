// The C run-time's low-level file calls (open, read, lseek, write, close) on Windows and,
// for the native fuzzing build, on POSIX, where there is no binary mode to ask for.
#pragma once
#include <fcntl.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#ifndef O_BINARY
#define O_BINARY 0
#endif
#endif
