// Timing helpers shared by the benchmark programs.
#pragma once
#include <windows.h>
#include <algorithm>
#include <functional>
#include <vector>

namespace bench {

// Wall-clock seconds taken by f.
inline double Seconds(const std::function<void()>& f) {
    LARGE_INTEGER freq, a, b;
    ::QueryPerformanceFrequency(&freq);
    ::QueryPerformanceCounter(&a);
    f();
    ::QueryPerformanceCounter(&b);
    return static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(freq.QuadPart);
}

inline double Median(std::vector<double> t) {
    std::sort(t.begin(), t.end());
    return t.empty() ? 0 : t[t.size() / 2];
}

}  // namespace bench
