#pragma once

#include "gui/SvgIconButton.h"
#include "gui/bindings/RandomizableEffectComponent.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class boCustomLookAndFeel;
class BoEffectAudioProcessor;

namespace bo::gui
{

/** The output signal in the bottom section: left and right channel side by side, as waveform,
    spectrum or spectrogram. Every setting is changed with mouse gestures on the display itself
    (see the tooltip) and none is stored; sync and maximise have their own buttons.

    The editor's update timer feeds it the newest samples of the processor's visualiser ring every
    30 ms (updateFromProcessor, or setSampleRate and pushSamples). A background thread,
    "VisualizerRenderThread", which lives exactly as long as the component, turns them into
    smoothed spectra and spectrogram columns and asks the message thread to repaint through a weak
    reference; paint only copies the prepared data. With nothing new it sleeps until samples come.

    Threads and locks: the message thread pushes samples, changes settings and paints; the render
    thread computes. The input mutex guards the samples handed to the render thread, the FFT mutex
    the transform and the smoothed spectra, the display mutex what paint shows. The render thread
    takes the display mutex before the FFT mutex; the message thread never holds both. The
    settings the render thread reads are atomics. */
class VisualizerComponent : public RandomizableEffectComponent,
                            public juce::SettableTooltipClient
{
public:
    enum Mode { waveformMode = 0, spectrumMode = 1, spectrogramMode = 2 };
    enum Scheme { heatScheme = 0, grayScheme = 1, channelScheme = 2 };

    static constexpr int maxSamples = 16384;
    static constexpr int maxBins = maxSamples / 2;

    explicit VisualizerComponent (boCustomLookAndFeel& editorLookAndFeel);
    ~VisualizerComponent() override;

    //==============================================================================================
    // What the editor's update timer uses.

    /** The processor's rate (ignored when not positive). */
    void setSampleRate (float newSampleRate) noexcept;
    bool isPaused() const noexcept { return paused; }

    /** How many samples per channel the display wants: the FFT size in the spectrum and
        spectrogram modes, else the waveform length, three times that while sync is on; at most
        16384. */
    int getRequestedSampleCount() const noexcept;

    /** Copies the newest count (at most 16384) samples of each channel for display and for the
        render thread. Message thread. */
    void pushSamples (const float* left, const float* right, int count);

    /** One tick of the editor's timer: the processor's sample rate, and unless paused the newest
        requested samples of its visualiser ring. */
    void updateFromProcessor (const BoEffectAudioProcessor& processor);

    /** The maximise button's action (set by the bottom section). */
    std::function<void()> onMaximiseToggled;

    //==============================================================================================
    /** Under the FFT mutex: a new transform and window of 2^order points; the smoothed spectra
        start again from zero. */
    void setFFTOrder (int order);

    /** Where a sync'ed waveform starts: the first rising crossing of the trigger level after the
        signal went below it by the hysteresis; 0 without sync or with too few samples. */
    int findTriggerIndex (const float* samples, int count) const noexcept;

    /** The colour of a spectrogram pixel for a value 0..1 in the current scheme. */
    juce::Colour spectrogramColour (float value, bool leftChannel) const noexcept;

    void randomise() override {}
    void resetToDefaults() override;

    // Settings as the gestures leave them.
    int getMode() const noexcept            { return mode.load(); }
    int getWaveformLength() const noexcept  { return waveformLength.load(); }
    int getFFTOrder() const noexcept        { return fftOrderShown.load(); }
    int getFFTSize() const noexcept         { return 1 << fftOrderShown.load(); }
    float getDbFloor() const noexcept       { return dbFloor.load(); }
    float getDbCeiling() const noexcept     { return dbCeiling.load(); }
    int getColourScheme() const noexcept    { return colourScheme.load(); }
    bool isLinearScale() const noexcept     { return linearScale.load(); }
    int getHistory() const noexcept         { return history.load(); }
    bool isSyncOn() const noexcept          { return sync; }
    bool isMaximised() const noexcept       { return maximised; }
    float getSampleRate() const noexcept    { return sampleRate.load(); }

    /** The two halves as last painted (empty before the first paint). */
    juce::Rectangle<int> getLeftHalf() const noexcept  { return leftHalf; }
    juce::Rectangle<int> getRightHalf() const noexcept { return rightHalf; }

    /** The status line under each half. */
    juce::String getStatusText() const;

    /** How many batches of new samples the render thread has finished (tests wait on it). */
    int getRenderCount() const noexcept { return renderCount.load(); }
    /** How many times the render thread has woken up to look for new samples. */
    int getRenderThreadWakeCount() const noexcept { return wakeCount.load(); }

    /** Whether the spectrogram images exist, and copies of the shown spectra (display mutex). */
    bool hasSpectrogramImages();
    std::vector<float> copyShownSpectrum (bool leftChannel);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;

    SvgIconButton maximiseButton, syncButton;

private:
    class BackgroundRenderThread;

    /** One pass of the render thread; answers whether there were new samples to render. */
    bool renderOnce (BackgroundRenderThread&);
    void computeSpectrum (const float* samples, int count, float* work, float* smoothed);
    void ensureSpectrogramImages (int historyColumns, int height);
    void renderSpectrogramColumn (juce::Image& image, const float* spectrum, int bins, int size, bool leftChannel);
    void releaseSpectrogramImages();
    void refreshChannelColours() noexcept;

    void paintWaveform (juce::Graphics&, juce::Rectangle<int> half, const float* samples, juce::Colour colour);
    void paintSpectrum (juce::Graphics&, juce::Rectangle<int> half, const float* spectrum, int bins, int size, juce::Colour colour);
    void paintSpectrumGrid (juce::Graphics&, juce::Rectangle<int> half);

    /** One point per pixel column of the half (yAt gives its y), stroked, and filled at alpha 0.3
        down (or up) to the baseline. */
    template <typename YAt>
    void paintCurve (juce::Graphics&, juce::Rectangle<int> half, float baseline, juce::Colour colour, YAt yAt);
    void paintSpectrogramGrid (juce::Graphics&, juce::Rectangle<int> half);
    void paintStatus (juce::Graphics&, juce::Rectangle<int> half, const juce::String& text);
    juce::Colour gridColour() const;
    bool insideHalves (juce::Point<int> p) const noexcept;

    boCustomLookAndFeel& lnf;

    // Settings (written by the message thread; the render thread reads the atomics).
    std::atomic<int> mode { waveformMode };
    std::atomic<int> waveformLength { 2048 };
    std::atomic<int> fftOrderShown { 14 };
    std::atomic<float> dbFloor { -40.0f }, dbCeiling { 48.0f };
    std::atomic<int> colourScheme { channelScheme };
    std::atomic<bool> linearScale { false };
    std::atomic<int> history { 96 };
    std::atomic<float> sampleRate { 44100.0f };
    std::atomic<juce::uint32> leftColourArgb { 0 }, rightColourArgb { 0 };
    bool sync = false, paused = false, maximised = false;
    static constexpr float triggerLevel = 0.0f, hysteresis = 0.05f;

    // Display copies of the samples (message thread only).
    std::vector<float> displayLeft, displayRight;
    int displayCount = 0;

    // Samples for the render thread.
    std::mutex inputMutex;
    std::vector<float> inputLeft, inputRight;
    std::atomic<int> inputCount { 0 };
    std::atomic<bool> newData { false };
    std::atomic<int> displayWidth { 0 }, displayHeight { 0 };

    // The transform (FFT mutex).
    std::mutex fftMutex;
    std::unique_ptr<juce::dsp::FFT> fft;
    std::unique_ptr<juce::dsp::WindowingFunction<float>> window;
    int fftOrder = 14, fftSize = 1 << 14;
    std::vector<float> workLeft, workRight, smoothedLeft, smoothedRight;

    // What paint shows (display mutex).
    std::mutex displayMutex;
    std::vector<float> shownLeft, shownRight;
    int shownBins = 0, shownSize = 1 << 14;
    juce::Image imageLeft, imageRight;
    int imageHistory = 0, imageHeight = 0;

    // Paint's own copies and paths, kept so painting allocates nothing once they have grown.
    std::vector<float> paintLeft, paintRight;
    juce::Path curve, fill;

    // Gestures.
    juce::Rectangle<int> leftHalf, rightHalf;
    bool dragStarted = false, dragMoved = false;
    juce::Point<int> dragStart;
    int startLength = 0, startOrder = 0, startHistory = 0;
    float startFloor = 0.0f, startCeiling = 0.0f;

    // Scratch for updateFromProcessor.
    std::vector<float> readLeft, readRight;

    std::atomic<int> renderCount { 0 }, wakeCount { 0 };
    SafePointer<VisualizerComponent> weakSelf;
    std::unique_ptr<BackgroundRenderThread> renderThread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VisualizerComponent)
};

} // namespace bo::gui
