// Finishing an Internet-cache erase at the next start: the folders the eraser recorded under the
// privacy key are emptied and their record removed.
#pragma once
#include <functional>
#include <string>

inline constexpr const wchar_t* kPrivacyKey = L"\\software\\Ostrel\\Kestrune\\privacy";

// Empties each recorded folder ("Cookies", "Cache", "History", in this order) and deletes its
// value whatever the outcome. A record naming a folder that may not be emptied wholesale (a
// drive root, a profile root, a folder inside the Windows folder, Program Files or a person's
// own folders, a relative or wildcard path...) is dropped without touching anything, and
// onRefused gets a text that names the record, the folder and the reason (as it does for an
// item inside a folder that the gate would not remove); keeping the record would only refuse
// it again at every start. A record whose folder no longer exists is dropped silently. onStep
// gets the step text before each folder. A value that is not a string is dropped like the
// others, the remaining records are still completed, and KesError names the broken values at
// the end. A REG_EXPAND_SZ record is expanded.
void CompletePendingFolders(const std::function<void(const std::wstring& step)>& onStep,
                            const std::function<void(const std::wstring& text)>& onRefused = nullptr);

