#pragma once

#include "ParameterTable.h"

#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace bo::clap
{

/** One CLAP plug-in instance around one framework processor made by createPluginFilter.

    activate/deactivate map to prepareToPlay/releaseResources; process copies the host's ports into
    the processor's bus channels, applies parameter events at their sample positions by splitting
    the block there, and copies the main output back. The extensions are audio ports, params,
    state (the processor's own state bytes), latency and an X11-embedded editor.

    Threads: the framework's message loop runs on a background thread of its own, as in the
    framework's plug-in wrappers on Linux; while an editor is open and the host offers timers, the
    host's main thread drives it instead. Calls from the host's main thread that touch shared
    processor state hold the framework's message-manager lock. */
class ClapPlugin final : private juce::AudioProcessorListener,
                         private juce::ComponentListener
{
public:
    /** A new instance for the host, or null. Called by the factory. */
    static const clap_plugin_t* create (const clap_host_t* host, const clap_plugin_descriptor_t* descriptor);

    ~ClapPlugin() override;

private:
    ClapPlugin (const clap_host_t* host, const clap_plugin_descriptor_t* descriptor);

    static ClapPlugin& from (const clap_plugin_t* plugin) noexcept { return *static_cast<ClapPlugin*> (plugin->plugin_data); }

    // clap_plugin
    bool init();
    bool activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    void reset();
    clap_process_status process (const clap_process_t* process);
    const void* getExtension (const char* id);
    void onMainThread();

    // Audio ports
    uint32_t portCount (bool isInput) const;
    bool portInfo (uint32_t index, bool isInput, clap_audio_port_info_t* info) const;

    // Params
    bool paramValue (clap_id id, double* value) const;
    void flush (const clap_input_events_t* in, const clap_output_events_t* out);

    // State
    bool saveState (const clap_ostream_t* stream);
    bool loadState (const clap_istream_t* stream);

    // Latency
    uint32_t latency();

    // Gui
    static bool isApiSupported (const char* api, bool isFloating);
    bool guiCreate (const char* api, bool isFloating);
    void guiDestroy();
    bool guiGetSize (uint32_t* width, uint32_t* height);
    bool guiCanResize();
    bool guiAdjustSize (uint32_t* width, uint32_t* height);
    bool guiSetSize (uint32_t width, uint32_t height);
    bool guiSetParent (const clap_window_t* window);
    bool guiShow (bool visible);
    void onTimer (clap_id timerId);

    // Processing helpers (audio thread)
    void applyEvent (const clap_event_header_t* event) noexcept;
    void applyHostValue (const ParameterTable::Entry& entry, double plainValue) noexcept;
    void copyInputs (const clap_process_t& process, uint32_t offset, uint32_t frames) noexcept;
    void copyOutputs (const clap_process_t& process, uint32_t offset, uint32_t frames) noexcept;
    void runProcessor (uint32_t start, uint32_t frames) noexcept;
    void sendPendingChanges (const clap_output_events_t* out) noexcept;
    void updatePlayHead (const clap_event_transport_t* transport) noexcept;

    // juce::AudioProcessorListener: changes made inside the plug-in, reported to the host.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;
    void queueChange (int index, uint32_t flag);

    // juce::ComponentListener: the editor asks the host for its new size.
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    template <typename Extension>
    const Extension* hostExtension (const char* id) const
    {
        return host->get_extension != nullptr ? static_cast<const Extension*> (host->get_extension (host, id)) : nullptr;
    }

    //==============================================================================================
    struct FrameworkContext;     // framework initialisation and its message thread
    struct HostPlayHead;
    struct EditorSession;        // an open editor and what drives it

    clap_plugin_t plugin {};
    const clap_host_t* host = nullptr;
    const clap_host_params_t* hostParams = nullptr;
    const clap_host_latency_t* hostLatency = nullptr;
    const clap_host_state_t* hostState = nullptr;
    const clap_host_gui_t* hostGui = nullptr;
    const clap_host_timer_support_t* hostTimers = nullptr;

    std::unique_ptr<FrameworkContext> framework;
    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<ParameterTable> parameters;
    std::unique_ptr<HostPlayHead> playHead;
    std::unique_ptr<EditorSession> editor;

    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    uint32_t maxFrames = 0;
    std::atomic<bool> active { false };
    uint32_t reportedLatency = 0;

    // Changes made inside the plug-in waiting to be sent to the host: per parameter index a set
    // of the flags below, merged until the next process or flush.
    static constexpr uint32_t gestureBeginFlag = 1, valueFlag = 2, gestureEndFlag = 4;
    std::unique_ptr<std::atomic<uint32_t>[]> pendingChanges;
    std::atomic<bool> anyPendingChange { false };

    // Work for on_main_thread, raised from any thread.
    std::atomic<bool> latencyCheckPending { false }, rescanPending { false }, stateDirtyPending { false };

    JUCE_DECLARE_NON_COPYABLE (ClapPlugin)
};

} // namespace bo::clap
