// What tells one version of a file from the next: its modification time to
// the nanosecond and its size. A file rewritten within the second it was
// first read has another time in nanoseconds, or at least another size, on
// every file system that keeps only seconds.
#pragma once

struct NbxFileStamp {
    long seconds = 0;
    long nanoseconds = 0;
    long long size = 0;

    bool operator==(const NbxFileStamp&) const = default;
};
