// Keeping the user-interface thread responsive during long work, for code that has no window of
// its own: the window layer installs its pump (with its keyboard handling) when it is linked in;
// without one, pending messages are translated and dispatched plainly.
#pragma once

using MessagePump = void (*)();
void PumpMessages();
// Installs the pump PumpMessages uses; answers the previous one (null: the plain loop).
MessagePump SetMessagePump(MessagePump pump);
