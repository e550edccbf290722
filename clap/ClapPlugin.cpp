// The framework's Linux message-thread helpers need the X11 declarations of juce_gui_basics.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "ClapPlugin.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

#include <cmath>
#include <cstring>

namespace bo::clap
{

namespace
{
    // Set while this thread applies values that came from the host (events, flush, state load),
    // so that the processor's change notices are not sent straight back to the host.
    thread_local bool applyingHostChanges = false;

    // Set while this thread runs process or flush: the host must not be asked for a flush there.
    thread_local bool insideAudioCallback = false;

    // Raises a flag for one scope and puts the former value back. Scopes can nest: if the flag was
    // already true, the inner scope's end leaves it true for the outer one. The flags are
    // thread-local, so a scope must end on the thread that began it.
    struct ScopedFlag
    {
        explicit ScopedFlag (bool& f) : flag (f), previous (f) { flag = true; }
        ~ScopedFlag() { flag = previous; }
        bool& flag;
        const bool previous;
    };

    constexpr uint32_t editorTimerPeriodMs = 16;
}

//==================================================================================================
struct ClapPlugin::FrameworkContext
{
    // Initialised once per instance, like the framework's own wrappers; the shared message thread
    // runs the framework's message loop inside the host's process.
    juce::ScopedJuceInitialiser_GUI initialiser;
    // Declared after initialiser, so it is acquired once the framework is up and let go before the
    // framework is shut down.
    juce::SharedResourcePointer<juce::MessageThread> messageThread;
};

// Holds the transport of the current block. updatePlayHead fills it at the start of process, and
// the processor reads it through getPosition while it renders. Without a transport from the host,
// valid is false and the processor gets an empty result instead of an old position.
struct ClapPlugin::HostPlayHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! valid)
            return {};

        return position;
    }

    PositionInfo position;
    bool valid = false;
};

// What belongs to one open editor. Members are destroyed in reverse order, so the component would
// go before hostLoop even if guiDestroy had not already deleted it.
struct ClapPlugin::EditorSession
{
    // While it exists, the host's main thread is the framework's message thread and the host's
    // timer drives the message loop.
    std::unique_ptr<juce::SharedResourcePointer<juce::HostDrivenEventLoop>> hostLoop;
    // CLAP_INVALID_ID means that no host timer is registered, and guiDestroy then skips
    // unregistering.
    clap_id timerId = CLAP_INVALID_ID;
    std::unique_ptr<juce::AudioProcessorEditor> component;
    // True while guiSetSize resizes the component, so that componentMovedOrResized does not ask
    // the host for the size it has just set.
    bool hostResizing = false;
};

//==================================================================================================
const clap_plugin_t* ClapPlugin::create (const clap_host_t* host, const clap_plugin_descriptor_t* descriptor)
{
    if (host == nullptr || descriptor == nullptr)
        return nullptr;

    // The host owns the instance from here on and frees it through plugin.destroy. The processor
    // does not exist yet: init creates it, and until then getExtension, activate and process
    // refuse to work.
    auto* instance = new ClapPlugin (host, descriptor);
    return &instance->plugin;
}

// Fills the C function table that the host calls. The lambdas capture nothing, so they convert to
// plain function pointers, and from() leads from the handle back to this object.
ClapPlugin::ClapPlugin (const clap_host_t* h, const clap_plugin_descriptor_t* descriptor)
    : host (h)
{
    plugin.desc = descriptor;
    plugin.plugin_data = this;
    plugin.init = [] (const clap_plugin_t* p) { return from (p).init(); };
    plugin.destroy = [] (const clap_plugin_t* p) { delete &from (p); };
    plugin.activate = [] (const clap_plugin_t* p, double sr, uint32_t minimum, uint32_t maximum) { return from (p).activate (sr, minimum, maximum); };
    plugin.deactivate = [] (const clap_plugin_t* p) { from (p).deactivate(); };
    // Starting and stopping need no work, because activate prepares the processor and deactivate
    // releases it.
    plugin.start_processing = [] (const clap_plugin_t*) { return true; };
    plugin.stop_processing = [] (const clap_plugin_t*) {};
    plugin.reset = [] (const clap_plugin_t* p) { from (p).reset(); };
    plugin.process = [] (const clap_plugin_t* p, const clap_process_t* process) { return from (p).process (process); };
    plugin.get_extension = [] (const clap_plugin_t* p, const char* id) { return from (p).getExtension (id); };
    plugin.on_main_thread = [] (const clap_plugin_t* p) { from (p).onMainThread(); };
}

ClapPlugin::~ClapPlugin()
{
    // The editor was created by the processor and has this object as its listener, so it must be
    // gone before the processor is deleted.
    guiDestroy();

    if (processor != nullptr)
    {
        processor->removeListener (this);

        // Covers a host that destroys the instance without deactivating it first.
        if (active.load())
            processor->releaseResources();

        // The table was built from the processor, so it goes before the processor does.
        parameters.reset();

        // The processor's timers and asynchronous updates belong to the message thread.
        const juce::MessageManagerLock lock;
        processor.reset();
    }
}

// Builds the instance in a fixed order: framework, host extensions, processor, bus layout, play
// head, parameter table and, last, the listener. A second call is refused once a processor exists.
bool ClapPlugin::init()
{
    if (processor != nullptr)
        return false;

    // Must come first, since the message-thread lock and the processor below rely on a running
    // framework.
    framework = std::make_unique<FrameworkContext>();

    // Each of these may be null when the host lacks the extension, so the pointers are tested
    // before use, as are the functions called through them.
    hostParams = hostExtension<clap_host_params_t> (CLAP_EXT_PARAMS);
    hostLatency = hostExtension<clap_host_latency_t> (CLAP_EXT_LATENCY);
    hostState = hostExtension<clap_host_state_t> (CLAP_EXT_STATE);
    hostGui = hostExtension<clap_host_gui_t> (CLAP_EXT_GUI);
    hostTimers = hostExtension<clap_host_timer_support_t> (CLAP_EXT_TIMER_SUPPORT);

    {
        const juce::MessageManagerLock lock;
        processor.reset (createPluginFilter());
    }

    if (processor == nullptr)
        return false;

    // The main buses keep the processor's layout; the side-chain bus is switched on so that a
    // host which connects the side-chain port reaches the processor. A port the host leaves
    // unconnected receives silence.
    auto layout = processor->getBusesLayout();

    // Bus 1 is the side chain. The wider layout is built on a copy and set after the processor
    // agrees to it, otherwise the layout stays as it was. An already enabled side chain is left
    // alone.
    if (layout.inputBuses.size() > 1 && layout.inputBuses[1].isDisabled())
    {
        auto withSidechain = layout;
        withSidechain.inputBuses.getReference (1) = processor->getBus (true, 1)->getDefaultLayout();

        if (processor->checkBusesLayoutSupported (withSidechain))
            processor->setBusesLayout (withSidechain);
    }

    playHead = std::make_unique<HostPlayHead>();
    processor->setPlayHead (playHead.get());

    // Both must be in place before addListener, because queueChange indexes pendingChanges by the
    // parameter's position and takes its bounds from the table.
    parameters = std::make_unique<ParameterTable> (*processor);
    pendingChanges = std::make_unique<std::atomic<uint32_t>[]> (parameters->size());

    for (uint32_t i = 0; i < parameters->size(); ++i)
        pendingChanges[i].store (0);

    // Listening starts after the setup, so notices raised by the layout change above do not reach
    // the host as changes.
    processor->addListener (this);
    // The baseline that activate and onMainThread compare with later. A negative latency counts as
    // 0, which keeps the cast to unsigned from producing a huge number.
    reportedLatency = (uint32_t) juce::jmax (0, processor->getLatencySamples());
    return true;
}

//==================================================================================================
bool ClapPlugin::activate (double sampleRate, uint32_t, uint32_t maximumFrames)
{
    // The upper bound matters because the frame count is cast to int for the framework. Activating
    // twice without deactivating in between is refused.
    if (processor == nullptr || active.load() || ! std::isfinite (sampleRate) || sampleRate <= 0.0
        || maximumFrames == 0 || maximumFrames > (uint32_t) std::numeric_limits<int>::max())
        return false;

    // Also the length of the pieces that process cuts, so a piece always fits the buffer allocated
    // below.
    maxFrames = maximumFrames;
    // Inputs and outputs share one buffer that is processed in place, so it needs the larger of
    // the two counts. With a stereo main input, a stereo side chain and a stereo output, that is
    // max(4, 2) = 4 channels.
    const auto channels = juce::jmax (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels());
    buffer.setSize (juce::jmax (1, channels), (int) maxFrames);
    buffer.clear();
    midi.ensureSize (0);

    // Given before prepareToPlay, so that the processor already reports the new rate and block
    // size while it prepares.
    processor->setRateAndBufferSizeDetails (sampleRate, (int) maxFrames);
    processor->setNonRealtime (false);
    processor->prepareToPlay (sampleRate, (int) maxFrames);

    // The latency may change only while the plug-in is not active: report it before activating.
    const auto latencyNow = (uint32_t) juce::jmax (0, processor->getLatencySamples());

    if (latencyNow != reportedLatency)
    {
        reportedLatency = latencyNow;

        if (hostLatency != nullptr && hostLatency->changed != nullptr)
            hostLatency->changed (host);
    }

    // Set last: process returns an error while this is false, so it does not run a processor that
    // is still being prepared.
    active.store (true);
    return true;
}

void ClapPlugin::deactivate()
{
    // The exchange lets one call through per activation, so releaseResources is not repeated by a
    // second deactivate or by the destructor.
    if (! active.exchange (false))
        return;

    processor->releaseResources();
}

void ClapPlugin::reset()
{
    if (processor != nullptr)
        processor->reset();
}

//==================================================================================================
clap_process_status ClapPlugin::process (const clap_process_t* p)
{
    if (p == nullptr || ! active.load() || processor == nullptr)
        return CLAP_PROCESS_ERROR;

    // Held for the whole call, so that a parameter change raised on this thread during rendering
    // is queued without asking the host for a flush.
    const ScopedFlag audioScope (insideAudioCallback);
    updatePlayHead (p->transport);

    const auto* in = p->in_events;
    // An event list without its functions counts as empty, which also keeps eventTime and
    // applyEvent from calling through a null pointer.
    const auto eventCount = (in != nullptr && in->size != nullptr && in->get != nullptr) ? in->size (in) : 0u;
    uint32_t nextEvent = 0;

    auto eventTime = [in] (uint32_t index) -> uint32_t
    {
        const auto* e = in->get (in, index);
        // A missing event gets time 0, so it is due at once. applyEvent then ignores it and the
        // queue moves on.
        return e != nullptr ? e->time : 0u;
    };

    // The block is cut at every event time, so each value takes effect at its own sample. Longer
    // blocks than the activated maximum are taken in pieces of that maximum.
    for (uint32_t chunkStart = 0; chunkStart < p->frames_count; chunkStart += maxFrames)
    {
        // The last piece may be shorter: with a maximum of 512, a block of 1000 frames is taken as
        // 512 and 488.
        const auto chunkFrames = juce::jmin (maxFrames, p->frames_count - chunkStart);
        copyInputs (*p, chunkStart, chunkFrames);

        // Runs the processor between event times. With 512 frames and events at 0, 100, 100 and
        // 300, the first event is applied, frames 0 to 99 run, both events at 100 are applied, and
        // then 100 to 299 and 300 to 511 run.
        for (uint32_t position = 0; position < chunkFrames;)
        {
            // After this loop the next event lies strictly later than position, so the part below
            // has at least one frame and the outer loop moves forward.
            while (nextEvent < eventCount && eventTime (nextEvent) <= chunkStart + position)
                applyEvent (in->get (in, nextEvent++));

            auto end = chunkFrames;

            if (nextEvent < eventCount)
                end = juce::jmin (end, eventTime (nextEvent) - chunkStart);

            runProcessor (position, end - position);
            position = end;
        }

        copyOutputs (*p, chunkStart, chunkFrames);
    }

    // Events stamped at or after the block's end (or in an empty block) still count.
    while (nextEvent < eventCount)
        applyEvent (in->get (in, nextEvent++));

    // Comes after the rendering and the late events, so changes that the processor made during
    // this call leave with it.
    sendPendingChanges (p->out_events);
    return CLAP_PROCESS_CONTINUE;
}

void ClapPlugin::runProcessor (uint32_t start, uint32_t frames) noexcept
{
    if (frames == 0)
        return;

    // The view points into buffer at the given start and copies nothing, so the processor writes
    // its result where copyOutputs reads it.
    juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), (int) start, (int) frames);

    // The framework's callback lock guards suspendProcessing; the audio thread never waits for it.
    const juce::ScopedTryLock lock (processor->getCallbackLock());

    if (! lock.isLocked() || processor->isSuspended())
    {
        // The buffer still holds the input here, so clearing it gives silence where the
        // unprocessed signal would otherwise reach the output.
        view.clear();
        return;
    }

    processor->processBlock (view, midi);
}

// Gathers the host's ports into the shared buffer. Port numbers count enabled buses in bus order,
// the same walk as in portInfo, so the two must change together.
void ClapPlugin::copyInputs (const clap_process_t& p, uint32_t offset, uint32_t frames) noexcept
{
    // Clears the channels of this piece first. Ports that are missing or unconnected, and channels
    // that exist for output alone, would otherwise keep samples from the previous piece.
    buffer.clear (0, (int) frames);
    int port = 0;

    for (int b = 0; b < processor->getBusCount (true); ++b)
    {
        auto* bus = processor->getBus (true, b);

        if (bus == nullptr || ! bus->isEnabled())
            continue;

        const clap_audio_buffer_t* source = (uint32_t) port < p.audio_inputs_count && p.audio_inputs != nullptr ? &p.audio_inputs[port] : nullptr;
        // Advances before the tests below, so that an unconnected port still uses up its number
        // and later buses keep theirs.
        ++port;

        if (source == nullptr || source->data32 == nullptr || source->channel_count == 0)
            continue; // silence

        for (int ch = 0; ch < bus->getNumberOfChannels(); ++ch)
        {
            // A host that hands fewer channels than the port has (a mono signal on a stereo port)
            // feeds its last channel to the rest.
            const auto* data = source->data32[juce::jmin ((uint32_t) ch, source->channel_count - 1)];
            // Maps a bus channel to its place in the shared buffer: behind a stereo main input,
            // side-chain channel 0 lands on channel 2.
            const auto destination = bus->getChannelIndexInProcessBlockBuffer (ch);

            if (data != nullptr && destination < buffer.getNumChannels())
                buffer.copyFrom (destination, 0, data + offset, (int) frames);
        }
    }
}

// The counterpart of copyInputs, with the same port numbering. It runs after the whole piece is
// rendered, so a host may pass the same memory for the main input and output.
void ClapPlugin::copyOutputs (const clap_process_t& p, uint32_t offset, uint32_t frames) noexcept
{
    int port = 0;

    for (int b = 0; b < processor->getBusCount (false); ++b)
    {
        auto* bus = processor->getBus (false, b);

        if (bus == nullptr || ! bus->isEnabled())
            continue;

        auto* target = (uint32_t) port < p.audio_outputs_count && p.audio_outputs != nullptr ? &p.audio_outputs[port] : nullptr;
        ++port;

        if (target == nullptr || target->data32 == nullptr)
            continue;

        // The mask marks channels whose samples are all equal. Clearing it makes the host read the
        // samples, whatever the field held before.
        target->constant_mask = 0;

        for (uint32_t ch = 0; ch < target->channel_count; ++ch)
        {
            auto* data = target->data32[ch];

            if (data == nullptr)
                continue;

            if ((int) ch < bus->getNumberOfChannels())
            {
                const auto source = bus->getChannelIndexInProcessBlockBuffer ((int) ch);
                std::memcpy (data + offset, buffer.getReadPointer (source), frames * sizeof (float));
            }
            else
            {
                // Channels beyond those of the bus are filled with silence, since the host's
                // memory may hold old samples.
                std::memset (data + offset, 0, frames * sizeof (float));
            }
        }
    }
}

void ClapPlugin::updatePlayHead (const clap_event_transport_t* t) noexcept
{
    playHead->valid = t != nullptr;

    if (t == nullptr)
        return;

    // Starts empty for each block, so a value whose flag is missing this time is absent rather
    // than carried over from an earlier block.
    juce::AudioPlayHead::PositionInfo info;

    // Only plausible values from the host reach the processor.
    if ((t->flags & CLAP_TRANSPORT_HAS_TEMPO) != 0 && std::isfinite (t->tempo) && t->tempo > 0.0)
        info.setBpm (t->tempo);

    if ((t->flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) != 0 && t->tsig_num > 0 && t->tsig_denom > 0)
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { (int) t->tsig_num, (int) t->tsig_denom });

    if ((t->flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) != 0)
    {
        // CLAP sends beats as fixed-point integers. Dividing by the factor gives quarter notes: a
        // position of 2.5 times the factor becomes 2.5.
        info.setPpqPosition ((double) t->song_pos_beats / (double) CLAP_BEATTIME_FACTOR);
        info.setPpqPositionOfLastBarStart ((double) t->bar_start / (double) CLAP_BEATTIME_FACTOR);
        info.setBarCount (t->bar_number);
    }

    if ((t->flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE) != 0)
        info.setTimeInSeconds ((double) t->song_pos_seconds / (double) CLAP_SECTIME_FACTOR);

    info.setIsPlaying ((t->flags & CLAP_TRANSPORT_IS_PLAYING) != 0);
    info.setIsRecording ((t->flags & CLAP_TRANSPORT_IS_RECORDING) != 0);
    info.setIsLooping ((t->flags & CLAP_TRANSPORT_IS_LOOP_ACTIVE) != 0);
    playHead->position = info;
}

void ClapPlugin::applyEvent (const clap_event_header_t* e) noexcept
{
    // The size is checked before the cast below, so that a short event is not read past its end.
    // Other event types and event spaces are skipped.
    if (e == nullptr || e->space_id != CLAP_CORE_EVENT_SPACE_ID || e->type != CLAP_EVENT_PARAM_VALUE
        || e->size < sizeof (clap_event_param_value_t))
        return;

    const auto& event = *reinterpret_cast<const clap_event_param_value_t*> (e);

    // Looks the parameter up by id and ignores ids that the table does not have.
    if (const auto* entry = parameters->find (event.param_id))
        applyHostValue (*entry, event.value);
}

void ClapPlugin::applyHostValue (const ParameterTable::Entry& entry, double plainValue) noexcept
{
    const auto normalised = parameters->toNormalised (entry, plainValue);

    // An empty result means the value could not be converted. An equal value is dropped too, so a
    // host that repeats a value does not wake the listeners each time.
    if (! normalised || entry.parameter->getValue() == *normalised)
        return;

    const ScopedFlag hostScope (applyingHostChanges);
    // setValue alone tells no listener, so the message follows it. This object is among those
    // told, and the flag keeps audioProcessorParameterChanged from queueing the value.
    entry.parameter->setValue (*normalised);
    entry.parameter->sendValueChangedMessageToListeners (*normalised);
}

// Turns the flags gathered by queueChange into output events. Several changes of one parameter
// between two calls merge into one event, because a flag stores that something changed and not the
// value.
void ClapPlugin::sendPendingChanges (const clap_output_events_t* out) noexcept
{
    // Cleared before the scan. A change that arrives during the scan raises it again and is picked
    // up by the next call at the latest.
    if (! anyPendingChange.exchange (false))
        return;

    const auto canPush = out != nullptr && out->try_push != nullptr;

    for (uint32_t i = 0; i < parameters->size(); ++i)
    {
        // The flags are taken even when the host offers no way to push, so such changes are
        // discarded and do not pile up.
        const auto flags = pendingChanges[i].exchange (0);

        if (flags == 0 || ! canPush)
            continue;

        const auto& entry = *parameters->at (i);

        auto pushGesture = [&] (uint16_t type)
        {
            clap_event_param_gesture_t g {};
            // Header fields are size, time, space, type and flags. Time 0 places the event at the
            // start of the block.
            g.header = { sizeof (g), 0, CLAP_CORE_EVENT_SPACE_ID, type, 0 };
            g.param_id = entry.id;
            out->try_push (out, &g.header);
        };

        // The begin, value, end order keeps the value inside its gesture when all three flags were
        // raised since the last call.
        if ((flags & gestureBeginFlag) != 0)
            pushGesture (CLAP_EVENT_PARAM_GESTURE_BEGIN);

        if ((flags & valueFlag) != 0)
        {
            clap_event_param_value_t v {};
            v.header = { sizeof (v), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
            v.param_id = entry.id;
            v.cookie = nullptr;
            // In the four fields from here on, -1 matches anything, so the value applies to the
            // parameter as a whole and not to one note, port, channel or key.
            v.note_id = -1;
            v.port_index = -1;
            v.channel = -1;
            v.key = -1;
            // Read at the moment of sending, so the host gets the latest value even if it changed
            // several times since the flag was set.
            v.value = parameters->getPlainValue (entry);
            out->try_push (out, &v.header);
        }

        if ((flags & gestureEndFlag) != 0)
            pushGesture (CLAP_EVENT_PARAM_GESTURE_END);
    }
}

//==================================================================================================
void ClapPlugin::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float)
{
    // The flag is thread-local: it mutes notices raised by the thread that is applying host
    // values, while a change made on another thread at the same moment is still queued.
    if (! applyingHostChanges)
        queueChange (index, valueFlag);
}

void ClapPlugin::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    queueChange (index, gestureBeginFlag);
}

void ClapPlugin::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    queueChange (index, gestureEndFlag);
}

// Can be called from whichever thread changes a parameter. It stores atomic flags and leaves
// building the events to sendPendingChanges.
void ClapPlugin::queueChange (int index, uint32_t flag)
{
    if (parameters == nullptr || index < 0 || (uint32_t) index >= parameters->size())
        return;

    // The parameter's flag is set before the common one. In the other order, a scan could clear
    // the common flag, find nothing here yet and leave the change waiting.
    pendingChanges[(size_t) index].fetch_or (flag);
    anyPendingChange.store (true);

    // Inside process or flush the change goes out at the end of the call anyway.
    if (! insideAudioCallback && hostParams != nullptr && hostParams->request_flush != nullptr)
        hostParams->request_flush (host);
}

void ClapPlugin::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    bool any = false;

    if (details.latencyChanged)
        any = ! latencyCheckPending.exchange (true) || any;

    if (details.parameterInfoChanged || details.programChanged)
        any = ! rescanPending.exchange (true) || any;

    if (details.nonParameterStateChanged)
        any = ! stateDirtyPending.exchange (true) || any;

    // Host notices belong to its main thread: ask for a callback there.
    if (any && host->request_callback != nullptr)
        host->request_callback (host);
}

// Delivers what audioProcessorChanged noted. Each flag is cleared before its work is done, so a
// notice that arrives meanwhile asks for a new callback.
void ClapPlugin::onMainThread()
{
    if (processor == nullptr)
        return;

    if (latencyCheckPending.exchange (false))
    {
        const auto latencyNow = (uint32_t) juce::jmax (0, processor->getLatencySamples());

        if (latencyNow != reportedLatency)
        {
            // An active plug-in may not change its latency: the host restarts it and activate
            // reports the new value.
            if (active.load())
            {
                // reportedLatency keeps its old value here, and that difference is what makes
                // activate report the change after the restart.
                if (host->request_restart != nullptr)
                    host->request_restart (host);
            }
            else
            {
                reportedLatency = latencyNow;

                if (hostLatency != nullptr && hostLatency->changed != nullptr)
                    hostLatency->changed (host);
            }
        }
    }

    // The exchange comes first in the condition, so the flag is cleared even if the host has no
    // rescan function.
    if (rescanPending.exchange (false) && hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (host, CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_TEXT);

    if (stateDirtyPending.exchange (false) && hostState != nullptr && hostState->mark_dirty != nullptr)
        hostState->mark_dirty (host);
}

//==================================================================================================
uint32_t ClapPlugin::portCount (bool isInput) const
{
    uint32_t count = 0;

    for (int b = 0; b < processor->getBusCount (isInput); ++b)
        if (processor->getBus (isInput, b)->isEnabled())
            ++count;

    return count;
}

bool ClapPlugin::portInfo (uint32_t index, bool isInput, clap_audio_port_info_t* info) const
{
    if (info == nullptr)
        return false;

    uint32_t port = 0;

    for (int b = 0; b < processor->getBusCount (isInput); ++b)
    {
        auto* bus = processor->getBus (isInput, b);

        // The order of the tests matters: port advances for enabled buses alone. If bus 1 of three
        // is disabled, index 1 skips it and finds bus 2.
        if (! bus->isEnabled() || port++ != index)
            continue;

        const auto channels = bus->getNumberOfChannels();
        const auto isMain = b == 0;

        *info = {};
        // The id is the bus number and not the port index, so it stays the same when another bus
        // is switched on or off.
        info->id = (clap_id) b;
        bus->getName().copyToUTF8 (info->name, sizeof (info->name));
        info->flags = isMain ? (uint32_t) CLAP_AUDIO_PORT_IS_MAIN : 0u;
        info->channel_count = (uint32_t) channels;
        // Layouts other than mono and stereo have no type name here, and the host goes by the
        // channel count.
        info->port_type = channels == 1 ? CLAP_PORT_MONO : (channels == 2 ? CLAP_PORT_STEREO : nullptr);
        // Pairs the main input with the main output, both of which have id 0, so the host may use
        // one buffer for both. Other ports are not paired.
        info->in_place_pair = isMain ? 0 : CLAP_INVALID_ID;
        return true;
    }

    return false;
}

//==================================================================================================
bool ClapPlugin::paramValue (clap_id id, double* value) const
{
    const auto* entry = parameters->find (id);

    if (entry == nullptr || value == nullptr)
        return false;

    *value = parameters->getPlainValue (*entry);
    return true;
}

// Exchanges parameter values without rendering. Events are applied in list order and their times
// are ignored, as there are no samples to place them on.
void ClapPlugin::flush (const clap_input_events_t* in, const clap_output_events_t* out)
{
    const ScopedFlag audioScope (insideAudioCallback);

    if (in != nullptr && in->size != nullptr && in->get != nullptr)
    {
        const auto count = in->size (in);

        for (uint32_t i = 0; i < count; ++i)
            applyEvent (in->get (in, i));
    }

    sendPendingChanges (out);
}

//==================================================================================================
bool ClapPlugin::saveState (const clap_ostream_t* stream)
{
    if (stream == nullptr || stream->write == nullptr)
        return false;

    juce::MemoryBlock data;

    {
        // The lock covers taking the snapshot and ends before writing, so a slow stream does not
        // hold up the message thread.
        const juce::MessageManagerLock lock;
        processor->getStateInformation (data);
    }

    const auto* bytes = static_cast<const char*> (data.getData());
    uint64_t written = 0;

    while (written < data.getSize())
    {
        // The stream may accept less than it is offered, so the rest is offered again: if it takes
        // 4096 of 10000 bytes, the next call offers the remaining 5904. Zero or a negative result
        // ends the save as failed.
        const auto n = stream->write (stream, bytes + written, data.getSize() - written);

        if (n <= 0)
            return false;

        written += (uint64_t) n;
    }

    return true;
}

bool ClapPlugin::loadState (const clap_istream_t* stream)
{
    if (stream == nullptr || stream->read == nullptr)
        return false;

    juce::MemoryBlock data;
    char chunk[8192];

    for (;;)
    {
        const auto n = stream->read (stream, chunk, sizeof (chunk));

        // A negative count is a read error. A count above the chunk size is refused too, since
        // append would then read past the end of chunk.
        if (n < 0 || n > (int64_t) sizeof (chunk))
            return false;

        if (n == 0)
            break;

        // setStateInformation takes its size as an int, so a longer state is refused before it is
        // appended.
        if (data.getSize() + (size_t) n > (size_t) std::numeric_limits<int>::max())
            return false;

        data.append (chunk, (size_t) n);
    }

    // An empty stream fails here, before the processor's current state is touched.
    if (data.isEmpty())
        return false;

    {
        const juce::MessageManagerLock lock;
        // Values set by the restored state came from the host, so they are not queued as changes.
        // The rescan below tells the host to read them anew.
        const ScopedFlag hostScope (applyingHostChanges);
        processor->setStateInformation (data.getData(), (int) data.getSize());
    }

    if (hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (host, CLAP_PARAM_RESCAN_VALUES);

    return true;
}

// Records the value as it is handed out, because activate and onMainThread compare against what
// the host was last told.
uint32_t ClapPlugin::latency()
{
    reportedLatency = (uint32_t) juce::jmax (0, processor->getLatencySamples());
    return reportedLatency;
}

//==================================================================================================
bool ClapPlugin::isApiSupported (const char* api, bool isFloating)
{
    // Embedding in an X11 window is the one mode offered; floating windows are refused.
    return ! isFloating && api != nullptr && std::strcmp (api, CLAP_WINDOW_API_X11) == 0;
}

bool ClapPlugin::guiCreate (const char* api, bool isFloating)
{
    if (! isApiSupported (api, isFloating) || editor != nullptr || ! processor->hasEditor())
        return false;

    auto session = std::make_unique<EditorSession>();

    // With host timers the host's main thread becomes the message thread while the editor is
    // open (as the framework's wrappers do with a host run loop); otherwise the background
    // message thread keeps running and the editor is reached under its lock.
    if (hostTimers != nullptr && hostTimers->register_timer != nullptr
        && hostTimers->register_timer (host, editorTimerPeriodMs, &session->timerId))
        session->hostLoop = std::make_unique<juce::SharedResourcePointer<juce::HostDrivenEventLoop>>();
    else
        session->timerId = CLAP_INVALID_ID;

    {
        const juce::MessageManagerLock lock;
        session->component.reset (processor->createEditorIfNeeded());

        // Added after the editor is built, so the sizes it sets in its constructor do not reach
        // the host as resize requests.
        if (session->component != nullptr)
            session->component->addComponentListener (this);
    }

    // Stored before the check below, so that guiDestroy can undo the timer and the host loop when
    // no component was created.
    editor = std::move (session);

    if (editor->component == nullptr)
    {
        guiDestroy();
        return false;
    }

    return true;
}

// Takes the editor down in the reverse order of guiCreate: the component under the lock, then the
// timer, then the session with its host loop. Calling it with no editor open does nothing, so the
// destructor can call it freely.
void ClapPlugin::guiDestroy()
{
    if (editor == nullptr)
        return;

    {
        const juce::MessageManagerLock lock;

        if (editor->component != nullptr)
            editor->component->removeComponentListener (this);

        editor->component.reset();
    }

    if (editor->timerId != CLAP_INVALID_ID && hostTimers != nullptr && hostTimers->unregister_timer != nullptr)
        hostTimers->unregister_timer (host, editor->timerId);

    editor.reset();
}

bool ClapPlugin::guiGetSize (uint32_t* width, uint32_t* height)
{
    // A session without a component is not kept by guiCreate, so testing editor is enough before
    // using the component.
    if (editor == nullptr || width == nullptr || height == nullptr)
        return false;

    const juce::MessageManagerLock lock;
    *width = (uint32_t) juce::jmax (0, editor->component->getWidth());
    *height = (uint32_t) juce::jmax (0, editor->component->getHeight());
    return true;
}

bool ClapPlugin::guiCanResize()
{
    if (editor == nullptr)
        return false;

    const juce::MessageManagerLock lock;
    return editor->component->isResizable();
}

bool ClapPlugin::guiAdjustSize (uint32_t* width, uint32_t* height)
{
    if (editor == nullptr || width == nullptr || height == nullptr || ! guiCanResize())
        return false;

    const juce::MessageManagerLock lock;

    // Both values are capped at 65536 before the cast to int: 3000000000 would otherwise turn
    // negative and be raised to the minimum instead of lowered to the maximum. Without a
    // constrainer the size is accepted unchanged.
    if (auto* constrainer = editor->component->getConstrainer())
    {
        *width = (uint32_t) juce::jlimit (constrainer->getMinimumWidth(), constrainer->getMaximumWidth(), (int) juce::jmin (*width, (uint32_t) 1 << 16));
        *height = (uint32_t) juce::jlimit (constrainer->getMinimumHeight(), constrainer->getMaximumHeight(), (int) juce::jmin (*height, (uint32_t) 1 << 16));
    }

    return true;
}

bool ClapPlugin::guiSetSize (uint32_t width, uint32_t height)
{
    // Adjusts the local copies of the size, so the component stays within its limits. An editor
    // that cannot be resized fails here as well.
    if (editor == nullptr || ! guiAdjustSize (&width, &height))
        return false;

    const juce::MessageManagerLock lock;
    // setSize calls componentMovedOrResized before it returns. The flag is up for that time and
    // drops back at the end of the scope.
    const juce::ScopedValueSetter<bool> resizing (editor->hostResizing, true);
    editor->component->setSize ((int) width, (int) height);
    return true;
}

bool ClapPlugin::guiSetParent (const clap_window_t* window)
{
    if (editor == nullptr || window == nullptr || window->api == nullptr
        || std::strcmp (window->api, CLAP_WINDOW_API_X11) != 0 || window->x11 == 0)
        return false;

    const juce::MessageManagerLock lock;
    auto& component = *editor->component;
    component.setOpaque (true);
    // Attaches the component as a child of the host's window, whose X11 id is passed in the
    // pointer-sized parent argument.
    component.addToDesktop (0, (void*) window->x11);
    component.setVisible (true);
    return true;
}

bool ClapPlugin::guiShow (bool visible)
{
    if (editor == nullptr)
        return false;

    const juce::MessageManagerLock lock;
    editor->component->setVisible (visible);
    return true;
}

void ClapPlugin::onTimer (clap_id timerId)
{
    // Without hostLoop the background message thread handles events itself, so there is nothing to
    // pump. Other timer ids are ignored.
    if (editor != nullptr && editor->hostLoop != nullptr && timerId == editor->timerId)
        (*editor->hostLoop)->processPendingEvents();
}

void ClapPlugin::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    // Passes on size changes that the editor makes by itself. Pure moves, and resizes that came
    // from the host, stop here.
    if (! wasResized || editor == nullptr || editor->hostResizing || hostGui == nullptr || hostGui->request_resize == nullptr)
        return;

    hostGui->request_resize (host, (uint32_t) component.getWidth(), (uint32_t) component.getHeight());
}

//==================================================================================================
const void* ClapPlugin::getExtension (const char* id)
{
    // Every extension needs the processor, which exists from init on.
    if (id == nullptr || processor == nullptr)
        return nullptr;

    // The tables are static and shared by all instances. They hold no instance data, because each
    // function gets the plug-in handle and reaches its object through from().
    static const clap_plugin_audio_ports_t audioPorts {
        [] (const clap_plugin_t* p, bool isInput) { return from (p).portCount (isInput); },
        [] (const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info) { return from (p).portInfo (index, isInput, info); }
    };

    static const clap_plugin_params_t params {
        [] (const clap_plugin_t* p) { return from (p).parameters->size(); },
        [] (const clap_plugin_t* p, uint32_t index, clap_param_info_t* info)
        {
            const auto* entry = from (p).parameters->at (index);

            if (entry == nullptr || info == nullptr)
                return false;

            from (p).parameters->describe (*entry, *info);
            return true;
        },
        [] (const clap_plugin_t* p, clap_id paramId, double* value) { return from (p).paramValue (paramId, value); },
        [] (const clap_plugin_t* p, clap_id paramId, double value, char* display, uint32_t size)
        {
            const auto* entry = from (p).parameters->find (paramId);
            return entry != nullptr && from (p).parameters->valueToText (*entry, value, display, size);
        },
        [] (const clap_plugin_t* p, clap_id paramId, const char* display, double* value)
        {
            const auto* entry = from (p).parameters->find (paramId);
            return entry != nullptr && value != nullptr && from (p).parameters->textToValue (*entry, display, *value);
        },
        [] (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out) { from (p).flush (in, out); }
    };

    static const clap_plugin_state_t state {
        [] (const clap_plugin_t* p, const clap_ostream_t* stream) { return from (p).saveState (stream); },
        [] (const clap_plugin_t* p, const clap_istream_t* stream) { return from (p).loadState (stream); }
    };

    static const clap_plugin_latency_t latency {
        [] (const clap_plugin_t* p) { return from (p).latency(); }
    };

    // As the editor is always embedded, setting a transient window fails and the suggested title
    // is ignored. No resize hints are given, so the host relies on the resize and adjust
    // functions.
    static const clap_plugin_gui_t gui {
        [] (const clap_plugin_t*, const char* api, bool floating) { return isApiSupported (api, floating); },
        [] (const clap_plugin_t*, const char** api, bool* floating)
        {
            if (api == nullptr || floating == nullptr)
                return false;

            *api = CLAP_WINDOW_API_X11;
            *floating = false;
            return true;
        },
        [] (const clap_plugin_t* p, const char* api, bool floating) { return from (p).guiCreate (api, floating); },
        [] (const clap_plugin_t* p) { from (p).guiDestroy(); },
        [] (const clap_plugin_t*, double) { return false; }, // the framework follows the display's scale itself
        [] (const clap_plugin_t* p, uint32_t* w, uint32_t* h) { return from (p).guiGetSize (w, h); },
        [] (const clap_plugin_t* p) { return from (p).guiCanResize(); },
        [] (const clap_plugin_t*, clap_gui_resize_hints_t*) { return false; },
        [] (const clap_plugin_t* p, uint32_t* w, uint32_t* h) { return from (p).guiAdjustSize (w, h); },
        [] (const clap_plugin_t* p, uint32_t w, uint32_t h) { return from (p).guiSetSize (w, h); },
        [] (const clap_plugin_t* p, const clap_window_t* window) { return from (p).guiSetParent (window); },
        [] (const clap_plugin_t*, const clap_window_t*) { return false; },
        [] (const clap_plugin_t*, const char*) {},
        [] (const clap_plugin_t* p) { return from (p).guiShow (true); },
        [] (const clap_plugin_t* p) { return from (p).guiShow (false); }
    };

    static const clap_plugin_timer_support_t timers {
        [] (const clap_plugin_t* p, clap_id timerId) { from (p).onTimer (timerId); }
    };

    if (std::strcmp (id, CLAP_EXT_AUDIO_PORTS) == 0)   return &audioPorts;
    if (std::strcmp (id, CLAP_EXT_PARAMS) == 0)        return &params;
    if (std::strcmp (id, CLAP_EXT_STATE) == 0)         return &state;
    if (std::strcmp (id, CLAP_EXT_LATENCY) == 0)       return &latency;
    if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0) return &timers;

    // The editor functions are offered just when the processor has an editor. An unknown id gives
    // nullptr, which tells the host that the extension is not supported.
    if (std::strcmp (id, CLAP_EXT_GUI) == 0 && processor->hasEditor())
        return &gui;

    return nullptr;
}

} // namespace bo::clap
