#include "tests/support/mutate.h"
#include <gtest/gtest.h>
#include <psapi.h>
#include <algorithm>
#include "core/text.h"

namespace kestest {

void Mutator::MutateOnce(std::string& s) {
    const size_t n = s.size();
    auto at = [&] { return n ? static_cast<size_t>(Below(static_cast<uint32_t>(n + 1))) : 0; };
    switch (Below(13)) {
        case 0: {   // truncated
            s.resize(at());
            last_ += "truncated, ";
            break;
        }
        case 1: {   // random bytes overwritten
            size_t pos = at(), len = 1 + Below(64);
            for (size_t i = 0; i < len && pos + i < s.size(); ++i) s[pos + i] = static_cast<char>(Below(256));
            last_ += "random bytes, ";
            break;
        }
        case 2: {   // NUL bytes
            s.insert(at(), std::string(1 + Below(8), '\0'));
            last_ += "NUL bytes, ";
            break;
        }
        case 3: {   // a very long line
            s.insert(at(), std::string(66000 + Below(40000), static_cast<char>('A' + Below(26))));
            last_ += "very long line, ";
            break;
        }
        case 4: {   // the byte-order mark of another encoding
            static const char* const marks[] = {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF", "\xFF\xFE\0\0", "\0\0\xFE\xFF"};
            static const size_t lengths[] = {3, 2, 2, 4, 4};
            uint32_t k = Below(5);
            s.insert(0, std::string(marks[k], lengths[k]));
            last_ += "byte-order mark, ";
            break;
        }
        case 5: {   // CR-only line ends
            std::string out;
            for (size_t i = 0; i < s.size(); ++i) {
                if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
                out += s[i] == '\n' ? '\r' : s[i];
            }
            s.swap(out);
            last_ += "CR line ends, ";
            break;
        }
        case 6: {   // LF-only line ends
            s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
            last_ += "LF line ends, ";
            break;
        }
        case 7: {   // a region lost
            size_t pos = at(), len = Below(4096);
            if (pos < s.size()) s.erase(pos, std::min(len, s.size() - pos));
            last_ += "region lost, ";
            break;
        }
        case 8: {   // a region repeated
            size_t pos = at(), len = Below(2048);
            if (pos < s.size()) s.insert(at(), s.substr(pos, std::min(len, s.size() - pos)));
            last_ += "region repeated, ";
            break;
        }
        case 9: {   // single bits flipped
            for (uint32_t i = 0, k = 1 + Below(8); i < k && !s.empty(); ++i)
                s[Below(static_cast<uint32_t>(s.size()))] ^= static_cast<char>(1u << Below(8));
            last_ += "bits flipped, ";
            break;
        }
        case 10: {   // nothing but noise
            s.assign(Below(4096), '\0');
            for (auto& c : s) c = static_cast<char>(Below(256));
            last_ += "noise, ";
            break;
        }
        case 11: {   // empty
            s.clear();
            last_ += "empty, ";
            break;
        }
        default: {   // structure characters where text was
            static const char structure[] = "\"[]=,|\\:;@\r\n\t ";
            for (uint32_t i = 0, k = 1 + Below(16); i < k && !s.empty(); ++i)
                s[Below(static_cast<uint32_t>(s.size()))] = structure[Below(sizeof structure - 1)];
            last_ += "structure characters, ";
            break;
        }
    }
}

std::string Mutator::Mutate(const std::string& sample) {
    ++count_;
    last_ = "seed " + std::to_string(seed_) + " #" + std::to_string(count_) + ": ";
    std::string s = sample;
    for (uint32_t i = 0, k = 1 + Below(3); i < k; ++i) MutateOnce(s);
    return s;
}

Mutator::Value Mutator::MutateValue(const Value& sample) {
    ++count_;
    last_ = "seed " + std::to_string(seed_) + " #" + std::to_string(count_) + ": ";
    static const DWORD types[] = {REG_NONE, REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD, REG_DWORD_BIG_ENDIAN,
                                  REG_MULTI_SZ, REG_QWORD, 0x12345};
    Value v = sample;
    switch (Below(5)) {
        case 0:
            v.type = types[Below(9)];
            last_ += "type " + std::to_string(v.type);
            break;
        case 1: {
            static const size_t sizes[] = {0, 1, 2, 3, 5, 7, 9, 16, 65536};
            v.data.resize(sizes[Below(9)], 0x41);
            last_ += "size " + std::to_string(v.data.size());
            break;
        }
        case 2:
            for (auto& b : v.data) b = static_cast<BYTE>(Below(256));
            last_ += "random data";
            break;
        case 3:   // text without its terminator, or with an odd length
            v.type = REG_SZ;
            v.data.assign(1 + Below(40), static_cast<BYTE>('0' + Below(10)));
            last_ += "unterminated text";
            break;
        default: {
            v.type = types[Below(9)];
            v.data.resize(Below(12));
            for (auto& b : v.data) b = static_cast<BYTE>(Below(256));
            last_ += "type " + std::to_string(v.type) + " with random data";
            break;
        }
    }
    return v;
}

size_t ProcessMemoryBytes() {
    PROCESS_MEMORY_COUNTERS_EX pmc{};
    pmc.cb = sizeof pmc;
    if (!::K32GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc), sizeof pmc))
        return 0;
    return pmc.PrivateUsage;
}

void FuzzSamples(const std::vector<std::string>& samples, uint32_t seed, int count,
                 const std::function<void(const std::string& damaged, Mutator& m)>& check, DWORD slowMs,
                 size_t memoryLimitMb) {
    Mutator m(seed);
    const size_t before = ProcessMemoryBytes();
    size_t peak = before;
    for (int i = 0; i < count; ++i) {
        const std::string damaged = m.Mutate(samples[static_cast<size_t>(i) % samples.size()]);
        DWORD start = ::GetTickCount();
        check(damaged, m);
        DWORD took = ::GetTickCount() - start;
        if (took > slowMs) ADD_FAILURE() << m.Last() << ": took " << took << " ms";
        if (i % 64 == 0) peak = std::max(peak, ProcessMemoryBytes());
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "stopped at " << m.Last();
            return;
        }
    }
    EXPECT_LT(peak - before, memoryLimitMb << 20) << "memory grew by " << ((peak - before) >> 20) << " MB";
}

static void CollectFiles(const std::wstring& folder, const std::wstring& prefix, std::vector<std::wstring>& out) {
    WIN32_FIND_DATAW fd;
    HANDLE h = ::FindFirstFileW((folder + L"*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        std::wstring name = fd.cFileName;
        if (name == L"." || name == L"..") continue;
        if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            CollectFiles(folder + name + L"\\", prefix + name + L"\\", out);
        else
            out.push_back(UpperCase(prefix + name));
    } while (::FindNextFileW(h, &fd));
    ::FindClose(h);
}

std::vector<std::wstring> FilesBelow(const std::wstring& folder) {
    std::vector<std::wstring> out;
    CollectFiles(folder.back() == L'\\' ? folder : folder + L"\\", L"", out);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace kestest
