// Opening the files the program reads and the log it appends to, in the
// forms every caller needs: close-on-exec (a child such as the pager
// inherits none of them), no open that blocks on a FIFO or a device,
// nothing read but a regular file (or a pipe where the caller allows one),
// and a log path that cannot be a link planted by another user. Owns the
// descriptors that probereadfile keeps; reads nothing process-wide.
#pragma once

#include <cstddef>
#include <cstdio>

// errno values of our own beside the C library's, for the texts of
// fileerrortext: a path that names no regular file, and a log path that is
// another user's symbolic link in a shared directory.
enum { file_notregular = -1, file_plantedlink = -2 };

// The text for an errno value as set by the functions below: the C
// library's text, or "not a regular file" and "symbolic link owned by
// another user in a shared directory" for the two values above.
const char *fileerrortext(int error);

// Opens path for reading (binary: the reader takes CR LF itself). The open
// never waits: a FIFO without a writer or a device does not block it. A
// directory fails with EISDIR; anything else but a regular file fails with
// file_notregular, except a pipe when allowpipe is 1 (a file named on the
// command line may be a process substitution), which is then read with
// blocking reads. Null with errno set on failure.
FILE *openreadfile(const char *path, int allowpipe);

// The same open, checks and errno values as openreadfile, giving the file
// descriptor itself (-1 on failure), for a reader that takes the file in
// large blocks and needs no stream buffer of its own. *pipe (when not
// null) is set to 1 for a pipe, 0 for a regular file. A descriptor that
// probereadfile kept for the same path text is taken instead of a new
// open.
int openreadfd(const char *path, int allowpipe, int *pipe = nullptr);
// 1 when path opens as openreadfd(path, 0) opens it, else 0 with errno set
// as openreadfd sets it. While keepprobes is on, the descriptor stays open
// for the openreadfd of the same path that usually follows (start-up looks
// for each data file, then reads it), which then needs no open of its own;
// at most four are kept. Fatal "(probereadfile)" on allocation failure.
int probereadfile(const char *path);
// Turns the keeping of probed descriptors on (1) or off (0); off closes
// every kept descriptor that no open has taken. Start-up keeps them from
// its first search to the end of reading the data files.
void keepprobes(int on);
// Reads into buf until n bytes are read or the file ends, taking short
// reads (a pipe's, or a file system's that gives less than asked) and
// interrupted calls in its stride. The count read: less than n only at the
// end of the file or on a read error; *error receives 0, or the errno of
// the read that failed (the bytes before it are counted all the same).
size_t readfd(int fd, char *buf, size_t n, int *error);
// Moves the position of a regular file back by n bytes, so that the next
// read gives them again. 0, or -1 with errno set.
int unreadfd(int fd, size_t n);
void closefd(int fd);

// Opens the log file for appending, creating it with mode 0666 less the
// umask. A path whose last component is a symbolic link is followed only
// where the kernel's protected_symlinks rule would follow it: not when the
// link lies in a world-writable sticky directory (such as /tmp) and belongs
// neither to the user nor to the directory's owner (errno
// file_plantedlink). A directory fails with EISDIR. The open does not wait
// on a FIFO without a reader. Null with errno set on failure.
FILE *openlogfile(const char *path);
