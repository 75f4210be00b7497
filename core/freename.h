// The first free name beside names that are taken: "name.ext", then "name (2).ext",
// "name (3).ext", ... Used wherever a file or an entry must not replace one of the same name.
#pragma once
#include <functional>
#include <string>

enum class NumberPlace {
    BeforeExtension,   // file names: "report (2).txt"; a name without a dot, or with a leading dot only, takes it at the end
    AtEnd,             // names whose dots mean nothing (registry values): "My.Tool (2)"
};

// The name itself when `taken` answers false for it, else the first numbered form it answers
// false for.
std::wstring FreeName(const std::wstring& name, const std::function<bool(const std::wstring&)>& taken,
                      NumberPlace place = NumberPlace::BeforeExtension);
