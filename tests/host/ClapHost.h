/*
 * Plays the host's part towards a CLAP plug-in, so tests can call it as a real host would. A
 * Module yields the factory, an Instance uses it with a Host to create one plug-in, and event
 * lists and streams go to the plug-in as C structs whose callbacks find their C++ object through a
 * pointer stored in the struct. Those objects must therefore stay where they are while the plug-in
 * can reach them. Audio runs in the order activate, fill input, process, read output. The Module
 * and the Host have to outlive the Instance, whose destructor runs plug-in code.
 */
#pragma once

#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin-factory.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

/** A small CLAP host on the CLAP C headers alone: loads a module with dlopen, creates plug-in
    instances, drives their extensions and processes audio, counting what the plug-ins report back.
    It is written for any CLAP plug-in, not only ours. */
namespace claphost
{

/** A loaded module: dlopen, clap_entry init and, at the end, deinit and dlclose. */
class Module
{
public:
    explicit Module (const std::string& path)
    {
        handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);

        if (handle == nullptr)
        {
            error = dlerror();
            return;
        }

        entry = static_cast<const clap_plugin_entry_t*> (dlsym (handle, "clap_entry"));

        // The order matters: init runs only for an entry whose version is compatible. On failure
        // entry goes back to null, so the destructor skips deinit for a module that was never
        // initialised, while handle stays set and is still closed.
        if (entry == nullptr || ! clap_version_is_compatible (entry->clap_version) || ! entry->init (path.c_str()))
        {
            entry = nullptr;
            error = "no usable clap_entry";
            return;
        }

        factory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
    }

    ~Module()
    {
        // deinit is code inside the module, so it has to run before dlclose can unmap it. Both
        // tests are needed because the constructor may have stopped early.
        if (entry != nullptr)
            entry->deinit();

        if (handle != nullptr)
            dlclose (handle);
    }

    bool isLoaded() const { return factory != nullptr; }

    const clap_plugin_descriptor_t* descriptor (uint32_t index = 0) const
    {
        return factory != nullptr ? factory->get_plugin_descriptor (factory, index) : nullptr;
    }

    std::vector<std::string> features (uint32_t index = 0) const
    {
        std::vector<std::string> result;

        if (auto* d = descriptor (index); d != nullptr && d->features != nullptr)
            for (auto** f = d->features; *f != nullptr; ++f)
                result.emplace_back (*f);

        return result;
    }

    void* handle = nullptr;
    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* factory = nullptr;
    std::string error;

    // A copy would run deinit and dlclose a second time for the same module.
    Module (const Module&) = delete;
    Module& operator= (const Module&) = delete;
};

/** The host side of the conversation, with the extensions a plug-in may ask for. */
class Host
{
public:
    Host()
    {
        host.clap_version = CLAP_VERSION;
        // The callbacks are captureless lambdas, as C function pointers require, so this pointer
        // is their way back to the object. It stays right because the atomic counters make a Host
        // impossible to copy or move.
        host.host_data = this;
        host.name = "vellicor2 test host";
        host.vendor = "brevant olsker";
        host.url = "";
        host.version = "1.0";
        host.get_extension = [] (const clap_host_t* h, const char* id) { return self (h).extension (id); };
        host.request_restart = [] (const clap_host_t* h) { ++self (h).restartRequests; };
        host.request_process = [] (const clap_host_t*) {};
        host.request_callback = [] (const clap_host_t* h) { ++self (h).callbackRequests; };

        params.rescan = [] (const clap_host_t* h, clap_param_rescan_flags) { ++self (h).paramRescans; };
        params.clear = [] (const clap_host_t*, clap_id, clap_param_clear_flags) {};
        params.request_flush = [] (const clap_host_t* h) { ++self (h).flushRequests; };
        latency.changed = [] (const clap_host_t* h) { ++self (h).latencyChanges; };
        state.mark_dirty = [] (const clap_host_t* h) { ++self (h).dirtyMarks; };

        timerSupport.register_timer = [] (const clap_host_t* h, uint32_t periodMs, clap_id* id)
        {
            auto& owner = self (h);

            // Ids count up from 1 and aren't reused: register, unregister, register hands out 1
            // and then 2. The period is checked but not kept, since fireTimers fires by round and
            // not by elapsed time.
            if (id == nullptr || periodMs == 0)
                return false;

            *id = owner.nextTimerId++;
            owner.timers.push_back (*id);
            return true;
        };
        timerSupport.unregister_timer = [] (const clap_host_t* h, clap_id id)
        {
            auto& registered = self (h).timers;
            const auto it = std::find (registered.begin(), registered.end(), id);

            if (it == registered.end())
                return false;

            registered.erase (it);
            return true;
        };

        gui.resize_hints_changed = [] (const clap_host_t*) {};
        gui.request_resize = [] (const clap_host_t* h, uint32_t width, uint32_t height)
        {
            // The request is noted and accepted, but no window changes size here: the test that
            // owns the window reads the two values and resizes it. They start at zero, so zero
            // means that nothing has been asked for yet.
            auto& owner = self (h);
            owner.requestedWidth = width;
            owner.requestedHeight = height;
            ++owner.resizeRequests;
            return true;
        };
        gui.request_show = [] (const clap_host_t*) { return false; };
        gui.request_hide = [] (const clap_host_t*) { return false; };
        gui.closed = [] (const clap_host_t*, bool) {};
    }

    const clap_host_t* get() const { return &host; }

    // Counters of what plug-ins asked for; some requests may come from any thread.
    std::atomic<int> restartRequests { 0 }, callbackRequests { 0 }, paramRescans { 0 }, flushRequests { 0 },
                     latencyChanges { 0 }, dirtyMarks { 0 }, resizeRequests { 0 };
    /** The editor size the plug-in asked for last. */
    std::atomic<uint32_t> requestedWidth { 0 }, requestedHeight { 0 };

    /** Whether the host offers the timer-support extension; the registered timers' ids. */
    bool offerTimers = true;
    std::vector<clap_id> timers;

    /** Fires every registered timer of the plug-in once, as a host's main loop would. */
    void fireTimers (const clap_plugin_t* plugin) const
    {
        if (plugin == nullptr || timers.empty())
            return;

        // Loops over a copy of the ids, because on_timer may call back into register_timer or
        // unregister_timer, which would change the vector under the loop.
        if (auto* t = static_cast<const clap_plugin_timer_support_t*> (plugin->get_extension (plugin, CLAP_EXT_TIMER_SUPPORT)))
            for (auto id : std::vector<clap_id> (timers))
                t->on_timer (plugin, id);
    }

private:
    static Host& self (const clap_host_t* h) { return *static_cast<Host*> (h->host_data); }

    // The structs are members, so a pointer handed out here stays valid as long as the Host does.
    // Null tells the plug-in that an extension isn't supported. A plug-in may ask during init, so
    // offerTimers has to be set before its Instance is constructed.
    const void* extension (const char* id) const
    {
        if (std::strcmp (id, CLAP_EXT_PARAMS) == 0)  return &params;
        if (std::strcmp (id, CLAP_EXT_LATENCY) == 0) return &latency;
        if (std::strcmp (id, CLAP_EXT_STATE) == 0)   return &state;
        if (std::strcmp (id, CLAP_EXT_GUI) == 0)     return &gui;
        if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0 && offerTimers) return &timerSupport;
        return nullptr;
    }

    clap_host_t host {};
    clap_host_params_t params {};
    clap_host_latency_t latency {};
    clap_host_state_t state {};
    clap_host_timer_support_t timerSupport {};
    clap_host_gui_t gui {};
    clap_id nextTimerId = 1;
};

/** Input events for one process or flush call: parameter values, kept sorted by time. */
class InputEvents
{
public:
    InputEvents()
    {
        list.ctx = this;
        list.size = [] (const clap_input_events_t* l) { return (uint32_t) static_cast<InputEvents*> (l->ctx)->events.size(); };
        list.get = [] (const clap_input_events_t* l, uint32_t index) -> const clap_event_header_t*
        {
            auto& stored = static_cast<InputEvents*> (l->ctx)->events;
            return index < stored.size() ? &stored[index].header : nullptr;
        };
    }

    void addValue (uint32_t time, clap_id id, double value)
    {
        clap_event_param_value_t e {};
        e.header = { sizeof (e), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
        e.param_id = id;
        // In CLAP, -1 in these four fields means no particular note, port, channel or key, so the
        // value is for the parameter as a whole.
        e.note_id = -1;
        e.port_index = -1;
        e.channel = -1;
        e.key = -1;
        e.value = value;
        events.push_back (e);
        // CLAP wants events in time order. The sort is stable, so events with equal times keep the
        // order in which they were added: times 300, 10 and 10 become 10, 10 and 300, with the
        // first 10 still ahead.
        std::stable_sort (events.begin(), events.end(), [] (auto& a, auto& b) { return a.header.time < b.header.time; });
    }

    const clap_input_events_t* get() const { return &list; }

private:
    std::vector<clap_event_param_value_t> events;
    clap_input_events_t list {};
};

/** Output events a plug-in pushes, kept as copies. */
class OutputEvents
{
public:
    OutputEvents()
    {
        list.ctx = this;
        list.try_push = [] (const clap_output_events_t* l, const clap_event_header_t* e)
        {
            // The event belongs to the plug-in and may be gone after this call, so its bytes are
            // copied. The header's size counts the whole event, so a parameter value keeps its
            // payload and can be read back once the header's type is known.
            auto* bytes = reinterpret_cast<const uint8_t*> (e);
            static_cast<OutputEvents*> (l->ctx)->events.emplace_back (bytes, bytes + e->size);
            return true;
        };
    }

    const clap_output_events_t* get() const { return &list; }
    std::vector<std::vector<uint8_t>> events;

private:
    clap_output_events_t list {};
};

/** One plug-in instance with its audio buffers, created from a module. */
class Instance
{
public:
    Instance (Module& module, Host& h, const char* pluginId = nullptr)
    {
        if (! module.isLoaded())
            return;

        if (pluginId == nullptr)
            if (auto* d = module.descriptor())
                pluginId = d->id;

        plugin = module.factory->create_plugin (module.factory, h.get(), pluginId);

        // CLAP requires a successful init before other calls. When it fails, the plug-in is
        // destroyed and the pointer cleared, so isValid reports it and the destructor does
        // nothing.
        if (plugin != nullptr && ! plugin->init (plugin))
        {
            plugin->destroy (plugin);
            plugin = nullptr;
        }
    }

    ~Instance()
    {
        if (plugin == nullptr)
            return;

        deactivate();
        plugin->destroy (plugin);
    }

    bool isValid() const { return plugin != nullptr; }

    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return plugin != nullptr ? static_cast<const Extension*> (plugin->get_extension (plugin, id)) : nullptr;
    }

    const clap_plugin_audio_ports_t* ports() const  { return extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS); }
    const clap_plugin_params_t* params() const      { return extension<clap_plugin_params_t> (CLAP_EXT_PARAMS); }
    const clap_plugin_state_t* state() const        { return extension<clap_plugin_state_t> (CLAP_EXT_STATE); }
    const clap_plugin_latency_t* latency() const    { return extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY); }

    std::vector<clap_audio_port_info_t> portInfos (bool isInput) const
    {
        std::vector<clap_audio_port_info_t> result;

        if (auto* p = ports())
        {
            for (uint32_t i = 0; i < p->count (plugin, isInput); ++i)
            {
                clap_audio_port_info_t info {};

                if (p->get (plugin, i, isInput, &info))
                    result.push_back (info);
            }
        }

        return result;
    }

    std::vector<clap_param_info_t> paramInfos() const
    {
        std::vector<clap_param_info_t> result;

        if (auto* p = params())
        {
            for (uint32_t i = 0; i < p->count (plugin); ++i)
            {
                clap_param_info_t info {};

                if (p->get_info (plugin, i, &info))
                    result.push_back (info);
            }
        }

        return result;
    }

    /** The id of the parameter with this display name, or CLAP_INVALID_ID. */
    clap_id paramId (const std::string& name) const
    {
        for (auto& info : paramInfos())
            if (name == info.name)
                return info.id;

        return CLAP_INVALID_ID;
    }

    // Needs a plug-in with the params extension. The start value is what comes back when get_value
    // refuses the id and writes nothing.
    double paramValue (clap_id id) const
    {
        double v = -12345.0;
        params()->get_value (plugin, id, &v);
        return v;
    }

    std::string paramText (clap_id id, double value) const
    {
        char text[256] {};
        return params()->value_to_text (plugin, id, value, text, sizeof (text)) ? std::string (text) : std::string ("<none>");
    }

    void flush (const InputEvents& in)
    {
        OutputEvents out;
        params()->flush (plugin, in.get(), out.get());
    }

    /** Activates with one buffer per port and channel, and starts processing. */
    bool activate (double sampleRate, uint32_t maxFrames)
    {
        // CLAP allows activation only from the inactive state, hence the deactivate first. The
        // buffers hold maxFrames samples, so process must not be given more. If start_processing
        // fails, active is already true and deactivate still undoes the activation.
        deactivate();
        inputs = makeBuffers (portInfos (true), maxFrames);
        outputs = makeBuffers (portInfos (false), maxFrames);

        if (! plugin->activate (plugin, sampleRate, 1, maxFrames))
            return false;

        active = true;
        processing = plugin->start_processing (plugin);
        return processing;
    }

    // Undoes the two steps of activate in reverse order, each only if it had succeeded. Clearing
    // the flags makes a second call harmless, which activate and the destructor rely on.
    void deactivate()
    {
        if (processing)
            plugin->stop_processing (plugin);

        if (active)
            plugin->deactivate (plugin);

        processing = active = false;
    }

    // Ports and channels are checked by at(), which throws for a missing one and before the first
    // activate. The pointers hold until the next activate builds new buffers.
    float* input (size_t port, size_t channel)  { return inputs.at (port).at (channel).data(); }
    float* output (size_t port, size_t channel) { return outputs.at (port).at (channel).data(); }
    size_t numInputChannels (size_t port) const  { return inputs.at (port).size(); }
    size_t numOutputChannels (size_t port) const { return outputs.at (port).size(); }

    clap_process_status process (uint32_t frames, const InputEvents* events = nullptr, OutputEvents* outEvents = nullptr,
                                 const clap_event_transport_t* transport = nullptr)
    {
        // These locals stand behind the raw pointers in p and must live until plugin->process
        // returns. The plug-in thus gets an event list in both directions even when the caller
        // passed none.
        InputEvents none;
        OutputEvents ignored;
        std::vector<std::vector<float*>> inPointers, outPointers;
        std::vector<clap_audio_buffer_t> in = describe (inputs, inPointers), out = describe (outputs, outPointers);

        clap_process_t p {};
        p.steady_time = steadyTime;
        p.frames_count = frames;
        p.transport = transport;
        p.audio_inputs = in.data();
        p.audio_outputs = out.data();
        p.audio_inputs_count = (uint32_t) in.size();
        p.audio_outputs_count = (uint32_t) out.size();
        p.in_events = (events != nullptr ? events : &none)->get();
        p.out_events = (outEvents != nullptr ? outEvents : &ignored)->get();
        // p already holds the position of this block's first frame; blocks of 512 are sent with 0,
        // 512 and 1024. A call with no frames leaves the position alone, and so does a new
        // activate.
        steadyTime += frames;
        return plugin->process (plugin, &p);
    }

    /** The saved state, written through a stream that takes at most `chunk` bytes per call. */
    std::vector<uint8_t> saveState (size_t chunk = 1000) const
    {
        struct Sink { std::vector<uint8_t> bytes; size_t chunk; } sink { {}, chunk };
        clap_ostream_t stream {};
        stream.ctx = &sink;
        stream.write = [] (const clap_ostream_t* s, const void* data, uint64_t size) -> int64_t
        {
            auto& target = *static_cast<Sink*> (s->ctx);
            // Taking less than offered makes the plug-in go on writing from where it stopped: 2500
            // bytes offered at once arrive as 1000, 1000 and 500 with the default chunk.
            const auto n = std::min<uint64_t> (size, target.chunk);
            target.bytes.insert (target.bytes.end(), static_cast<const uint8_t*> (data), static_cast<const uint8_t*> (data) + n);
            return (int64_t) n;
        };

        // A missing extension and a failed save both come back as an empty vector, even when part
        // of the state had been written.
        if (state() == nullptr || ! state()->save (plugin, &stream))
            return {};

        return sink.bytes;
    }

    /** Loads a state through a stream that hands out at most `chunk` bytes per call. */
    bool loadState (const std::vector<uint8_t>& bytes, size_t chunk = 777)
    {
        struct Source { const std::vector<uint8_t>& bytes; size_t position; size_t chunk; } source { bytes, 0, chunk };
        clap_istream_t stream {};
        stream.ctx = &source;
        stream.read = [] (const clap_istream_t* s, void* data, uint64_t size) -> int64_t
        {
            auto& src = *static_cast<Source*> (s->ctx);
            // The smallest of the three limits wins. A state of 2000 bytes read with a large
            // buffer arrives as 777, 777 and 446 bytes, and then 0, which tells the plug-in that
            // the stream has ended.
            const auto n = std::min<uint64_t> ({ size, (uint64_t) src.chunk, (uint64_t) (src.bytes.size() - src.position) });
            std::memcpy (data, src.bytes.data() + src.position, (size_t) n);
            src.position += (size_t) n;
            return (int64_t) n;
        };

        return state() != nullptr && state()->load (plugin, &stream);
    }

    const clap_plugin_t* plugin = nullptr;

private:
    using Buffers = std::vector<std::vector<std::vector<float>>>;

    static Buffers makeBuffers (const std::vector<clap_audio_port_info_t>& ports, uint32_t frames)
    {
        Buffers result;

        for (auto& port : ports)
            result.emplace_back (port.channel_count, std::vector<float> (frames, 0.0f));

        return result;
    }

    // The buffer structs point into pointers, which the caller owns, so pointers has to outlive
    // the process call. A port without channels still gets an entry, which keeps the port numbers
    // right.
    static std::vector<clap_audio_buffer_t> describe (Buffers& buffers, std::vector<std::vector<float*>>& pointers)
    {
        std::vector<clap_audio_buffer_t> result;
        pointers.clear();

        for (auto& port : buffers)
        {
            auto& p = pointers.emplace_back();

            for (auto& channel : port)
                p.push_back (channel.data());
        }

        for (auto& p : pointers)
        {
            clap_audio_buffer_t b {};
            b.data32 = p.data();
            b.channel_count = (uint32_t) p.size();
            result.push_back (b);
        }

        return result;
    }

    Buffers inputs, outputs;
    bool active = false, processing = false;
    int64_t steadyTime = 0;

    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;
};

} // namespace claphost
