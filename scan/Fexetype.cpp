#include "scan/Fexetype.h"
#include "core/text.h"
#include "core/winhandle.h"
#include <windows.h>
#include <shellapi.h>
#include <cstdio>
#include <vector>

namespace {

std::wstring UpperExtension(const std::wstring& path) {
    size_t slash = path.find_last_of(L"\\/:");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of(L'.');
    if (dot == std::wstring::npos) return std::wstring();
    std::wstring ext = name.substr(dot);
    UpperCaseInPlace(ext);
    return ext;
}

}  // namespace

int GetExeType(const std::wstring& path, bool useShell) {
    if (path.empty()) return 0;
    size_t dot = path.find(L'.');
    if (dot == std::wstring::npos || path.size() - dot - 1 < 3) return -3;
    DWORD attr = ::GetFileAttributesW(path.c_str());
    if (attr == INVALID_FILE_ATTRIBUTES || (attr & FILE_ATTRIBUTE_DIRECTORY)) return -1;
    const std::wstring ext = UpperExtension(path);

    if (useShell) {
        SHFILEINFOW sfi{};
        DWORD_PTR r = ::SHGetFileInfoW(path.c_str(), 0, &sfi, sizeof(sfi), SHGFI_EXETYPE);
        switch (LOWORD(r)) {
        case 0x454E: return 4;   // "NE"
        case 0x4550: return 5;   // "PE"
        case 0x5A4D:             // "MZ"
            if (ext == L".EXE") return 1;
            if (ext == L".COM") return 2;
            if (ext == L".BAT") return 3;
            return -2;
        default:
            return ext == L".INF" ? 6 : -2;
        }
    }

    DWORD type = 0;
    if (!::GetBinaryTypeW(path.c_str(), &type)) return -2;
    switch (type) {
    case SCS_32BIT_BINARY:
    case SCS_64BIT_BINARY:   // a 64-bit program is a Windows program of the same format
        return 5;
    case SCS_DOS_BINARY:
        if (ext == L".EXE") return 1;
        if (ext == L".COM") return 2;
        return -2;
    case SCS_WOW_BINARY:
        return 4;
    default:
        if (ext == L".INF") return 6;
        if (ext == L".BAT") return 3;
        return -2;
    }
}

std::wstring ExeTypeText(int code) {
    switch (code) {
    case 0: return L"(two phase operation)";
    case 1: return L"DOS EXE file";
    case 2: return L"DOS COM file";
    case 3: return L"DOS batch file";
    case 4: return L"Windows Executable";
    case 5: return L"32-bit Windows Executable";
    case 6: return L"Setup .INF file";
    case -1: return L"File does not exist";
    case -2: return L"Not an executable file";
    default: return std::wstring();
    }
}

bool IsPe32Plus(const std::wstring& path) {
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    auto readAt = [&](LONG offset, void* buffer, DWORD size) {
        DWORD got = 0;
        return ::SetFilePointer(file.get(), offset, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
               ::ReadFile(file.get(), buffer, size, &got, nullptr) && got == size;
    };
    unsigned char dos[64];
    if (!readAt(0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z') return false;
    LONG pe = static_cast<LONG>(dos[0x3C] | dos[0x3D] << 8 | dos[0x3E] << 16 | static_cast<unsigned>(dos[0x3F]) << 24);
    if (pe < 64 || pe > 0x10000000) return false;
    // "PE\0\0", the 20-byte file header, then the optional header's magic: 0x20B for PE32+.
    unsigned char head[26];
    if (!readAt(pe, head, sizeof head)) return false;
    if (head[0] != 'P' || head[1] != 'E' || head[2] != 0 || head[3] != 0) return false;
    return (head[24] | head[25] << 8) == 0x20B;
}

std::wstring ExeTypeText(int code, const std::wstring& path) {
    if (code == 5 && IsPe32Plus(path)) return L"64-bit Windows Executable";
    return ExeTypeText(code);
}

std::wstring FileVersionString(const std::wstring& path, const std::wstring& name) {
    DWORD handle = 0;
    DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &handle);
    if (size == 0) return std::wstring();
    std::vector<BYTE> data(size);
    if (!::GetFileVersionInfoW(path.c_str(), 0, size, data.data())) return std::wstring();
    WORD* trans = nullptr;
    UINT len = 0;
    if (!::VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&trans), &len) ||
        !trans || len < 4)
        return std::wstring();
    wchar_t hex[16];
    std::swprintf(hex, 16, L"%.4x%.4x", trans[0], trans[1]);
    std::wstring query = L"\\StringFileInfo\\" + std::wstring(hex) + L"\\" + name;
    wchar_t* value = nullptr;
    if (!::VerQueryValueW(data.data(), query.c_str(), reinterpret_cast<void**>(&value), &len) || !value || len == 0)
        return std::wstring();
    std::wstring s(value, len);
    size_t nul = s.find(L'\0');
    if (nul != std::wstring::npos) s.resize(nul);
    return s;
}
