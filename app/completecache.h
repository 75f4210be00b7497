// The /COMPLETECACHE mode: the progress window in the lower right corner while the folders the
// eraser recorded are emptied.
#pragma once

// Shows no message: errors go to the log (core/runerrors.h). Answers the exit status (0, or 1
// when an error was recorded).
int RunCompleteCache();
