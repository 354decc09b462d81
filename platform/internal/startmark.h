/*
 * Prints a label to stderr with the milliseconds since VORK_T0, a monotonic-clock time; unset,
 * nothing is printed.
 */
#pragma once
#include <cstdio>
#include <cstdlib>
#include <ctime>
inline void StartMark(const char* what) {
    static const char* t0 = std::getenv("VORK_T0");
    if (!t0) return;
    timespec ts; clock_gettime(CLOCK_MONOTONIC, &ts);
    double now = ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
    std::fprintf(stderr, "%7.2f %s\n", now - std::atof(t0), what);
}
