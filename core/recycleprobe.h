// The recycle probe: whether the recycle bin can take a file, asked before the removal gate hands
// the file to the shell. The shell deletes for good, silently, what its bin cannot take, so the
// gate asks first and never reports such a deletion as recycling.
//
// Window-free: Win32 and the standard library only.
#pragma once
#include <functional>
#include <string>
#include "core/canonical.h"
#include "core/fileid.h"

// Why the recycle bin cannot take the item (a canonical, existing file); empty when it can.
using RecycleProbe = std::function<std::wstring(const CanonicalPath& item, const ItemInfo& info)>;
// The probe of this platform: on Windows the drive must be a fixed local disk whose bin is not
// switched off and large enough for the file; under Wine (whose shell recycles into the trash
// folder of the user's home) the file must be renameable into that trash, that is on the same
// host file system; everywhere the shell must be able to name the item exactly.
std::wstring PlatformRecycleProbe(const CanonicalPath& item, const ItemInfo& info);
