// Damage for the readers of stored files: deterministic mutations of a real sample, so that a
// failure names its seed and mutation number and can be replayed. A file is truncated, gets
// random bytes, NUL bytes, a very long line, a byte-order mark of another encoding, CR-only or
// LF-only line ends, a region lost or repeated; a registry value gets another type or size.
#pragma once
#include <windows.h>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace kestest {

class Mutator {
public:
    explicit Mutator(uint32_t seed) : random_(seed), seed_(seed) {}
    // One damaged copy of the sample (one to three damages at once).
    std::string Mutate(const std::string& sample);
    // What the last Mutate did, for a failure message ("seed 7 #12: truncated, NUL bytes").
    const std::string& Last() const { return last_; }
    // A number in [0, n).
    uint32_t Below(uint32_t n) { return n ? static_cast<uint32_t>(random_() % n) : 0; }

    // A registry value of another type, size or content than a reader expects.
    struct Value {
        DWORD type = REG_NONE;
        std::vector<BYTE> data;
    };
    Value MutateValue(const Value& sample);

private:
    void MutateOnce(std::string& s);
    std::mt19937 random_;
    uint32_t seed_;
    uint32_t count_ = 0;
    std::string last_;
};

// Runs `check` on `count` mutations of each sample with the seed; stops at the first failure a
// check reports through gtest (so one broken reader gives one message, with the mutation that
// broke it). Also fails when one mutation takes longer than `slowMs` or the process's memory
// grows by more than `memoryLimitMb` over the run.
void FuzzSamples(const std::vector<std::string>& samples, uint32_t seed, int count,
                 const std::function<void(const std::string& damaged, Mutator& m)>& check, DWORD slowMs = 5000,
                 size_t memoryLimitMb = 256);

// The process's private memory in bytes.
size_t ProcessMemoryBytes();

// Every file below a folder (relative paths, upper-cased), to see that nothing was removed.
std::vector<std::wstring> FilesBelow(const std::wstring& folder);

}  // namespace kestest
