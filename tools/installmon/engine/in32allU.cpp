#include "tools/installmon/engine/in32allU.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "core/common.h"
#include "core/errors.h"
#include "core/paths.h"

int CompareNames(const wchar_t* a, size_t na, const wchar_t* b, size_t nb) {
    if (int r = CompareTextLocale(a, na, b, nb); r != 0) return r;
    // Alike for the collation: equal only when the same apart from letter case.
    int r = ::CompareStringOrdinal(a, static_cast<int>(na), b, static_cast<int>(nb), TRUE);
    return r == 0 ? 0 : r - CSTR_EQUAL;
}

// --- LineWriter -------------------------------------------------------------------------------
namespace {
constexpr size_t kBufferSize = 1 << 16;
}

LineWriter::LineWriter(const std::wstring& path) : path_(path), file_(std::make_unique<WholeFileWriter>(path)) {
    buffer_.reserve(kBufferSize);
}

LineWriter::~LineWriter() = default;

void LineWriter::WriteBytes(const char* data, size_t size) {
    if (buffer_.size() + size > kBufferSize) Flush();
    if (size > kBufferSize) {
        file_->Write(data, size);
        return;
    }
    buffer_.append(data, size);
}

void LineWriter::Flush() {
    if (buffer_.empty()) return;
    file_->Write(buffer_.data(), buffer_.size());
    buffer_.clear();
}

void LineWriter::Close() {
    if (!file_) return;
    Flush();
    file_->Commit();
    file_.reset();
}

// --- LineReader -------------------------------------------------------------------------------
LineReader::LineReader(const std::wstring& path) : path_(path), buffer_(kBufferSize) {
    file_.reset(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file_) ThrowSystemError(L"Cannot open the file " + path, ::GetLastError());
}

bool LineReader::Fill() {
    if (eof_) return false;
    if (pos_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
    }
    if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
    DWORD got = 0;
    if (!::ReadFile(file_.get(), buffer_.data() + end_, static_cast<DWORD>(buffer_.size() - end_), &got, nullptr))
        ThrowSystemError(L"Cannot read the file " + path_, ::GetLastError());
    if (got == 0) eof_ = true;
    end_ += got;
    return got > 0;
}

bool LineReader::Next(std::string& line) {
    for (;;) {
        const char* start = buffer_.data() + pos_;
        const char* nl = static_cast<const char*>(std::memchr(start, '\n', end_ - pos_));
        if (nl) {
            size_t len = static_cast<size_t>(nl - start);
            line.assign(start, len > 0 && start[len - 1] == '\r' ? len - 1 : len);
            pos_ += len + 1;
            return true;
        }
        if (!Fill()) {
            if (pos_ == end_) return false;
            size_t len = end_ - pos_;
            line.assign(buffer_.data() + pos_, len > 0 && buffer_[end_ - 1] == '\r' ? len - 1 : len);
            pos_ = end_;
            return true;
        }
    }
}

// --- work files -------------------------------------------------------------------------------
namespace {

std::wstring BaseName(const std::wstring& path) {
    std::wstring name = ExtractFileName(path);
    size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

// A tag of eight hexadecimal digits made from the capitalised path (FNV-1a).
std::wstring PathTag(const std::wstring& path) {
    uint32_t h = 2166136261u;
    for (wchar_t c : UpperCase(path)) {
        h ^= static_cast<uint32_t>(c);
        h *= 16777619u;
    }
    wchar_t buf[16];
    std::swprintf(buf, 16, L"%08X", h);
    return buf;
}

bool InWindowsFolder(const std::wstring& path) {
    return SameText(ExtractFilePath(path), IncludeTrailingBackslash(GetWindowsFolder()));
}

}  // namespace

std::wstring ResolveIniPath(const std::wstring& iniFile) {
    if (iniFile.find(L'\\') == std::wstring::npos && iniFile.find(L':') == std::wstring::npos)
        return IncludeTrailingBackslash(GetWindowsFolder()) + iniFile;
    return iniFile;
}

bool HasDeviceList(const std::wstring& iniFile) {
    return UpperCase(iniFile).find(L"SYSTEM.INI") != std::wstring::npos;
}

std::wstring IniWorkFileName(const std::wstring& workFolder, const std::wstring& iniFile, const std::wstring& ext) {
    std::wstring path = ResolveIniPath(iniFile), base = BaseName(path);
    bool reserved = SameText(base, kDiskWorkName) || SameText(base, kRegistryWorkName) ||
                    SameText(base, kDeviceWorkName) || base.empty();
    if (InWindowsFolder(path) && !reserved) return workFolder + base + ext;
    return workFolder + base + L"-" + PathTag(path) + ext;
}

std::wstring DeviceListFileName(const std::wstring& workFolder, const std::wstring& iniFile, const std::wstring& ext) {
    std::wstring path = ResolveIniPath(iniFile);
    if (SameText(path, IncludeTrailingBackslash(GetWindowsFolder()) + L"SYSTEM.INI"))
        return workFolder + kDeviceWorkName + ext;
    return workFolder + kDeviceWorkName + L"-" + PathTag(path) + ext;
}

std::vector<std::wstring> SessionWorkFiles(const std::wstring& workFolder, const std::vector<std::wstring>& iniFiles) {
    std::vector<std::wstring> files;
    for (const wchar_t* ext : {kBeforeExt, kAfterExt}) {
        for (const wchar_t* name : {kDiskWorkName, kRegistryWorkName, kDeviceWorkName})
            files.push_back(workFolder + name + ext);
        for (const std::wstring& ini : iniFiles) {
            files.push_back(IniWorkFileName(workFolder, ini, ext));
            if (HasDeviceList(ini)) files.push_back(DeviceListFileName(workFolder, ini, ext));
        }
    }
    std::sort(files.begin(), files.end(), [](const std::wstring& a, const std::wstring& b) {
        return ::CompareStringOrdinal(a.data(), (int)a.size(), b.data(), (int)b.size(), TRUE) == CSTR_LESS_THAN;
    });
    files.erase(std::unique(files.begin(), files.end(), [](const std::wstring& a, const std::wstring& b) { return SameText(a, b); }),
                files.end());
    return files;
}

uint64_t CurrentFileTime() {
    FILETIME ft;
    ::GetSystemTimeAsFileTime(&ft);
    return FileTimeValue(ft);
}

bool DeleteWorkFile(const std::wstring& path) {
    // Goes through the removal gate once it is merged.
    if (::DeleteFileW(path.c_str())) return true;
    return ::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}
