#pragma once
// What the benchmark programs report about their own process.
#include <sys/resource.h>

namespace r5::bench {

// The process's peak resident memory so far, in MB.
inline double peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

}  // namespace r5::bench
