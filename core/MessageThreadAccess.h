#pragma once

#include <juce_events/juce_events.h>

#include <optional>

namespace bo
{

/** Serialises a host's call with the plug-in's message thread for as long as it lives.

    Hosts call the state, prepare and release entry points on threads of their own. On Linux the
    framework's plug-in wrappers run the message loop on a background thread inside the plug-in
    until a host attaches its run loop (only for an open editor), and that thread's timers (the
    parameter tree's flush, the slot-switch watchdog, the modulation and player timers) change the
    same trees, which are not thread-safe. The framework's message-manager lock is taken unless this
    thread is the message thread or already holds the lock, so a call from the message thread, or
    nested in another that holds it, never waits. Without a message manager there is no other
    thread to wait for.

    Never used on the audio thread: the lock waits for the message thread to finish its current
    message. */
class ScopedMessageThreadAccess
{
public:
    ScopedMessageThreadAccess()
    {
        if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && ! mm->currentThreadHasLockedMessageManager())
            lock.emplace();
    }

private:
    std::optional<juce::MessageManagerLock> lock;

    JUCE_DECLARE_NON_COPYABLE (ScopedMessageThreadAccess)
    JUCE_DECLARE_NON_MOVEABLE (ScopedMessageThreadAccess)
};

/** A base for a class whose construction and destruction change message-thread state (a
    parameter tree starts its timer as it is built, and the host may build and release an instance
    on its own thread). Listed first among the bases, it is built first and destroyed last: the
    lock is held from before the first member is built until the derived constructor calls
    endConstruction(), and again from the derived destructor's call to beginDestruction() until
    every member and every other base is gone. */
class MessageThreadLifetimeGuard
{
protected:
    MessageThreadLifetimeGuard()                { heldDuringLifecycle.emplace(); }
    ~MessageThreadLifetimeGuard() = default;

    void endConstruction()                      { heldDuringLifecycle.reset(); }

    void beginDestruction()
    {
        if (! heldDuringLifecycle.has_value())
            heldDuringLifecycle.emplace();
    }

private:
    std::optional<ScopedMessageThreadAccess> heldDuringLifecycle;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadLifetimeGuard)
};

} // namespace bo
