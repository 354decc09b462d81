// The benchmarks' goals: every bench checks its figures against its goals (bench/README.md
// lists them all), says "met" or "MISSED" for each, and exits 1 when one is missed.
// VORK_BENCH_GOAL_SCALE (default 1) scales every goal: 0.001 makes each a thousand times
// harder, which shows a bench failing on a missed goal.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace bench {

// A figure as the verdict prints it: whole numbers from 1000 up, else four digits.
inline const char* Figure(double value, char (&text)[32]) {
    std::snprintf(text, sizeof text, value >= 1000 ? "%.0f" : "%.4g", value);
    return text;
}

inline double GoalScale() {
    const char* text = std::getenv("VORK_BENCH_GOAL_SCALE");
    const double scale = text ? std::atof(text) : 1.0;
    return scale > 0 ? scale : 1.0;
}

// Prints the verdict on a figure that must stay at or below `goal` (a time, a ratio, a size);
// true when it did.
inline bool AtMost(const char* what, double value, double goal, const char* unit) {
    const double scaled = goal * GoalScale();
    const bool met = value <= scaled;
    char a[32], b[32];
    std::printf("  goal %s: %s %s, at most %s %s: %s\n", what, Figure(value, a), unit, Figure(scaled, b), unit,
                met ? "met" : "MISSED");
    return met;
}

// The same for a figure that must reach `goal` (a rate).
inline bool AtLeast(const char* what, double value, double goal, const char* unit) {
    const double scaled = goal / GoalScale();
    const bool met = value >= scaled;
    char a[32], b[32];
    std::printf("  goal %s: %s %s, at least %s %s: %s\n", what, Figure(value, a), unit, Figure(scaled, b), unit,
                met ? "met" : "MISSED");
    return met;
}

// A wrong result: said on standard error; the bench then exits 1 without timing it.
inline int WrongOutput(const char* what) {
    std::fprintf(stderr, "FAILED: %s\n", what);
    return 1;
}

}  // namespace bench
