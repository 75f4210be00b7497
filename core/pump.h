// Keeping the user-interface thread responsive during long work, for code that has no window of
// its own: the window layer installs its pump (with its keyboard handling) when it is linked in;
// without one, pending messages are translated and dispatched plainly.
#pragma once

using MessagePump = void (*)();
void PumpMessages();
// Installs the pump PumpMessages uses; answers the previous one (null: the plain loop).
MessagePump SetMessagePump(MessagePump pump);

// How often long work lets the window process its messages: often enough for a stop button,
// rarely enough to cost nothing.
inline constexpr unsigned long kPumpIntervalMs = 15;

// Says when it is time to pump: the first time, then once the interval has passed since it last
// said so. Forced, it says so at once (and the interval starts again from there).
class PumpThrottle {
public:
    explicit PumpThrottle(unsigned long intervalMs = kPumpIntervalMs) : intervalMs_(intervalMs) {}
    bool Due(bool force = false);
    void Restart() { started_ = false; }   // the next Due says so at once
    void SetInterval(unsigned long intervalMs) { intervalMs_ = intervalMs; }

private:
    unsigned long intervalMs_;
    unsigned long last_ = 0;
    bool started_ = false;
};
