#pragma once
// The C run-time's low-level file functions as the engine calls them. Flags
// have the run-time's values and are translated; failures set errno (EACCES
// for a sharing violation, EMFILE, ENOSPC, ENOENT as the system reports).
// Share flags are honoured between opens made through this layer
// (_sopen, _fsopen, CreateFileA), in this and other processes.

#include <cstdint>
#include <cstdio>

inline constexpr int _O_RDONLY = 0x0000;
inline constexpr int _O_WRONLY = 0x0001;
inline constexpr int _O_RDWR = 0x0002;
inline constexpr int _O_APPEND = 0x0008;
inline constexpr int _O_CREAT = 0x0100;
inline constexpr int _O_TRUNC = 0x0200;
inline constexpr int _O_EXCL = 0x0400;
inline constexpr int _O_TEXT = 0x4000;
inline constexpr int _O_BINARY = 0x8000;
inline constexpr int _O_NOINHERIT = 0x0080;
inline constexpr int _O_SEQUENTIAL = 0x0020;
inline constexpr int _O_RANDOM = 0x0010;

inline constexpr int _SH_DENYRW = 0x10;
inline constexpr int _SH_DENYWR = 0x20;
inline constexpr int _SH_DENYRD = 0x30;
inline constexpr int _SH_DENYNO = 0x40;

inline constexpr int _S_IREAD = 0x0100;
inline constexpr int _S_IWRITE = 0x0080;

int _open(const char* path, int flags, int mode = _S_IREAD | _S_IWRITE);
int _sopen(const char* path, int flags, int share, int mode = _S_IREAD | _S_IWRITE);
// fopen with share flags.
FILE* _fsopen(const char* path, const char* mode, int share);
int _close(int fd);
int _read(int fd, void* buffer, unsigned size);
int _write(int fd, const void* buffer, unsigned size);
long _lseek(int fd, long offset, int origin);
std::int64_t _lseeki64(int fd, std::int64_t offset, int origin);
long _tell(int fd);
long _filelength(int fd);
std::int64_t _filelengthi64(int fd);
int _chsize(int fd, long size);
int _commit(int fd);
int _unlink(const char* path);
int _access(const char* path, int mode);
