// Every open of the programs. Each call carries O_NOCTTY, so that a terminal
// met where a file was expected never becomes the controlling terminal of a
// program that leads its session, and (but for open_devnull) O_CLOEXEC.
// Reads and locks open non-blocking, so that neither a FIFO nor a device
// makes them wait, and take only the kind of file they expect, as fstat()
// on the opened descriptor tells (symbolic links are followed unless said
// otherwise): whoever can write the directory can put anything there.
// A regular file's descriptor is left non-blocking: its reads never wait.
//
// Each returns a descriptor, or -1 with errno: EINVAL for a file of another
// kind, otherwise from open() (EINTR retried) or fstat(). A successful call
// leaves errno as it was.
#pragma once

// A regular file, read-only.
int openc_read(char const* path);
// The same, path relative to the directory open on dirfd.
int openc_readat(int dirfd, char const* path);
// A directory, read-only, to open files relative to it. Anything else fails
// with ENOTDIR before it is opened (O_DIRECTORY).
int openc_dir(char const* path);
// A lock file, which must be a regular file. Shared: read-only, and it must
// exist. Exclusive: read-write, created when missing (mode 0644 less the
// umask) and emptied, but never through a symbolic link in its last
// component (ELOOP), nor when the file has another name (EMLINK, a hard
// link): emptying it would empty whatever file the link names.
int openc_lock(char const* path, int exclusive);
// /dev/null, write-only when wronly and read-only otherwise, and inherited
// by the programs run from here (no close-on-exec): the filler of a closed
// standard descriptor (fd_std_fill).
int open_devnull(int wronly);
