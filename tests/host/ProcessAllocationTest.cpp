/*
 * Both tests follow one schedule: activate the plug-in, run 20 warm-up blocks, then run 300 blocks
 * inside the scope of an AllocationCounter and judge the results once that scope has closed. The
 * VST3 side passes a ProcessData that points into Vst3Buffers and two ParameterChanges objects;
 * the CLAP side keeps the same kinds of data in ClapBlock. These structures are wired up once and
 * hold pointers to each other's storage, so between blocks only samples, the gain value and the
 * time change. Block numbers run on from warm-up into the counted part, which keeps the sine and
 * the transport position continuous.
 */
#include "AllocationCounter.h"
#include "ClapHost.h"
#include "HostedPlugin.h"
#include "ParameterTable.h"

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

// The audio thread's view of the built plug-ins: a few hundred blocks through each format's own
// process call (the VST3's IAudioProcessor::process, the CLAP's process), with an automated
// parameter and a playing transport, as a host sends them. After the first blocks nothing on the
// calling thread allocates, neither the plug-in's code nor the wrapper around it. The host side
// of each call is set up in advance, so every counted allocation is the plug-in's.
namespace
{
    // At 48 kHz the warm-up covers 20 * 256 = 5120 samples, about 107 ms, and the counted part 300
    // * 256 = 76800 samples, or 1.6 s.
    constexpr int blockSize = 256;
    constexpr int warmUpBlocks = 20;
    constexpr int countedBlocks = 300;
    constexpr double sampleRate = 48000.0;

    /** The automated value of the block: output gain moving between -3 and +3 dB. */
    double gainOfBlock (int block) { return block % 2 == 0 ? -3.0 : 3.0; }

    //==============================================================================================
    // A host's parameter changes for one block: one parameter, one point. Fixed storage.
    class OnePointQueue final : public Steinberg::Vst::IParamValueQueue
    {
    public:
        // VST3 queues carry normalised values from 0 to 1, so the dB figure has to be converted
        // before it is stored here.
        Steinberg::Vst::ParamID id = 0;
        Steinberg::Vst::ParamValue value = 0.0;

        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        Steinberg::int32 PLUGIN_API getPointCount() override         { return 1; }

        // Index 0 is the single valid point. Its offset of 0 makes the new value apply from the
        // first sample of the block.
        Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& offset, Steinberg::Vst::ParamValue& v) override
        {
            if (index != 0)
                return Steinberg::kResultFalse;

            offset = 0;
            v = value;
            return Steinberg::kResultTrue;
        }

        Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32, Steinberg::Vst::ParamValue, Steinberg::int32&) override { return Steinberg::kResultFalse; }

        // The out pointer is cleared along with the refusal, so a caller that looks at it finds
        // null and not a stale address.
        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) override { *obj = nullptr; return Steinberg::kNoInterface; }
        // The object lives on the test's stack, so the count is a constant: it never reaches zero
        // and release deletes nothing.
        Steinberg::uint32 PLUGIN_API addRef() override  { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }
    };

    class ParameterChanges final : public Steinberg::Vst::IParameterChanges
    {
    public:
        // The count is 1 for the list the plug-in reads and 0 for the empty list it gets for its
        // output. There is one queue behind all indices, so a larger count would report the same
        // parameter again.
        explicit ParameterChanges (int count) : numQueues (count) {}

        OnePointQueue queue;

        Steinberg::int32 PLUGIN_API getParameterCount() override { return numQueues; }
        Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override { return index < numQueues ? &queue : nullptr; }

        // The plug-in's own changes: this host takes none (a full queue, as far as the plug-in knows).
        Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID&, Steinberg::int32&) override { return nullptr; }

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) override { *obj = nullptr; return Steinberg::kNoInterface; }
        Steinberg::uint32 PLUGIN_API addRef() override  { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }

    private:
        int numQueues;
    };

    /** Two stereo buses in (main and side-chain) and one out, as a host hands them over. */
    struct Vst3Buffers
    {
        // Works from the inside out: samples, then channel pointers, then the bus structures that
        // refer to those pointer arrays. The object therefore points into itself. A copy would
        // still refer to the original's samples, and resizing a channel later would leave its
        // pointer dangling.
        Vst3Buffers()
        {
            for (auto* set : { &mainIn, &sideIn, &mainOut })
                for (auto& channel : *set)
                    channel.assign ((size_t) blockSize, 0.0f);

            for (size_t ch = 0; ch < 2; ++ch)
            {
                mainInPointers[ch] = mainIn[ch].data();
                sideInPointers[ch] = sideIn[ch].data();
                mainOutPointers[ch] = mainOut[ch].data();
            }

            inputs[0].numChannels = inputs[1].numChannels = outputs[0].numChannels = 2;
            inputs[0].channelBuffers32 = mainInPointers;
            inputs[1].channelBuffers32 = sideInPointers;
            outputs[0].channelBuffers32 = mainOutPointers;
        }

        // The phase counts samples from block 0, so block 1 starts at sample 256 just where block
        // 0 ended. Only the main bus is written; the side-chain keeps the zeros from the
        // constructor.
        void fillInput (int block)
        {
            for (auto& channel : mainIn)
                for (int i = 0; i < blockSize; ++i)
                    channel[(size_t) i] = 0.25f * std::sin (0.05f * (float) (block * blockSize + i));
        }

        /** The output's peak, or NaN when any sample is not finite. */
        float outputPeak() const
        {
            float peak = 0.0f;

            for (auto& channel : mainOut)
            {
                for (auto s : channel)
                {
                    // A NaN has to end the search here: std::max (peak, NaN) compares false and
                    // returns peak, so the bad sample would otherwise leave no trace in the
                    // result.
                    if (! std::isfinite (s))
                        return std::nanf ("");

                    peak = std::max (peak, std::abs (s));
                }
            }

            return peak;
        }

        std::array<std::vector<float>, 2> mainIn, sideIn, mainOut;
        float* mainInPointers[2] {};
        float* sideInPointers[2] {};
        float* mainOutPointers[2] {};
        Steinberg::Vst::AudioBusBuffers inputs[2] {}, outputs[1] {};
    };

    //==============================================================================================
    /** A CLAP process call set up once: buffers, pointers, events and a playing transport. */
    struct ClapBlock
    {
        // Takes the port and channel counts from the plug-in itself, so each port it declares gets
        // a buffer. The pointer lists are completed before describe reads their data(), because a
        // push_back may move a list's storage.
        explicit ClapBlock (claphost::Instance& plugin)
        {
            for (size_t port = 0; port < plugin.portInfos (true).size(); ++port)
            {
                auto& pointers = inPointers.emplace_back();

                for (size_t ch = 0; ch < plugin.numInputChannels (port); ++ch)
                    pointers.push_back (plugin.input (port, ch));
            }

            for (size_t port = 0; port < plugin.portInfos (false).size(); ++port)
            {
                auto& pointers = outPointers.emplace_back();

                for (size_t ch = 0; ch < plugin.numOutputChannels (port); ++ch)
                    pointers.push_back (plugin.output (port, ch));
            }

            auto describe = [] (std::vector<std::vector<float*>>& ports, std::vector<clap_audio_buffer_t>& buffers)
            {
                for (auto& pointers : ports)
                {
                    // Value-initialised, so data64 stays null and only the 32-bit samples are
                    // offered.
                    clap_audio_buffer_t b {};
                    b.data32 = pointers.data();
                    b.channel_count = (uint32_t) pointers.size();
                    buffers.push_back (b);
                }
            };

            describe (inPointers, in);
            describe (outPointers, out);

            transport.header = { sizeof (transport), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };
            // Only tempo, time signature and playing are flagged. The beat and second positions
            // stay unflagged, so their zeros are not presented as a real position.
            transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_TIME_SIGNATURE | CLAP_TRANSPORT_IS_PLAYING;
            transport.tempo = 120.0;
            transport.tsig_num = 4;
            transport.tsig_denom = 4;

            // Both event lists are filled here so that run only has to choose one. CLAP parameters
            // take plain values, so the gain goes in as dB, without the normalising that the VST3
            // test does.
            const auto gain = plugin.paramId ("Output Gain");
            lower.addValue (0, gain, gainOfBlock (0));
            upper.addValue (0, gain, gainOfBlock (1));

            droppedOutput.ctx = nullptr;
            // Reports success and drops the event, so the plug-in sees an output queue that always
            // has room while nothing is stored.
            droppedOutput.try_push = [] (const clap_output_events_t*, const clap_event_header_t*) { return true; };

            process.frames_count = blockSize;
            process.transport = &transport;
            // Taken after describe has finished adding to in and out. The process structure keeps
            // these addresses, so neither vector may grow afterwards and the ClapBlock must not be
            // copied or moved.
            process.audio_inputs = in.data();
            process.audio_outputs = out.data();
            process.audio_inputs_count = (uint32_t) in.size();
            process.audio_outputs_count = (uint32_t) out.size();
            process.out_events = &droppedOutput;
        }

        // The even and odd choice must match gainOfBlock, whose values for blocks 0 and 1 fill the
        // two lists. The steady time advances by one block length per call: block 20 starts at
        // 5120.
        clap_process_status run (const clap_plugin_t* plugin, int block)
        {
            process.steady_time = (int64_t) block * blockSize;
            process.in_events = (block % 2 == 0 ? lower : upper).get();
            return plugin->process (plugin, &process);
        }

        // The buffers in the next line hold pointers into these lists, so the lists have to live
        // as long and stay unchanged.
        std::vector<std::vector<float*>> inPointers, outPointers;
        std::vector<clap_audio_buffer_t> in, out;
        clap_event_transport_t transport {};
        claphost::InputEvents lower, upper;
        clap_output_events_t droppedOutput {};
        clap_process_t process {};
    };
}

TEST (ProcessAllocation, Vst3ProcessCallAllocatesNothing)
{
    hosttest::HostedPlugin host (sampleRate, blockSize);
    ASSERT_NE (host.instance, nullptr);
    auto& plugin = *host.instance;
    // The framework's hosting prepares the plug-in here. The blocks below then go straight to the
    // processor interface and bypass the hosting's own processBlock, whose allocations would
    // otherwise be counted too.
    plugin.prepareToPlay (sampleRate, blockSize);

    auto* component = static_cast<Steinberg::Vst::IComponent*> (plugin.getPlatformSpecificData());
    ASSERT_NE (component, nullptr);
    // A successful query hands over a counted reference, which the release at the end of the test
    // gives back.
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    ASSERT_EQ (component->queryInterface (Steinberg::Vst::IAudioProcessor::iid, (void**) &processor), Steinberg::kResultOk);

    const auto* gain = dynamic_cast<juce::HostedAudioProcessorParameter*> (plugin.getParameters()[expected::indexOf ("outputGain")]);
    ASSERT_NE (gain, nullptr);
    const auto& gainEntry = expected::layout()[(size_t) expected::indexOf ("outputGain")];

    Vst3Buffers buffers;
    ParameterChanges changes (1), noOutputChanges (0);
    // The hosting gives the ID as decimal text. VST3 IDs are unsigned 32-bit numbers, so the text
    // is read as a 64-bit integer to keep values above the signed 32-bit range.
    changes.queue.id = (Steinberg::Vst::ParamID) gain->getParameterID().getLargeIntValue();

    Steinberg::Vst::ProcessContext context {};
    context.state = Steinberg::Vst::ProcessContext::kPlaying | Steinberg::Vst::ProcessContext::kTempoValid;
    context.sampleRate = sampleRate;
    context.tempo = 120.0;

    Steinberg::Vst::ProcessData data;
    data.processMode = Steinberg::Vst::kRealtime;
    data.symbolicSampleSize = Steinberg::Vst::kSample32;
    data.numSamples = blockSize;
    data.numInputs = 2;
    data.numOutputs = 1;
    data.inputs = buffers.inputs;
    data.outputs = buffers.outputs;
    data.inputParameterChanges = &changes;
    data.outputParameterChanges = &noOutputChanges;
    data.processContext = &context;

    auto runBlock = [&] (int block)
    {
        buffers.fillInput (block);
        // A linear mapping from dB to 0..1, right only while the parameter has no skew. With a
        // range of -12 to 12, for example, -3 dB would become 9 / 24 = 0.375.
        changes.queue.value = (gainOfBlock (block) - gainEntry.start) / (gainEntry.end - gainEntry.start);
        context.projectTimeSamples = (Steinberg::int64) block * blockSize;
        return processor->process (data);
    };

    for (int block = 0; block < warmUpBlocks; ++block)
        ASSERT_EQ (runBlock (block), Steinberg::kResultTrue);

    std::size_t allocations = 0;
    // Starts above any peak expected here: a 0.25 sine is about 0.18 at -3 dB and 0.35 at +3 dB.
    // One period is about 126 samples, so each block of 256 holds full peaks.
    float smallestPeak = 1.0f;
    bool finite = true;

    {
        // No test macro runs while the counter lives, since a failing one would allocate for its
        // message. The loop only gathers plain values, and the checks come after the scope.
        testutil::AllocationCounter counter;

        for (int block = warmUpBlocks; block < warmUpBlocks + countedBlocks; ++block)
        {
            runBlock (block);
            const auto peak = buffers.outputPeak();
            // Kept apart from the minimum because std::min (smallestPeak, NaN) returns
            // smallestPeak and would hide a bad block.
            finite = finite && std::isfinite (peak);
            smallestPeak = std::min (smallestPeak, peak);
        }

        allocations = counter.count();
    }

    EXPECT_EQ (allocations, 0u) << "allocations in " << countedBlocks << " process calls";
    EXPECT_TRUE (finite);
    EXPECT_GT (smallestPeak, 0.1f) << "the sine did not come through in every block";

    processor->release();
    plugin.releaseResources();
}

TEST (ProcessAllocation, ClapProcessCallAllocatesNothing)
{
    claphost::Module module (hosttest::clapModule());
    ASSERT_TRUE (module.isLoaded()) << module.error;
    // Declared before the instance and so destroyed after it: the plug-in never outlives its host
    // or its module.
    claphost::Host host;
    claphost::Instance plugin (module, host);
    ASSERT_TRUE (plugin.isValid());
    ASSERT_TRUE (plugin.activate (sampleRate, blockSize));

    ClapBlock call (plugin);

    auto fillInput = [&] (int block)
    {
        for (size_t ch = 0; ch < plugin.numInputChannels (0); ++ch)
            for (int i = 0; i < blockSize; ++i)
                plugin.input (0, ch)[i] = 0.25f * std::sin (0.05f * (float) (block * blockSize + i));
    };

    for (int block = 0; block < warmUpBlocks; ++block)
    {
        fillInput (block);
        ASSERT_EQ (call.run (plugin.plugin, block), CLAP_PROCESS_CONTINUE);
    }

    std::size_t allocations = 0;

    {
        testutil::AllocationCounter counter;

        for (int block = warmUpBlocks; block < warmUpBlocks + countedBlocks; ++block)
        {
            fillInput (block);
            call.run (plugin.plugin, block);
        }

        allocations = counter.count();
    }

    EXPECT_EQ (allocations, 0u) << "allocations in " << countedBlocks << " process calls";

    // The output buffers still hold the last block, number 319. It is odd, so its gain target is
    // +3 dB and a settled peak would be near 0.35.
    float peak = 0.0f;

    for (size_t ch = 0; ch < plugin.numOutputChannels (0); ++ch)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto sample = plugin.output (0, ch)[i];
            ASSERT_TRUE (std::isfinite (sample));
            peak = std::max (peak, std::abs (sample));
        }
    }

    EXPECT_GT (peak, 0.1f) << "the sine did not come through";
}
