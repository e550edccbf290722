#pragma once

namespace bo
{

/** Told on the message thread when a host's state load has replaced the processor's settings, so
    that an open editor shows them. An editor subscribes for as long as it lives
    (BoEffectAudioProcessor::addStateLoadListener / removeStateLoadListener); a load on a host's
    own thread tells no one, because the editor lives on the message thread. */
class StateLoadListener
{
public:
    virtual ~StateLoadListener() = default;
    virtual void stateLoaded() = 0;
};

} // namespace bo
