// The /COMPLETECACHE mode: the progress window in the lower right corner while the folders the
// eraser recorded are emptied.
#pragma once

// The whole mode: the progress window in the lower right corner while the folders are emptied.
void RunCompleteCache();
