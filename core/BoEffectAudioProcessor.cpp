/*
 * Runs the effect's audio path and ties it to parameters, saved state and the editor. The
 * constructor wires the slot and state managers to the chain, prepareToPlay sizes and connects
 * everything for a sample rate, and processBlock cuts the host's buffer into chunks that pass
 * through metering, modulation, the chain's sections and the output stage. Other threads reach the
 * audio thread through atomics: reloadPending asks for a new preparation, while meters, the
 * visualiser ring and the tuner reading travel the other way. A watchdog timer finishes fades and
 * slot switches when no blocks arrive.
 */
#include "BoEffectAudioProcessor.h"

#include "blocks/ParameterIds.h"
#include "ParameterLayout.h"
#include "SettingsManager.h"
#include "dsp/SampleGuards.h"
#include "gui/editor/EditorFactory.h"

namespace
{
    constexpr int bandCounts[] = { 10, 15, 31, 61, 121 };

    float dbToGain (float db) noexcept
    {
        // Multiplying by 0.05 divides by 20, so -6 dB gives about 0.501. At -100 dB and below the
        // factor is exactly 0, which makes the bottom of the scale true silence.
        return db <= -100.0f ? 0.0f : std::pow (10.0f, db * 0.05f);
    }

    /** Copies count samples into a ring of size slots from position write on, in whole runs up
        to the ring's end (the same slots a sample-by-sample write fills); answers the position
        after the last sample written. */
    int copyIntoRing (float* ring, int size, int write, const float* samples, int count) noexcept
    {
        // With 8 slots, write at 6 and 5 samples, the first run fills slots 6 and 7, the position
        // wraps to 0, the second run fills slots 0 to 2 and the answer is 3. The position must be
        // below size on entry, or the run would not be positive.
        for (int done = 0; done < count;)
        {
            const auto run = juce::jmin (count - done, size - write);
            std::copy (samples + done, samples + done + run, ring + write);
            done += run;
            write = (write + run) % size;
        }

        return write;
    }

    /** The tree's state pre-filled with every PARAM child in layout order, so the stored state
        keeps the layout's order rather than the framework's alphabetical one. */
    juce::ValueTree makeOrderedState (juce::AudioProcessorValueTreeState& tree)
    {
        juce::ValueTree state ("Parameters");

        for (const auto& id : bo::getParameterIdsInLayoutOrder())
        {
            // An id in the layout list that the tree does not know is left out instead of
            // producing a child without a parameter.
            if (auto* p = tree.getParameter (id))
            {
                juce::ValueTree child ("PARAM");
                child.setProperty ("id", id, nullptr);
                // The state holds plain values, so the normalised default is converted to the
                // parameter's own range first.
                child.setProperty ("value", p->convertFrom0to1 (p->getDefaultValue()), nullptr);
                state.appendChild (child, nullptr);
            }
        }

        return state;
    }
}

//==================================================================================================
BoEffectAudioProcessor::BoEffectAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, &undoManager, "Parameters", bo::createParameterLayout())
{
    parameters.replaceState (makeOrderedState (parameters));

    // The graphic equalisers' seeds join the slots and the state through their text form.
    auto seedAccess = [] (bo::dsp::GraphicEQ& eq)
    {
        // The three functions hold the equaliser by reference, so they may be called only while
        // the chain that owns it exists.
        return bo::GraphicEqSeedAccess { [&eq] { return eq.seedsToBase64(); },
                                         [&eq] (const juce::String& text) { eq.seedsFromBase64 (text); },
                                         [&eq] { eq.resetSeeds(); } };
    };

    const auto secondEqSeeds = seedAccess (chain.getGraphicEQ (1));
    const auto firstEqSeeds = seedAccess (chain.getGraphicEQ (0));

    // The test player's file is named in the state; a restore only records it and the player's
    // message-thread timer loads it, so a host's state thread never reads an audio file.
    bo::StateManager::PlayerAccess testPlayerFile;
    testPlayerFile.getPath = [this] { return chain.getTestPlayer().getCurrentFile().getFullPathName(); };
    testPlayerFile.load = [this] (const juce::File& file) { chain.getTestPlayer().requestLoad (file); };
    std::function<void()> pitchShifterRefresh = [this] { chain.getPitchShifter().refreshFromParameters(); };

    auto& curveModel = chain.getSaturator().getCurveModel();

    // The second equaliser's seeds come before the first's, here and in the state manager's setup.
    // Both have the same type, so swapping them would compile and exchange the two equalisers'
    // seeds.
    slotManager.setup (this, &chain, secondEqSeeds, firstEqSeeds, &curveModel, &modulationManager);
    slotManager.attach (parameters);
    // A slot switch needs processed blocks to move on; starting the watchdog with it lets the
    // switch end even when the audio has stopped.
    slotManager.onSwitchStarted = [this] { transitionWatchdog.startTimer (100); };

    stateManager.setup (&parameters, &slotManager, &parameterRandomizableStore, &randomizableMap,
                        pitchShifterRefresh, secondEqSeeds, firstEqSeeds, testPlayerFile,
                        &curveModel, &modulationManager);

    // The state manager reads and restores the settings that are not parameters through these
    // pairs. Restoring goes through the ordinary setters, so their limits and side effects, such
    // as the latency update after a new oversampling factor, apply to loaded values too.
    auto& cb = stateManager.callbacks;
    cb.afterRestore = [this]
    {
        updateHostDisplay (ChangeDetails().withLatencyChanged (true).withParameterInfoChanged (true).withProgramChanged (true));
    };
    cb.getUIScale = [this] { return getUIScale(); };
    cb.setUIScale = [this] (float s) { setUIScale (s); };
    cb.getSelectedTab = [this] { return getSelectedTab(); };
    cb.setSelectedTab = [this] (int t) { setSelectedTab (t); };
    cb.getPresetDirectory = [this] { return getRememberedPresetDirectory(); };
    cb.setPresetDirectory = [this] (const juce::String& path) { setRememberedPresetDirectory (path); };
    cb.getThemeDirectory = [this] { return getRememberedThemeDirectory(); };
    cb.setThemeDirectory = [this] (const juce::String& path) { setRememberedThemeDirectory (path); };
    cb.getParameterArtEnabled = [this] { return getParameterArtEnabled(); };
    cb.setParameterArtEnabled = [this] (bool on) { setParameterArtEnabled (on); };
    cb.getAdaaEnabled = [this] { return getAntiAliasingEnabled(); };
    cb.setAdaaEnabled = [this] (bool on) { setAntiAliasingEnabled (on); };
    cb.getOversamplingFactor = [this] { return getOversamplingFactor(); };
    cb.setOversamplingFactor = [this] (int factor) { setOversamplingFactor (factor); };
    cb.getDisplaySignalLevels = [this] { return getDisplaySignalLevels(); };
    cb.setDisplaySignalLevels = [this] (bool on) { setDisplaySignalLevels (on); };
    cb.getLooperMode = [this] { return getLooperMode(); };
    cb.setLooperMode = [this] (int mode) { setLooperMode (mode); };

    auto& settings = bo::SettingsManager::getInstance();
    // An empty setting stays an empty string rather than passing through File.
    presetDirectory = settings.getLastPresetDirectory().isEmpty() ? juce::String() : juce::File (settings.getLastPresetDirectory()).getFullPathName();
    themeDirectory = settings.getLastThemeDirectory().isEmpty() ? juce::String() : juce::File (settings.getLastThemeDirectory()).getFullPathName();
    displaySignalLevels = settings.getDisplaySignalLevels();
    looperMode = (int) settings.getLooperMode();

    inputFade.setAudioThreadAction ([this] { chain.resetToneSection(); });

    scratch.setSize (1, 512);
    tunerFifo.clear();
    rightDelayRing.clear();
    visualizerRing.clear();

    // Hosts may ask for the latency before the first prepare: the saturator's part is known now.
    chain.getSaturator().setOversamplingFactor (oversamplingFactor);
    updateLatency();

    // The editor's knobs open their modulation editors also before any audio device runs (a
    // standalone program whose device is missing is never prepared); every prepare connects
    // the controls registered since.
    controlBindings->setModulationManager (&modulationManager);

    endConstruction();
}

BoEffectAudioProcessor::~BoEffectAudioProcessor()
{
    beginDestruction();

    // The timer goes first because its callback reaches the fades and the slot manager through the
    // owner.
    transitionWatchdog.stopTimer();
    // The callback captures this processor, so it is dropped before the members it would use are
    // destroyed.
    chain.getPitchShifter().onLatencyChange = nullptr;
    parameters.removeParameterListener (bo::ids::geq1Bands, this);
    parameters.removeParameterListener (bo::ids::geq2Bands, this);
    // The chain lets go of the modulation engine here, while both still exist.
    chain.publishEngine (nullptr);
    juce::Typeface::clearTypefaceCache();
}

juce::AudioProcessorEditor* BoEffectAudioProcessor::createEditor()
{
    return bo::createEditorWindow (*this);
}

//==================================================================================================
bool BoEffectAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // The main output is mono or stereo and the main input must match it, so the processing can
    // work in place on the same channels.
    const auto out = layouts.getMainOutputChannelSet();

    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    if (layouts.getMainInputChannelSet() != out)
        return false;

    // The side-chain may differ from the main bus: none, one or two channels are accepted.
    if (layouts.inputBuses.size() > 1 && layouts.inputBuses[1].size() >= 3)
        return false;

    return true;
}

void BoEffectAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // Re-attaches listeners and timers that the message thread also uses.
    const bo::ScopedMessageThreadAccess access;

    const auto blockSize = juce::jmax (1, maximumExpectedSamplesPerBlock);

    // A host that reports no valid rate gets 44100 Hz, which keeps the lengths computed from it
    // usable.
    currentSampleRate = sampleRate > 0.0 ? sampleRate : 44100.0;
    preparedBlockSize = blockSize;
    // One mono block of the prepared size is enough, since processBlock never hands on a longer
    // chunk.
    scratch.setSize (1, blockSize);

    pitchDetector.prepare (currentSampleRate, tunerWindow);
    tunerWriteIndex = 0;

    parameterRandomizableStore.setTree (&parameters);
    slotManager.prepare (blockSize);

    chain.getSaturator().setOversamplingFactor (oversamplingFactor);
    chain.getSaturator().setAntiAliasing (antiAliasingEnabled);

    // The listener added below reports later changes only, so the band counts in force now are
    // applied by hand, before the chain is prepared.
    if (auto* p = parameters.getRawParameterValue (bo::ids::geq1Bands))
        setBandsFromParameter (bo::ids::geq1Bands, p->load());
    if (auto* p = parameters.getRawParameterValue (bo::ids::geq2Bands))
        setBandsFromParameter (bo::ids::geq2Bands, p->load());

    // Hosts may prepare many times; removing the listener before adding it keeps a single
    // registration per parameter.
    parameters.removeParameterListener (bo::ids::geq1Bands, this);
    parameters.removeParameterListener (bo::ids::geq2Bands, this);
    parameters.addParameterListener (bo::ids::geq1Bands, this);
    parameters.addParameterListener (bo::ids::geq2Bands, this);

    // The engine is withdrawn while the chain and the engine are prepared and published again only
    // when both are ready. Publishing earlier would offer the chain an engine not yet set up for
    // the new rate and block size.
    chain.publishEngine (nullptr);
    chain.attach (&parameters);
    chain.prepare (currentSampleRate, blockSize);
    modulationManager.attach (parameters);
    modulationManager.getEngine().prepare (currentSampleRate, blockSize);
    chain.publishEngine (&modulationManager.getEngine());

    controlBindings->setModulationManager (&modulationManager);

    inputGainRaw = parameters.getRawParameterValue (bo::ids::inputGain);
    outputGainRaw = parameters.getRawParameterValue (bo::ids::outputGain);
    outputPanRaw = parameters.getRawParameterValue (bo::ids::outputPan);
    outputGainParam.attach (&parameters, bo::ids::outputGain);
    outputPanParam.attach (&parameters, bo::ids::outputPan);
    invertRightRaw = parameters.getRawParameterValue (bo::ids::invertRight);
    delayRightRaw = parameters.getRawParameterValue (bo::ids::delayRightSamples);
    tunerEnabledRaw = parameters.getRawParameterValue (bo::ids::tunerEnabled);

    // The ramps last 20 ms. The float 0.02f lies slightly below 0.02 and the product is rounded
    // down, so 48000 Hz gives 959 steps rather than 960.
    const auto rampLength = (int) std::floor ((double) 0.02f * currentSampleRate);
    gainRamp.reset (rampLength);
    panRamp.reset (rampLength);
    // Both ramps start at their present targets, so playback does not begin with a slide from some
    // older gain or pan.
    gainRamp.setCurrentAndTargetValue (outputGainRaw != nullptr ? dbToGain (outputGainRaw->load()) : 1.0f);
    panRamp.setCurrentAndTargetValue (outputPanRaw != nullptr ? outputPanRaw->load() : 0.0f);

    // Taking over the delay as it stands avoids a crossfade in the first block.
    currentRightDelay = delayRightRaw != nullptr ? (int) delayRightRaw->load() : 0;
    rightDelayFadeLeft = 0;

    // From here on a latency change in the pitch shifter reaches the host by itself; the call
    // below covers whatever the preparation changed.
    chain.getPitchShifter().onLatencyChange = [this] { updateLatency(); };
    updateLatency();
}

void BoEffectAudioProcessor::updateLatency()
{
    setLatencySamples (chain.getLatencySamples());
}

//==================================================================================================
float BoEffectAudioProcessor::blockPeak (const juce::AudioBuffer<float>& buffer, int m, int n) noexcept
{
    float peak = 0.0f;

    for (int ch = 0; ch < m; ++ch)
        peak = std::max (peak, bo::dsp::finitePeak (buffer.getReadPointer (ch), n));

    return peak;
}

void BoEffectAudioProcessor::meter (std::atomic<float>& level, float peak) noexcept
{
    // Rises at once and falls by a twentieth of the distance per call: from 1.0 with a silent
    // chunk the level goes to 0.95, then 0.9025. The fall therefore depends on the number of
    // chunks, not on their length.
    const auto current = level.load (std::memory_order_relaxed);
    level.store (peak > current ? peak : current * 0.95f + peak * 0.05f, std::memory_order_relaxed);
}

void BoEffectAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // isAudioRunning compares this time with the present, and through it the watchdog decides
    // whether fades need help. It is stored before the early return, so empty blocks count as
    // running audio too.
    lastBlockTime.store (juce::Time::getMillisecondCounter(), std::memory_order_relaxed);

    // Bounded by the bus, by the buffer and by the two channels the stages below handle.
    const auto m = juce::jmin (2, getMainBusNumInputChannels(), buffer.getNumChannels());
    const auto total = buffer.getNumSamples();

    // Only output channels are cleared: the buffer's channels past the outputs carry the
    // side-chain input, which the modulation analysis still has to read.
    for (int ch = m; ch < juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels()); ++ch)
        buffer.clear (ch, 0, total);

    if (m <= 0 || total <= 0 || preparedBlockSize <= 0)
        return;

    // A host may send more samples than it announced: process in chunks of the prepared size.
    for (int start = 0; start < total; start += preparedBlockSize)
    {
        // The chunk refers to the host's memory, so results land in place without a copy. It keeps
        // all channels, because the side-chain is found by its index in the full buffer. With 512
        // prepared and 1200 samples received, the chunks are 512, 512 and 176 long.
        const auto n = juce::jmin (preparedBlockSize, total - start);
        juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        processChunk (chunk, m, n);
    }
}

void BoEffectAudioProcessor::processChunk (juce::AudioBuffer<float>& buffer, int m, int n)
{
    // The exchange takes the request and clears it in one step, so several loads before this chunk
    // cause one new preparation and a load arriving afterwards is kept for the next chunk.
    if (reloadPending.exchange (false))
        chain.reprepare();

    // Input calibration: gather the peak and the sample count.
    if (calibrationActive.load())
    {
        // Measured ahead of the input gain, so the result does not depend on the gain set at the
        // moment.
        const auto peak = blockPeak (buffer, m, n);
        auto stored = calibrationPeak.load();

        // A failed exchange reloads stored, and the loop then compares again, so a larger peak is
        // never overwritten by a smaller one.
        while (peak > stored && ! calibrationPeak.compare_exchange_weak (stored, peak)) {}

        // fetch_add answers the count before the addition, hence the second n. At 48000 Hz the
        // three seconds are reached at 144000 samples; gathering goes on after that until the
        // calibration is applied or cancelled.
        const auto count = calibrationSamples.fetch_add (n) + n;

        if (count >= (juce::int64) (currentSampleRate * 3.0))
            calibrationDone.store (true);
    }

    // Input gain, without ramp or modulation, between the two input meters.
    const auto inDb = inputGainRaw != nullptr ? inputGainRaw->load (std::memory_order_relaxed) : 0.0f;
    inputGainDb.store (inDb, std::memory_order_relaxed);
    meter (inputLevelPre, blockPeak (buffer, m, n));

    const auto inGain = dbToGain (inDb);

    for (int ch = 0; ch < m; ++ch)
        juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch), inGain, n);

    meter (inputLevelPost, blockPeak (buffer, m, n));

    // Host tempo.
    if (auto* head = getPlayHead())
    {
        // Position and tempo are both optional. When either is absent the chain and the modulation
        // are simply not told a new tempo in this chunk.
        if (const auto position = head->getPosition())
        {
            if (const auto bpm = position->getBpm())
            {
                chain.setTempo (*bpm);
                modulationManager.setBpm (*bpm);
            }
        }
    }

    // Modulation analysis: only envelope followers need the signal.
    auto& engine = modulationManager.getEngine();

    if (engine.anyEnvelopeActive())
    {
        // The scratch block is used twice in turn, for the input mix and then the side-chain mix,
        // so each must be pushed before the next is written.
        auto* mix = scratch.getWritePointer (0);
        const auto* l = buffer.getReadPointer (0);

        if (m >= 2)
        {
            const auto* r = buffer.getReadPointer (1);

            for (int i = 0; i < n; ++i)
                mix[i] = (l[i] + r[i]) * 0.5f;

            engine.pushInputSamples (mix, n);
        }
        else
        {
            // A single channel needs no mixing and is passed directly.
            engine.pushInputSamples (l, n);
        }

        if (auto* side = getBus (true, 1); side != nullptr && side->isEnabled())
        {
            const auto first = side->getChannelIndexInProcessBlockBuffer (0);

            if (first < buffer.getNumChannels())
            {
                // A mono side-chain, or one whose second channel lies past the buffer, is averaged
                // with itself, which returns the first channel unchanged.
                auto second = side->getNumberOfChannels() > 1 ? side->getChannelIndexInProcessBlockBuffer (1) : first;

                if (second >= buffer.getNumChannels())
                    second = first;

                const auto* a = buffer.getReadPointer (first);
                const auto* b = buffer.getReadPointer (second);

                for (int i = 0; i < n; ++i)
                    mix[i] = (a[i] + b[i]) * 0.5f;

                engine.pushSidechainSamples (mix, n);
            }
        }
    }

    // Either the processor's own switch or the parameter turns the tuner on. The result is kept
    // for the whole chunk, so feeding the tuner and muting the output below agree.
    const bool tunerOn = tunerEnabled.load() || (tunerEnabledRaw != nullptr && tunerEnabledRaw->load() > 0.5f);

    if (tunerOn)
        feedTuner (buffer.getReadPointer (0), n);

    // Test material, then the pre-stage gain and the input fade.
    chain.addFeedback (buffer, m, n);
    chain.addTestSources (buffer, m, n);

    slotManager.processPreStage (buffer, m, n);
    inputFade.process (buffer.getWritePointer (0), n, m >= 2 ? buffer.getWritePointer (1) : nullptr);

    // Moves the modulation on once per chunk, after the followers have received this chunk's
    // signal and before the chain's sections run.
    engine.advance (n);

    chain.processPreSection (buffer, m, n);
    chain.processToneSection (buffer, m, n);
    chain.processPostSection (buffer, m, n);

    meter (preOutputLevel, blockPeak (buffer, m, n));

    processOutputStage (buffer, m, n);

    // The output fade closes before the space and looper stages, so what those two add afterwards
    // is not faded by it.
    slotManager.processPostStage (buffer, m, n);
    outputFade.process (buffer.getWritePointer (0), n, m >= 2 ? buffer.getWritePointer (1) : nullptr);

    chain.processSpace (buffer, m, n);
    chain.processLooperAndLimiter (buffer, m, n);

    // Must come before the clipping, because a comparison with a value that is not a number gives
    // no usable limit.
    bo::EffectChain::removeNonFinite (buffer, m, n);

    for (int ch = 0; ch < m; ++ch)
        juce::FloatVectorOperations::clip (buffer.getWritePointer (ch), buffer.getReadPointer (ch), -clipLevel, clipLevel, n);

    // Output meter: instant attack, release of 0.95 per 64 samples, never above 1.
    {
        // The exponent makes the release follow time rather than chunk count: 64 samples of
        // silence leave 0.95 of the level and 512 leave 0.95 to the eighth, about 0.66, whether
        // they arrive as one chunk or as eight.
        const auto peak = blockPeak (buffer, m, n);
        const auto current = outputLevel.load (std::memory_order_relaxed);
        const auto next = peak > current ? peak : current * std::pow (0.95f, (float) n / 64.0f);
        outputLevel.store (juce::jmin (1.0f, next), std::memory_order_relaxed);
    }

    // Visualiser ring.
    {
        const auto* l = buffer.getReadPointer (0);
        // In mono both ring channels receive the same signal.
        const auto* r = buffer.getReadPointer (m >= 2 ? 1 : 0);
        auto* ringL = visualizerRing.getWritePointer (0);
        auto* ringR = visualizerRing.getWritePointer (1);
        auto w = visualizerWrite.load (std::memory_order_relaxed);

        // Both copies start at the same position, so only the second one's answer is kept;
        // advancing w after the first would shift right against left.
        copyIntoRing (ringL, visualizerSize, w, l, n);
        w = copyIntoRing (ringR, visualizerSize, w, r, n);

        // The release store comes after the samples, so a reader that loads the new position with
        // acquire also sees the samples written up to it.
        visualizerWrite.store (w, std::memory_order_release);
    }

    // Muting comes last, so the meters and the visualiser still show the signal while tuning or
    // calibrating silences the main channels.
    if (tunerOn || calibrationActive.load())
        for (int ch = 0; ch < m; ++ch)
            buffer.clear (ch, 0, n);
}

void BoEffectAudioProcessor::feedTuner (const float* left, int n) noexcept
{
    auto* fifo = tunerFifo.getWritePointer (0);

    for (int i = 0; i < n; ++i)
    {
        // Only the left channel is collected. The windows follow one another without overlap, and
        // samples left after a full window begin the next one in the same call.
        fifo[tunerWriteIndex++] = left[i];

        if (tunerWriteIndex >= tunerWindow)
        {
            tunerWriteIndex = 0;

            // A window that arrives before the previous analysis is done (only with blocks
            // longer than half a window) completes that analysis first.
            if (pitchDetector.isDetecting())
            {
                // Asking for the full number of lags is enough to finish whatever part of the
                // analysis remains.
                pitchDetector.continueDetection (pitchDetector.getNumLags());
                publishNoteReading();
            }

            pitchDetector.beginDetection (fifo, tunerWindow);
        }
    }

    // One analysis costs W x W multiply-adds (W = 2048). Its lags are spread over the blocks of
    // the next half window, in proportion to each block's length, so no block carries all of it
    // and every analysis ends before the next window is full.
    if (pitchDetector.isDetecting())
    {
        // Rounds up: with a half window of 1024 samples, a block of 64 gets a sixteenth of the
        // lags or slightly more, so sixteen such blocks cover all of them. Rounding down could
        // leave a few over. The product is formed in 64 bits so that long blocks cannot overflow
        // it.
        const auto lagsPerBlock = (int) (((juce::int64) pitchDetector.getNumLags() * n + tunerWindow / 2 - 1) / (tunerWindow / 2));

        if (pitchDetector.continueDetection (lagsPerBlock))
            publishNoteReading();
    }
}

void BoEffectAudioProcessor::publishNoteReading() noexcept
{
    // The detection is finished whether or not the reading can be published, so the detector is
    // ready for the next window either way.
    const auto frequency = pitchDetector.finishDetection();
    const auto clarity = pitchDetector.getClarity();

    // The editor holds the lock only to copy the reading; on contention this reading is skipped.
    int expected = 0;

    // A single attempt without a loop: the audio thread must never wait for the editor's thread.
    if (tunerLock.compare_exchange_strong (expected, 1))
    {
        latestReading = noteMapper.toNoteReading (frequency, clarity);
        tunerLock.exchange (0);
    }
}

void BoEffectAudioProcessor::processOutputStage (juce::AudioBuffer<float>& buffer, int m, int n) noexcept
{
    if (outputGainRaw != nullptr)
        outputGainParam.setRawValue (outputGainRaw->load (std::memory_order_relaxed));
    if (outputPanRaw != nullptr)
        outputPanParam.setRawValue (outputPanRaw->load (std::memory_order_relaxed));

    // The raw values are handed over first, since the modulated value is asked for right after
    // them. It is read once per chunk and the ramps smooth the steps between chunks.
    const auto gainDb = outputGainParam.getModulatedValue();
    outputGainDb.store (gainDb, std::memory_order_relaxed);
    gainRamp.setTargetValue (dbToGain (gainDb));
    panRamp.setTargetValue (outputPanParam.getModulatedValue());

    auto* left = buffer.getWritePointer (0);

    // A ramp at rest answers its target for every sample: the same factor for the whole block,
    // which leaves the samples alone when it is exactly 1.
    auto scale = [] (float* samples, float factor, int count)
    {
        if (factor != 1.0f)
            juce::FloatVectorOperations::multiply (samples, factor, count);
    };

    if (m < 2)
    {
        // Mono has only the gain; pan, right-channel delay and inversion need a second channel and
        // are skipped by the return.
        if (gainRamp.isSmoothing())
            for (int i = 0; i < n; ++i)
                left[i] *= gainRamp.getNextValue();
        else
            scale (left, gainRamp.getTargetValue(), n);

        return;
    }

    auto* right = buffer.getWritePointer (1);

    // One moving ramp is enough to take the sample-by-sample path, where the resting one keeps
    // answering its target.
    if (gainRamp.isSmoothing() || panRamp.isSmoothing())
    {
        for (int i = 0; i < n; ++i)
        {
            const auto g = gainRamp.getNextValue();
            const auto p = panRamp.getNextValue();
            // Pan only lowers the opposite side: 0.5 gives left 0.5 and right 1, while -1 gives
            // left 1 and right 0. In the centre both factors are 1, so the gain passes unchanged.
            left[i] *= (1.0f - juce::jmax (p, 0.0f)) * g;
            right[i] *= (1.0f + juce::jmin (p, 0.0f)) * g;
        }
    }
    else
    {
        const auto g = gainRamp.getTargetValue();
        const auto p = panRamp.getTargetValue();
        scale (left, (1.0f - juce::jmax (p, 0.0f)) * g, n);
        scale (right, (1.0f + juce::jmin (p, 0.0f)) * g, n);
    }

    // Right-channel delay, crossfaded over 64 samples when the delay changes.
    const auto d = delayRightRaw != nullptr ? juce::jlimit (0, rightDelaySize - 1, juce::roundToInt (delayRightRaw->load (std::memory_order_relaxed))) : 0;

    // The count is started only when no crossfade is running. It is a member, so with blocks
    // shorter than 64 samples the crossfade carries on in the next one.
    if (d != currentRightDelay && rightDelayFadeLeft == 0)
        rightDelayFadeLeft = 64;

    auto* ring = rightDelayRing.getWritePointer (0);

    if (d == 0 && rightDelayFadeLeft == 0)
    {
        // Undelayed and no crossfade: the right channel passes as it is and the ring only
        // records it, so a later delay finds its history.
        rightDelayWrite = copyIntoRing (ring, rightDelaySize, rightDelayWrite, right, n);
    }
    else
    {
        processRightDelay (right, ring, d, n);
    }

    if (invertRightRaw != nullptr && invertRightRaw->load (std::memory_order_relaxed) > 0.5f)
        juce::FloatVectorOperations::negate (right, right, n);
}

void BoEffectAudioProcessor::processRightDelay (float* right, float* ring, int d, int n) noexcept
{
    // Adding the ring size before the remainder keeps the index from going negative: at write
    // position 3, going back 5 samples gives the slot two before the ring's end. This holds for
    // delays up to one less than the size, which the caller's limit ensures.
    auto readBack = [ring, this] (int back, float incoming)
    {
        return back == 0 ? incoming : ring[(rightDelayWrite - back + rightDelaySize) % rightDelaySize];
    };

    for (int i = 0; i < n; ++i)
    {
        const auto incoming = right[i];
        ring[rightDelayWrite] = incoming;
        float out;

        if (rightDelayFadeLeft > 0)
        {
            // Both delays read from the same history, so the old and the new tap are available at
            // once without a second ring.
            const auto oldSample = readBack (currentRightDelay, incoming);
            const auto newSample = readBack (d, incoming);
            // 0.015625 is 1/64, so the angle runs from 0 towards a quarter turn. The first sample
            // is all old; halfway, with 32 left, both sides weigh about 0.707. The squares of the
            // two weights add up to 1 throughout.
            const auto angle = (float) (64 - rightDelayFadeLeft) * 0.015625f * 1.5707964f;
            out = std::sin (angle) * newSample + std::cos (angle) * oldSample;

            // The new delay becomes the current one only when the crossfade ends; until then the
            // old value is needed for the outgoing tap.
            if (--rightDelayFadeLeft == 0)
                currentRightDelay = d;
        }
        else
        {
            out = readBack (d, incoming);
        }

        right[i] = out;
        rightDelayWrite = (rightDelayWrite + 1) % rightDelaySize;
    }
}

//==================================================================================================
void BoEffectAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == bo::ids::geq1Bands || parameterID == bo::ids::geq2Bands)
        setBandsFromParameter (parameterID, newValue);
}

void BoEffectAudioProcessor::setBandsFromParameter (const juce::String& id, float choiceIndex)
{
    // Rounding a non-finite value to an integer has no defined result, so the band count stays as
    // it is.
    if (! std::isfinite (choiceIndex))
        return;

    // The choice index selects from the table: 2 gives 31 bands, and an index beyond the end, such
    // as 9, is limited to 4 and gives 121.
    const auto bands = bandCounts[juce::jlimit (0, 4, juce::roundToInt (choiceIndex))];
    chain.getGraphicEQ (id == bo::ids::geq1Bands ? 0 : 1).setNumBands (bands);
}

//==================================================================================================
// Saves and loads read and change the parameter tree, the slots, the lock stores and the
// modulation, which the message thread's timers change too: a host's thread holds it meanwhile.
void BoEffectAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const bo::ScopedMessageThreadAccess access;
    stateManager.getState (destData);
}

void BoEffectAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const bo::ScopedMessageThreadAccess access;
    stateManager.setState (data, sizeInBytes);
    // Raised after the state is in place, so the chain prepares itself again from the loaded
    // values at the start of the next chunk.
    reloadPending.store (true);

    // An open editor shows the loaded settings (only from the message thread, where it lives).
    if (juce::MessageManager::existsAndIsCurrentThread())
        stateLoadListeners.call ([] (bo::StateLoadListener& l) { l.stateLoaded(); });
}

void BoEffectAudioProcessor::getPresetState (juce::MemoryBlock& destData)
{
    const bo::ScopedMessageThreadAccess access;
    stateManager.getPresetState (destData);
}

bool BoEffectAudioProcessor::setPresetState (const void* data, int sizeInBytes)
{
    const bo::ScopedMessageThreadAccess access;

    // A refused preset asks for no new preparation, and the caller learns of the failure from the
    // answer.
    if (! stateManager.setPresetState (data, sizeInBytes))
        return false;

    reloadPending.store (true);
    return true;
}

void BoEffectAudioProcessor::pulseParameter (const juce::String& parameterId)
{
    auto* parameter = parameters.getParameter (parameterId);

    if (parameter == nullptr)
        return;

    // The parameter goes to 1 now and back to 0 in a later message-loop callback, so that the two
    // changes are separate events. Pulses of the same parameter before that callback share one
    // release.
    parameter->setValueNotifyingHost (1.0f);
    pulseRelease.pressed.addIfNotAlreadyThere (parameter);
    pulseRelease.triggerAsyncUpdate();
}

void BoEffectAudioProcessor::PulseRelease::handleAsyncUpdate()
{
    // The list is emptied before anyone is notified, so a pulse raised by a listener during the
    // release joins a new list instead of changing the one being walked.
    const auto released = std::move (pressed);
    pressed.clear();

    for (auto* parameter : released)
        parameter->setValueNotifyingHost (0.0f);
}

//==================================================================================================
void BoEffectAudioProcessor::setAntiAliasingEnabled (bool on)
{
    // The value is remembered as well as applied, because prepareToPlay sets it on the saturator
    // again.
    antiAliasingEnabled = on;
    chain.getSaturator().setAntiAliasing (on);
}

void BoEffectAudioProcessor::setOversamplingFactor (int factor)
{
    // The limited value is kept, and the host is told of the latency last, once the saturator has
    // the new factor.
    oversamplingFactor = juce::jlimit (0, 4, factor);
    chain.getSaturator().setOversamplingFactor (oversamplingFactor);
    updateLatency();
}

void BoEffectAudioProcessor::setDisplaySignalLevels (bool on)
{
    displaySignalLevels = on;
    auto& settings = bo::SettingsManager::getInstance();

    // The shared settings are written only when the value differs, so restoring a state with the
    // same choice leaves them alone.
    if (settings.getDisplaySignalLevels() != on)
        settings.setDisplaySignalLevels (on);
}

void BoEffectAudioProcessor::setLooperMode (int mode)
{
    looperMode = juce::jlimit (0, 1, mode);
    auto& settings = bo::SettingsManager::getInstance();

    // Comparing with the stored mode keeps a repeated call with the same value from writing the
    // settings and sending another notification.
    if ((int) settings.getLooperMode() != looperMode)
    {
        settings.setLooperMode ((bo::LooperMode) looperMode);
        settings.notifyLooperModeChanged();
    }
}

void BoEffectAudioProcessor::setRememberedPresetDirectory (const juce::String& path)
{
    presetDirectory = path;
    auto& settings = bo::SettingsManager::getInstance();
    // The processor remembers the path as given while the settings hold the full path. Comparing
    // full paths avoids a save when only the spelling of the same path differs.
    const auto full = path.isEmpty() ? juce::String() : juce::File (path).getFullPathName();

    if (settings.getLastPresetDirectory() != full)
    {
        settings.setLastPresetDirectoryPath (full);
        settings.save();
    }
}

void BoEffectAudioProcessor::setRememberedThemeDirectory (const juce::String& path)
{
    themeDirectory = path;
    auto& settings = bo::SettingsManager::getInstance();
    const auto full = path.isEmpty() ? juce::String() : juce::File (path).getFullPathName();

    // As with the preset directory, the settings are saved only when the full path has changed.
    if (settings.getLastThemeDirectory() != full)
    {
        settings.setLastThemeDirectory (full);
        settings.save();
    }
}

//==================================================================================================
void BoEffectAudioProcessor::startInputCalibration()
{
    calibrationPeak.store (0.0f);
    calibrationDone.store (false);
    calibrationSamples.store (0);
    // Set last: the audio thread gathers only while this is true, so it begins with the peak, the
    // count and the finished flag already cleared.
    calibrationActive.store (true);
}

void BoEffectAudioProcessor::cancelInputCalibration()
{
    calibrationActive.store (false);
    calibrationDone.store (false);
}

void BoEffectAudioProcessor::applyInputCalibration()
{
    // Gathering is switched off before the peak is read, which also ends the muting of the output.
    calibrationActive.store (false);
    calibrationDone.store (false);

    const auto peak = calibrationPeak.load();

    // Written as a negation so that a value that is not a number is refused too. The limit equals
    // -100 dB; with silence or less than that, the input gain stays unchanged.
    if (! (peak > 0.00001f))
        return;

    // A peak of 0.25 is about -12 dB, so the gain is the target plus 12 dB, limited to 48 dB
    // either way. As the peak was taken ahead of the input gain, the result replaces the old gain
    // rather than adding to it.
    const auto peakDb = juce::jmax (-100.0f, 20.0f * std::log10 (peak));
    const auto gainDb = juce::jlimit (-48.0f, 48.0f, calibrationTargetDb - peakDb);

    if (auto* p = parameters.getParameter (bo::ids::inputGain))
        p->setValueNotifyingHost (p->convertTo0to1 (gainDb));
}

bo::dsp::NoteReading BoEffectAudioProcessor::getLatestNoteReading()
{
    int expected = 0;

    // Unlike the audio thread's single attempt, this side waits, yielding its time slice between
    // tries. A failed exchange stores the value it found in expected, so it must return to 0, or
    // the next try would match a lock that is already held.
    while (! tunerLock.compare_exchange_weak (expected, 1))
    {
        expected = 0;
        std::this_thread::yield();
    }

    // Only the copy happens under the lock, which keeps the time in which the audio thread would
    // skip a reading short.
    auto copy = latestReading;
    tunerLock.exchange (0);
    return copy;
}

void BoEffectAudioProcessor::readVisualizerSamples (float* left, float* right, int count) const noexcept
{
    // A request for more than the ring holds is cut to its size, and the rest of the destination
    // is left untouched.
    count = juce::jlimit (0, visualizerSize, count);
    const auto w = visualizerWrite.load (std::memory_order_acquire);
    // In a ring of 1000 slots with the write position at 100, 300 samples start at slot 800: the
    // first run takes 200 and the remaining 100 come from the ring's start.
    const auto start = (w - count + visualizerSize) % visualizerSize;
    const auto firstRun = juce::jmin (count, visualizerSize - start);

    // The newest count samples end at the write position: one run up to the ring's end, the rest
    // from its start.
    for (auto [destination, channel] : { std::pair { left, 0 }, std::pair { right, 1 } })
    {
        if (destination == nullptr)
            continue;

        const auto* ring = visualizerRing.getReadPointer (channel);
        std::copy (ring + start, ring + start + firstRun, destination);
        std::copy (ring, ring + (count - firstRun), destination + firstRun);
    }
}

bool BoEffectAudioProcessor::isAudioRunning() const noexcept
{
    if (preparedBlockSize <= 0)
        return false;

    const auto last = lastBlockTime.load (std::memory_order_relaxed);
    // A time of 0 means no block has been processed yet. A gap of 250 ms or more counts as
    // stopped.
    return last != 0 && juce::Time::getMillisecondCounter() - last < 250;
}

bool BoEffectAudioProcessor::performWithTransition (std::function<void()> action)
{
    // A transition begins only when both fades are at rest. The caller must check the answer,
    // because a refused action is not queued for later.
    if (! inputFade.isIdle() || ! outputFade.isIdle())
        return false;

    if (! inputFade.start (std::move (action)))
        return false;

    // The output fade carries an empty action, so the caller's work belongs to the input fade
    // alone and is not done twice.
    outputFade.start ({});
    transitionWatchdog.startTimer (100);
    return true;
}

void BoEffectAudioProcessor::TransitionWatchdog::timerCallback()
{
    auto& p = owner;

    // A slot switch counts as running while its fade is active or its apply step is still pending;
    // stopping the timer in between could leave the switch unfinished.
    const auto slotSwitchRunning = p.slotManager.getFadeState() != bo::SlotManager::idle || p.slotManager.isApplyPending();

    if (p.inputFade.isIdle() && p.outputFade.isIdle() && ! slotSwitchRunning)
    {
        // The timer ends itself once nothing is in progress, and each new transition or slot
        // switch starts it again.
        stopTimer();
        return;
    }

    // Fades and slot switches advance only while blocks are processed. With no audio flowing,
    // finish them here so their actions still happen and later requests are not refused forever.
    if (! p.isAudioRunning())
    {
        p.inputFade.completeWithoutAudio();
        p.outputFade.completeWithoutAudio();
        p.slotManager.completeWithoutAudio();
    }
}

//==================================================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The framework's entry point; the caller takes ownership of the new processor.
    return new BoEffectAudioProcessor();
}
