// The kind of a program file: MS-DOS, 16-bit, 32-bit or 64-bit Windows, batch file, setup script;
// and the strings of its version resource.
#pragma once
#include <string>

// Codes: 0 two-phase operation, 1 DOS EXE, 2 DOS COM, 3 DOS batch, 4 Windows (16-bit),
// 5 32-bit or 64-bit Windows (PE), 6 setup .INF; -1 missing file, -2 not an executable, -3 no usable extension.
// useShell asks the shell for the executable type, otherwise the system's binary type is used.
int GetExeType(const std::wstring& path, bool useShell);
std::wstring ExeTypeText(int code);
// The text for a file whose kind is known: a 64-bit program (PE32+) keeps code 5 but reads
// "64-bit Windows Executable"; every other kind reads as ExeTypeText(code).
std::wstring ExeTypeText(int code, const std::wstring& path);
// Whether the file is a PE image with the 64-bit optional header (PE32+).
bool IsPe32Plus(const std::wstring& path);

// A string of the file's version resource ("FileVersion", "ProductVersion", "ProductName", ...)
// from its first translation; empty when there is none.
std::wstring FileVersionString(const std::wstring& path, const std::wstring& name);
