// Text rules shared by every part of the program: upper-casing, the two comparisons, trimming,
// the file-mask match and the code-page conversions. One definition each, so every list, scan
// and check agrees.
#pragma once
#include <cstddef>
#include <string>

// --- text and comparisons -------------------------------------------------------------------
std::wstring UpperCase(const std::wstring& s);        // locale-aware, like CharUpper
void UpperCaseInPlace(std::wstring& s);               // the same, without a copy
std::wstring LowerCase(const std::wstring& s);
// Case-insensitive comparison in the user's collation order (<0, 0, >0).
int CompareTextLocale(const std::wstring& a, const std::wstring& b);
int CompareTextLocale(const wchar_t* a, size_t na, const wchar_t* b, size_t nb);
// The system's sort key of a text for that comparison: two keys compare as byte strings
// (std::string's <, ==) as CompareTextLocale compares their texts. Making a key costs about one
// comparison, so sorting n texts by keys makes n calls instead of n log n. False when the system
// gives none (an empty text has none).
bool LocaleSortKey(const wchar_t* s, size_t n, std::string& key);
bool SameText(const std::wstring& a, const std::wstring& b);   // ordinal, case ignored
// Ordinal comparison with case ignored (<0, 0, >0), far cheaper than the collation order; texts
// that differ in case alone are ordered by their code units, so that no two different texts
// compare equal.
int CompareTextOrdinal(const std::wstring& a, const std::wstring& b);
bool StartsWithText(const std::wstring& s, const std::wstring& prefix);   // the same, on s's start
std::wstring Trim(const std::wstring& s);

// --- code pages ------------------------------------------------------------------------------
// Wide text to and from the bytes of a stored format: the ANSI code page (the logs, old INI
// files) or UTF-8. Characters the ANSI code page lacks are replaced as the system replaces them.
std::string ToAnsi(const std::wstring& text);
std::wstring FromAnsi(const char* bytes, size_t size);
std::wstring FromAnsi(const std::string& bytes);
std::string ToUtf8(const std::wstring& text);
std::wstring FromUtf8(const char* bytes, size_t size);
std::wstring FromUtf8(const std::string& bytes);

// --- file masks -------------------------------------------------------------------------------
// Long-name semantics ('*' any run, '?' one character, case ignored as UpperCase folds it),
// unlike the platform's own search, which also matches 8.3 aliases. "*" and "*.*" match every
// name. No mask matches an empty name.
bool MatchFileMask(const std::wstring& name, const std::wstring& mask);
bool IsMatchAllMask(const std::wstring& mask);
// The same match on texts already upper-cased with UpperCase (for a walk's hot loop).
bool MatchUpperMask(const wchar_t* name, size_t n, const wchar_t* mask, size_t m);
