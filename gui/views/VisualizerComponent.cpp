/*
 * Shows the left and right channel side by side as a waveform, a spectrum or a scrolling
 * spectrogram. pushSamples keeps one copy of the audio for the waveform and hands another, under
 * inputMutex, to a background thread. In the two spectral modes that thread turns its copy into
 * smoothed spectra and image columns, which it shares with paint under displayMutex; in each mode
 * it then posts a repaint to the message thread. Mouse gestures change the settings that both
 * threads read, and pausing stops updateFromProcessor from delivering samples.
 */
#include "VisualizerComponent.h"

#include "core/BoEffectAudioProcessor.h"
#include "gui/boCustomLookAndFeel.h"
#include "gui/FixedColours.h"

#include <cmath>
#include <cstring>

namespace bo::gui
{

namespace
{
    // The logarithmic frequency axis runs from 20 Hz to 20 kHz, three decades. 1 kHz sits at (3 -
    // 1.301) / 3 = 0.566 of its length. Grids, spectrum and spectrogram share these two values,
    // which keeps the lines on the frequencies they mark.
    const float log20 = std::log10 (20.0f);
    const float logSpan = std::log10 (20000.0f) - std::log10 (20.0f);

    /** The value halfway between two multiples is taken away from zero. */
    float nearestMultiple (float value, float step)
    {
        // For a step of 5, -42.5 becomes -45 and -42 becomes -40.
        return std::round (value / step) * step;
    }

    const char* modeName (int mode)
    {
        return mode == 1 ? "spectrum" : mode == 2 ? "spectrogram" : "waveform";
    }

    // These numbers must keep in step with the scheme constants that spectrogramColour switches
    // on, or the status line names another scheme than the one drawn.
    const char* schemeName (int scheme)
    {
        return scheme == 0 ? "heat" : scheme == 1 ? "gray" : "channel";
    }
}

/** Turns new samples into smoothed spectra and spectrogram columns, every 5 ms at most. With
    nothing new (no audio, paused, or the view not shown, when the editor pushes nothing) it sleeps
    until pushSamples or the destructor wakes it, instead of looking every 5 ms. */
class VisualizerComponent::BackgroundRenderThread : public juce::Thread
{
public:
    explicit BackgroundRenderThread (VisualizerComponent& o) : juce::Thread ("VisualizerRenderThread"), owner (o) {}

    void run() override
    {
        while (! threadShouldExit())
        {
            // The pause after a pass lets pushes that arrive meanwhile merge into one: they
            // overwrite the same input, and the flag they set starts a single new pass.
            if (owner.renderOnce (*this))
                sleep (5);
            else
                wait (-1); // a push made since the flag was read has already signalled: no wake-up is lost
        }
    }

    // The thread uses the view through this reference, so it has to be stopped before the view's
    // members go.
    VisualizerComponent& owner;
    // The thread's own copy of the samples. It lets the transforms run without holding inputMutex,
    // so a push does not wait for them.
    alignas (32) float left[maxSamples] {};
    alignas (32) float right[maxSamples] {};
    int count = 0;
};

//==================================================================================================
VisualizerComponent::VisualizerComponent (boCustomLookAndFeel& editorLookAndFeel)
    : lnf (editorLookAndFeel),
      displayLeft (maxSamples), displayRight (maxSamples),
      inputLeft (maxSamples), inputRight (maxSamples),
      workLeft (2 * maxSamples), workRight (2 * maxSamples),
      smoothedLeft (maxBins), smoothedRight (maxBins),
      shownLeft (maxBins), shownRight (maxBins),
      paintLeft (maxBins), paintRight (maxBins),
      readLeft (maxSamples), readRight (maxSamples)
{
    maximiseButton.setIcon (Icon::maximize2);
    maximiseButton.setTooltip ("Maximize visualizer");
    maximiseButton.flipWhenToggled = true;
    maximiseButton.onClick = [this]
    {
        maximised = ! maximised;
        // The button does not toggle itself, so its state is set from maximised here, without a
        // notification that would count as another click.
        maximiseButton.setToggleState (maximised, juce::dontSendNotification);

        if (onMaximiseToggled)
            onMaximiseToggled();
    };
    addAndMakeVisible (maximiseButton);

    syncButton.setIcon (Icon::hysteresis);
    syncButton.setTooltip ("Waveform sync - stabilizes display for periodic signals");
    // This button does toggle itself, so its click handler just reads the new state.
    syncButton.setClickingTogglesState (true);
    syncButton.onClick = [this]
    {
        sync = syncButton.getToggleState();
        repaint();
    };
    addAndMakeVisible (syncButton);

    setTooltip (juce::StringArray { "Left-click: pause/resume display",
                                    "Right-click: cycle modes (waveform/spectrum/spectrogram)",
                                    "Drag horizontal: buffer size (waveform) or FFT size (spectrum/spectrogram)",
                                    "Drag vertical: dB ceiling (spectrum/spectrogram)",
                                    "Shift+drag horizontal: history length (spectrogram)",
                                    "Shift+drag vertical: dB floor (spectrum/spectrogram)",
                                    "Shift+right-click: cycle color scheme (spectrogram)",
                                    "Ctrl+right-click: toggle log/linear frequency (spectrogram)" }
                    .joinIntoString ("\n"));

    setLookAndFeel (&lnf);
    refreshChannelColours();
    // Creates the transform and its window before the thread starts, so the first pass finds them.
    setFFTOrder (14);

    // Set before the thread starts, because renderOnce copies it into each message it posts.
    weakSelf = this;
    renderThread = std::make_unique<BackgroundRenderThread> (*this);
    renderThread->startThread (juce::Thread::Priority::normal);
}

VisualizerComponent::~VisualizerComponent()
{
    // The thread goes first, since it uses the buffers, images and mutexes of this object.
    // stopThread also wakes it from its endless wait and gives it up to 2 seconds to finish a
    // pass.
    renderThread->signalThreadShouldExit();
    renderThread->stopThread (2000);
    renderThread.reset();
    releaseSpectrogramImages();
    setLookAndFeel (nullptr);
}

//==================================================================================================
void VisualizerComponent::setSampleRate (float newSampleRate) noexcept
{
    // Zero, negative, infinite and NaN rates are ignored and the previous rate stays, because the
    // bin width derived from it is used as a divisor.
    if (newSampleRate > 0.0f && std::isfinite (newSampleRate))
        sampleRate = newSampleRate;
}

int VisualizerComponent::getRequestedSampleCount() const noexcept
{
    // With sync on, three times the shown length is asked for, so findTriggerIndex has room to
    // search: 2048 shown samples ask for 6144. The cap can take that room away at long lengths,
    // and the waveform then starts at the first sample.
    const auto n = mode.load() != waveformMode ? getFFTSize() : waveformLength.load() * (sync ? 3 : 1);
    return juce::jmin (n, maxSamples);
}

void VisualizerComponent::pushSamples (const float* left, const float* right, int count)
{
    // Both pointers must hold count samples; a negative count is treated as 0 and one above
    // maxSamples is cut. The display copy is written and painted without a lock, so this has to be
    // called on the message thread.
    const auto n = juce::jlimit (0, maxSamples, count);
    std::copy (left, left + n, displayLeft.begin());
    std::copy (right, right + n, displayRight.begin());
    displayCount = n;

    {
        const std::lock_guard<std::mutex> sl (inputMutex);
        std::copy (left, left + n, inputLeft.begin());
        std::copy (right, right + n, inputRight.begin());
        inputCount = n;
    }

    refreshChannelColours();
    // The size and the colours are stored for the render thread, which must not ask the component
    // or the look and feel for them.
    displayWidth = getWidth();
    displayHeight = getHeight();
    // Raised after the samples are stored, so a thread that sees the flag also finds the data.
    // Notifying before raising it could wake the thread for nothing and leave the new samples
    // waiting.
    newData = true;

    if (renderThread != nullptr)
        renderThread->notify();
}

void VisualizerComponent::updateFromProcessor (const BoEffectAudioProcessor& processor)
{
    setSampleRate ((float) processor.getSampleRate());

    // The stored samples and spectra stay as they are, so a paused view can still be repainted,
    // and the render thread goes to sleep for lack of new data.
    if (paused)
        return;

    const auto n = getRequestedSampleCount();
    processor.readVisualizerSamples (readLeft.data(), readRight.data(), n);
    pushSamples (readLeft.data(), readRight.data(), n);
}

void VisualizerComponent::refreshChannelColours() noexcept
{
    leftColourArgb = lnf.visualizerLeftColour.getARGB();
    rightColourArgb = lnf.visualizerRightColour.getARGB();
}

void VisualizerComponent::setFFTOrder (int order)
{
    // The transform has 128 to 16384 points. The lock keeps the size, the tables and the smoothed
    // values from changing in the middle of computeSpectrum.
    order = juce::jlimit (7, 14, order);
    const std::lock_guard<std::mutex> sl (fftMutex);
    fftOrder = order;
    fftSize = 1 << order;
    fftOrderShown = order;
    // The old values belong to other frequencies: at 48 kHz, bin 10 is 29.3 Hz with 16384 points
    // but 3750 Hz with 128.
    std::fill (smoothedLeft.begin(), smoothedLeft.end(), 0.0f);
    std::fill (smoothedRight.begin(), smoothedRight.end(), 0.0f);
    fft = std::make_unique<juce::dsp::FFT> (order);
    // The last argument normalises the window, which makes up for the level the Hann shape takes
    // away.
    window = std::make_unique<juce::dsp::WindowingFunction<float>> ((size_t) fftSize, juce::dsp::WindowingFunction<float>::hann, true);
}

void VisualizerComponent::resetToDefaults()
{
    waveformLength = 2048;

    // Skipped when the order is already right, since setting it would clear the smoothed spectra
    // and rebuild the tables.
    if (getFFTOrder() != 14)
        setFFTOrder (14);

    dbFloor = -40.0f;
    dbCeiling = 48.0f;
    colourScheme = channelScheme;
    linearScale = false;
    history = 96;
    sync = false;
    syncButton.setToggleState (false, juce::dontSendNotification);
    // Existing columns were drawn with the former colours and scale, so the history starts afresh.
    // The mode and the pause are left as they are.
    releaseSpectrogramImages();
    repaint();
}

//==================================================================================================
// Render thread.

bool VisualizerComponent::renderOnce (BackgroundRenderThread& thread)
{
    ++wakeCount;

    // The flag is cleared before the samples are read. A push that comes in between raises it
    // again and causes one more pass; clearing it afterwards could drop that push.
    if (! newData.exchange (false))
        return false;

    {
        const std::lock_guard<std::mutex> sl (inputMutex);
        thread.count = juce::jlimit (0, maxSamples, inputCount.load());
        std::copy (inputLeft.begin(), inputLeft.begin() + thread.count, thread.left);
        std::copy (inputRight.begin(), inputRight.begin() + thread.count, thread.right);
    }

    // Read once, so a right click during the pass cannot make its steps disagree about the mode.
    const auto currentMode = mode.load();

    if (currentMode != waveformMode)
    {
        computeSpectrum (thread.left, thread.count, workLeft.data(), smoothedLeft.data());
        computeSpectrum (thread.right, thread.count, workRight.data(), smoothedRight.data());

        // displayMutex is taken before fftMutex here. Code that needs both has to keep this order,
        // or the two threads can block each other for good.
        const std::lock_guard<std::mutex> displayLock (displayMutex);
        int size = 0;

        {
            const std::lock_guard<std::mutex> fftLock (fftMutex);
            // Read again under the lock, because a drag may have changed the size since the
            // transforms. Bins and size are then published as a matching pair.
            size = fftSize;
            std::copy (smoothedLeft.begin(), smoothedLeft.begin() + size / 2, shownLeft.begin());
            std::copy (smoothedRight.begin(), smoothedRight.begin() + size / 2, shownRight.begin());
        }

        shownBins = size / 2;
        shownSize = size;
        const auto w = displayWidth.load(), h = displayHeight.load();

        if (currentMode == spectrogramMode && w > 0 && h > 0)
        {
            // The image is as high as the view, one row per pixel, but just as wide as the history
            // has columns; paint stretches it across the half.
            ensureSpectrogramImages (history.load(), h);
            renderSpectrogramColumn (imageLeft, shownLeft.data(), shownBins, size, true);
            renderSpectrogramColumn (imageRight, shownRight.data(), shownBins, size, false);
        }
    }

    ++renderCount;

    // Components belong to the message thread, so the repaint is posted. The weak pointer gives
    // null if the view is gone when the message arrives. Waveform mode needs this message too,
    // although nothing was computed for it.
    juce::MessageManager::callAsync ([safe = weakSelf]
    {
        if (auto* view = safe.getComponent())
            view->repaint();
    });

    return true;
}

void VisualizerComponent::computeSpectrum (const float* samples, int count, float* work, float* smoothed)
{
    const std::lock_guard<std::mutex> sl (fftMutex);

    if (fft == nullptr || window == nullptr)
        return;

    const auto size = fftSize;
    // The frequency-only transform works in place and needs twice its size as space. Zeroing all
    // of it also pads the input when fewer samples than points have arrived.
    std::fill (work, work + 2 * size, 0.0f);
    std::copy (samples, samples + juce::jmin (size, count), work);
    window->multiplyWithWindowingTable (work, (size_t) size);
    fft->performFrequencyOnlyForwardTransform (work, true);

    const auto floor = dbFloor.load(), ceiling = dbCeiling.load();
    // The drag limits hold the floor at -20 or below and the ceiling at -6 or above, which leaves
    // a span of at least 14 dB to divide by.
    const auto span = ceiling - floor;

    for (int j = 0; j < size / 2; ++j)
    {
        const auto magnitude = work[j];
        // Silence is set to -100 dB, as the logarithm of 0 is not finite. With a floor of -40 and
        // a ceiling of 48, a magnitude of 1 is 0 dB and maps to 40 / 88 = 0.45.
        const auto db = magnitude > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (magnitude)) : -100.0f;
        const auto v = (juce::jlimit (floor, ceiling, db) - floor) / span;
        // A fifth of the way to the new value per pass: a jump from 0 to 1 shows as 0.2, 0.36,
        // 0.488. The speed of the glide therefore depends on how often passes run.
        smoothed[j] = (1.0f - 0.8f) * v + 0.8f * smoothed[j];
    }
}

// The caller must hold displayMutex, here and in renderSpectrogramColumn, because paint draws the
// same images.
void VisualizerComponent::ensureSpectrogramImages (int historyColumns, int height)
{
    if (imageLeft.isValid() && imageRight.isValid() && historyColumns == imageHistory && height == imageHeight)
        return;

    // Software images: made and drawn into on this thread, drawn by paint under the same lock.
    imageLeft = juce::Image (juce::Image::ARGB, historyColumns, height, false, juce::SoftwareImageType());
    imageRight = juce::Image (juce::Image::ARGB, historyColumns, height, false, juce::SoftwareImageType());
    // The images are created without clearing, so they are filled here; columns not yet reached
    // then look like silence.
    imageLeft.clear (imageLeft.getBounds(), colours::spectrogramFloor());
    imageRight.clear (imageRight.getBounds(), colours::spectrogramFloor());
    imageHistory = historyColumns;
    imageHeight = height;
}

void VisualizerComponent::renderSpectrogramColumn (juce::Image& image, const float* spectrum, int bins, int size, bool leftChannel)
{
    if (! image.isValid() || image.getWidth() <= 1 || bins <= 0)
        return;

    const auto w = image.getWidth(), h = image.getHeight();
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);

    // The history moves one column to the left; the new column enters on the right.
    for (int y = 0; y < h; ++y)
    {
        auto* line = pixels.getLinePointer (y);
        // Source and target overlap within the line, which memmove allows and memcpy does not.
        std::memmove (line, line + pixels.pixelStride, (size_t) ((w - 1) * pixels.pixelStride));
    }

    const auto linear = linearScale.load();
    const auto binWidth = sampleRate.load() / (float) size;

    for (int i = 0; i < h; ++i)
    {
        const auto fraction = (float) i / (float) h;
        // The linear scale spans 0 Hz to half the sample rate, the logarithmic one 20 Hz to 20
        // kHz. Halfway up on the latter is 632 Hz; at 48 kHz with 16384 points a bin is 2.93 Hz
        // wide, so the row reads bin 215.
        const auto p = linear ? fraction * (float) size / 2.0f
                              : std::pow (10.0f, log20 + fraction * logSpan) / binWidth;
        // Rows above half the sample rate repeat the last bin instead of reading past the
        // spectrum.
        const auto bin = (int) juce::jlimit (0.0f, (float) (bins - 1), p);
        // Image rows count from the top, so the index is turned round to put low frequencies at
        // the bottom.
        pixels.setPixelColour (w - 1, h - 1 - i, spectrogramColour (spectrum[bin], leftChannel));
    }
}

void VisualizerComponent::releaseSpectrogramImages()
{
    // Must not be called with displayMutex already held, since the mutex is not recursive. The
    // next spectrogram pass makes new images.
    const std::lock_guard<std::mutex> sl (displayMutex);
    imageLeft = {};
    imageRight = {};
    imageHistory = imageHeight = 0;
}

juce::Colour VisualizerComponent::spectrogramColour (float value, bool leftChannel) const noexcept
{
    const auto v = juce::jlimit (0.0f, 1.0f, value);
    const auto rgb = [] (float r, float g, float b) { return juce::Colour::fromFloatRGBA (r, g, b, 1.0f); };

    switch (colourScheme.load())
    {
        case heatScheme:
        {
            // The ramp goes from black through dark blue, blue, cyan, green, yellow and red to
            // white. Each stretch starts with the colour the previous one ends on, so no seams
            // show. A value of 0.5 is full green with blue at 1 - 0.05 / 0.15 = 0.67.
            const auto darkBlue = 139.0f / 255.0f;

            if (v < 0.15f) return rgb (0.0f, 0.0f, darkBlue * (v / 0.15f));
            if (v < 0.3f)  return rgb (0.0f, 0.0f, darkBlue + (1.0f - darkBlue) * ((v - 0.15f) / 0.15f));
            if (v < 0.45f) return rgb (0.0f, (v - 0.3f) / 0.15f, 1.0f);
            if (v < 0.6f)  return rgb (0.0f, 1.0f, 1.0f - (v - 0.45f) / 0.15f);
            if (v < 0.75f) return rgb ((v - 0.6f) / 0.15f, 1.0f, 0.0f);
            if (v < 0.9f)  return rgb (1.0f, 1.0f - (v - 0.75f) / 0.15f, 0.0f);

            const auto u = juce::jmin (1.0f, (v - 0.9f) / 0.1f);
            return rgb (1.0f, u, u);
        }

        case channelScheme:
            // Runs on the render thread, hence the stored colour numbers rather than the look and
            // feel's own colours.
            return colours::spectrogramFloor().interpolatedWith (juce::Colour (leftChannel ? leftColourArgb.load() : rightColourArgb.load()), v);

        default:
            return colours::spectrogramFloor().interpolatedWith (colours::spectrogramPeak(), v);
    }
}

int VisualizerComponent::findTriggerIndex (const float* samples, int count) const noexcept
{
    const auto length = waveformLength.load();

    // Without sync, or with fewer than 100 samples to spare beyond the shown length, the waveform
    // starts at the first sample.
    if (! sync || count < length + 100 || count - length <= 1)
        return 0;

    bool armed = false;

    // The search ends early enough that a full length of samples still follows the index found.
    for (int i = 1; i < count - length; ++i)
    {
        // A rising crossing counts once an earlier sample has dropped below the level by more than
        // the hysteresis, so small ripples around the level do not trigger. Without such a
        // crossing the result is 0.
        if (! armed)
            armed = samples[i] < triggerLevel - hysteresis;
        else if (samples[i - 1] < triggerLevel && triggerLevel <= samples[i])
            return i;
    }

    return 0;
}

bool VisualizerComponent::hasSpectrogramImages()
{
    const std::lock_guard<std::mutex> sl (displayMutex);
    return imageLeft.isValid() && imageRight.isValid();
}

std::vector<float> VisualizerComponent::copyShownSpectrum (bool leftChannel)
{
    const std::lock_guard<std::mutex> sl (displayMutex);
    const auto& shown = leftChannel ? shownLeft : shownRight;
    return { shown.begin(), shown.begin() + shownBins };
}

//==================================================================================================
// Painting (message thread).

juce::Colour VisualizerComponent::gridColour() const
{
    return lnf.graphGridColour.withAlpha (boCustomLookAndFeel::limitAlpha (lnf.graphGridAlpha));
}

juce::String VisualizerComponent::getStatusText() const
{
    // With the default settings the three texts are "16384 FFT  -40/+48dB", "16384 FFT  96h
    // channel  log" and "2048 samples".
    switch (mode.load())
    {
        case spectrumMode:
        {
            const auto ceiling = (int) dbCeiling.load();
            return juce::String (getFFTSize()) + " FFT  " + juce::String ((int) dbFloor.load()) + "/"
                 + (ceiling >= 0 ? "+" : "") + juce::String (ceiling) + "dB";
        }

        case spectrogramMode:
            return juce::String (getFFTSize()) + " FFT  " + juce::String (history.load()) + "h  "
                 + schemeName (colourScheme.load()) + "  " + (linearScale.load() ? "lin" : "log");

        default:
            return juce::String (waveformLength.load()) + " samples";
    }
}

void VisualizerComponent::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    // A width of 610 gives two halves of 300 with a gap of 10. The halves are kept as members
    // because insideHalves tests mouse positions against them.
    const auto leftWidth = juce::jmin (bounds.getWidth(), (bounds.getWidth() - 10) / 2);
    const auto gap = juce::jmin (bounds.getWidth() - leftWidth, 10);
    leftHalf = { bounds.getX(), bounds.getY(), leftWidth, bounds.getHeight() };
    rightHalf = { bounds.getX() + leftWidth + gap, bounds.getY(), bounds.getWidth() - leftWidth - gap, bounds.getHeight() };

    const auto s = lnf.getUIScale();
    const auto currentMode = mode.load();
    const auto left = lnf.visualizerLeftColour, right = lnf.visualizerRightColour;

    for (const auto& half : { leftHalf, rightHalf })
    {
        g.setColour (currentMode == spectrogramMode ? colours::spectrogramFloor() : lnf.visualizerBackgroundColour);
        g.fillRect (half);

        if (lnf.visualizerOutline)
        {
            g.setColour (gridColour());
            g.drawRect (half, 1);
        }
    }

    if (currentMode == waveformMode)
    {
        paintWaveform (g, leftHalf, displayLeft.data(), left);
        paintWaveform (g, rightHalf, displayRight.data(), right);
    }
    else if (currentMode == spectrumMode)
    {
        int bins = 0, size = 0;
        {
            // The spectra are copied under the lock and drawn after it is released, so the render
            // thread does not wait while paths are filled and stroked.
            const std::lock_guard<std::mutex> sl (displayMutex);
            bins = shownBins;
            size = shownSize;
            std::copy (shownLeft.begin(), shownLeft.begin() + bins, paintLeft.begin());
            std::copy (shownRight.begin(), shownRight.begin() + bins, paintRight.begin());
        }

        for (const auto& [half, spectrum, colour] : { std::tuple { leftHalf, paintLeft.data(), left },
                                                      std::tuple { rightHalf, paintRight.data(), right } })
        {
            paintSpectrumGrid (g, half);
            paintSpectrum (g, half, spectrum, bins, size, colour);
            paintStatus (g, half, getStatusText());
        }
    }
    else
    {
        {
            // Columns stretched without smoothing: sharp, and several times cheaper to draw.
            const std::lock_guard<std::mutex> sl (displayMutex);
            g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

            // After a release the images are invalid until the next spectrogram pass; the half
            // then shows the floor colour filled in above.
            if (imageLeft.isValid())
                g.drawImage (imageLeft, leftHalf.toFloat());

            if (imageRight.isValid())
                g.drawImage (imageRight, rightHalf.toFloat());
        }

        for (const auto& half : { leftHalf, rightHalf })
        {
            paintSpectrogramGrid (g, half);
            paintStatus (g, half, getStatusText());
        }
    }

    // Channel letters, the mode, and the pause mark. The buttons sit on the gap between the halves
    // (wider than it from a scale of 1 up): the left half's mode name and pause mark end, and the
    // right half's letter starts, half a letter's height clear of them.
    const auto buttonColumn = maximiseButton.getBounds().expanded (juce::jmax (3, (int) (6.0f * s)), 0);

    for (const auto& [half, letter, colour, isLeft] : { std::tuple { leftHalf, "L", left, true }, std::tuple { rightHalf, "R", right, false } })
    {
        auto box = half.withTrimmedLeft (5);

        // The inner and outer limits keep the box from getting a negative width when the half is
        // narrower than the button column.
        if (isLeft)
            box.setRight (juce::jmax (box.getX(), juce::jmin (box.getRight(), buttonColumn.getX())));
        else
            box.setLeft (juce::jmin (box.getRight(), juce::jmax (box.getX(), buttonColumn.getRight())));

        g.setColour (colour.withAlpha (0.85f));
        g.setFont (lnf.getFontForHeight (14.0f * s));
        g.drawText (letter, box, juce::Justification::topLeft, false);

        g.setColour (colours::onDisplay().withAlpha (0.7f));
        g.setFont (lnf.getFontForHeight (12.0f * s));
        g.drawText (modeName (currentMode), box, juce::Justification::topRight, false);

        if (paused)
        {
            g.setColour (colours::onDisplay().withAlpha (0.85f));
            g.setFont (lnf.getFontForHeight (11.0f * s));
            g.drawText ("||", box, juce::Justification::bottomRight, false);
        }
    }
}

void VisualizerComponent::paintWaveform (juce::Graphics& g, juce::Rectangle<int> half, const float* samples, juce::Colour colour)
{
    const auto x = (float) half.getX(), y = (float) half.getY(), w = (float) half.getWidth(), h = (float) half.getHeight();

    // Grid: quarters across, eighths along, then the centre line at full strength.
    g.setColour (gridColour());

    for (const auto f : { 0.25f, 0.75f })
        g.drawHorizontalLine ((int) (y + h * f), x, x + w);

    for (int k = 1; k < 8; ++k)
        g.drawVerticalLine ((int) (x + w * (float) k / 8.0f), y, y + h);

    const auto centre = y + h / 2.0f;
    g.setColour (lnf.graphGridColour);
    g.drawHorizontalLine ((int) centre, x, x + w);

    const auto count = displayCount;

    if (count > 0 && half.getWidth() > 0)
    {
        // The trigger is searched in the channel being drawn, so left and right can start at
        // different samples.
        const auto start = findTriggerIndex (samples, count);
        // Samples per pixel: 2048 samples over 300 pixels give 6.83. When fewer samples than the
        // shown length are there, they are stretched over the whole width.
        const auto step = (float) juce::jmin (count - start, waveformLength.load()) / w;
        // The index limit lets the interpolation ask for one sample past the end. Infinite and NaN
        // samples become 0, which keeps invalid coordinates out of the path.
        const auto sampleAt = [&] (int index)
        {
            const auto v = samples[juce::jlimit (0, count - 1, index)];
            return std::isfinite (v) ? v : 0.0f;
        };

        paintCurve (g, half, centre, colour, [&] (int i)
        {
            // Pixel 10 at 6.83 samples per pixel is position 68.27: sample 68 plus 0.27 of the way
            // to sample 69.
            const auto position = (float) start + (float) i * step;
            const auto index = (int) position;
            const auto t = position - (float) index;
            const auto value = sampleAt (index) + t * (sampleAt (index + 1) - sampleAt (index));
            // A sample of 1 rises 45 % of the height above the centre line, leaving a margin;
            // louder samples are not limited.
            return centre - h * value * 0.45f;
        });
    }

    paintStatus (g, half, getStatusText());
}

void VisualizerComponent::paintSpectrumGrid (juce::Graphics& g, juce::Rectangle<int> half)
{
    const auto x = half.getX(), y = half.getY(), w = half.getWidth(), h = half.getHeight();
    const auto grid = gridColour();
    g.setColour (grid);

    for (int k = 1; k <= 3; ++k)
        g.drawHorizontalLine (y + h * k / 4, (float) x, (float) (x + w));

    g.setFont (lnf.getFontForHeight (9.0f * lnf.getUIScale()));

    const std::pair<float, const char*> marks[] = { { 100.0f, "100" }, { 500.0f, "500" }, { 1000.0f, "1k" }, { 5000.0f, "5k" }, { 10000.0f, "10k" } };

    for (const auto& [f, label] : marks)
    {
        // In a half 300 wide, 1 kHz lands 169 pixels from the left edge.
        const auto lx = x + (int) ((std::log10 (f) - log20) / logSpan * (float) w);

        // In a very narrow half the lower marks fall on the left edge and are left out.
        if (lx <= x || lx >= x + w)
            continue;

        g.setColour (grid);
        g.drawVerticalLine (lx, (float) y, (float) (y + h));
        g.setColour (lnf.graphGridColour);
        g.drawText (label, lx - 15, y + h - 12, 30, 12, juce::Justification::centred, false);
    }
}

void VisualizerComponent::paintSpectrum (juce::Graphics& g, juce::Rectangle<int> half, const float* spectrum, int bins, int size,
                                         juce::Colour colour)
{
    if (bins <= 0 || size <= 0 || half.getWidth() <= 0)
        return;

    const auto w = (float) half.getWidth(), h = (float) half.getHeight();
    const auto bottom = (float) half.getBottom();
    const auto binWidth = sampleRate.load() / (float) size;

    paintCurve (g, half, bottom, colour, [&] (int i)
    {
        // The inverse of the mapping in paintSpectrumGrid, so a peak stands on the grid line of
        // its frequency.
        const auto f = std::pow (10.0f, log20 + (float) i / w * logSpan);
        // Frequencies above the last bin hold its value, which draws the curve on level when half
        // the sample rate is below 20 kHz.
        const auto p = juce::jlimit (0.0f, (float) (bins - 1), f / binWidth);
        const auto i0 = (int) p;
        const auto i1 = juce::jmin (i0 + 1, bins - 1);
        const auto t = p - (float) i0;
        // A value of 1 reaches 90 % of the height, leaving room at the top.
        return bottom - (spectrum[i0] + t * (spectrum[i1] - spectrum[i0])) * h * 0.9f;
    });
}

// Asks yAt for one height per pixel column, from the left, and builds the line and the area down
// to the baseline together. The two paths are members that are cleared and used again. Callers
// make sure the half is at least one pixel wide.
template <typename YAt>
void VisualizerComponent::paintCurve (juce::Graphics& g, juce::Rectangle<int> half, float baseline, juce::Colour colour, YAt yAt)
{
    const auto x = (float) half.getX();
    curve.clear();
    fill.clear();
    fill.startNewSubPath (x, baseline);

    for (int i = 0; i < half.getWidth(); ++i)
    {
        const auto px = x + (float) i, py = yAt (i);

        if (i == 0)
            curve.startNewSubPath (px, py);
        else
            curve.lineTo (px, py);

        fill.lineTo (px, py);
    }

    // Drops to the baseline at the last column's x, so the area's right side is vertical.
    fill.lineTo (x + (float) half.getWidth() - 1.0f, baseline);
    fill.closeSubPath();

    // The translucent area goes first, so the line stays at full strength on top of it.
    g.setColour (colour.withAlpha (0.3f));
    g.fillPath (fill);
    g.setColour (colour);
    g.strokePath (curve, juce::PathStrokeType (1.5f));
}

void VisualizerComponent::paintSpectrogramGrid (juce::Graphics& g, juce::Rectangle<int> half)
{
    const auto x = half.getX(), y = half.getY(), w = half.getWidth(), h = half.getHeight();
    g.setColour (gridColour());

    for (int k = 1; k <= 3; ++k)
        g.drawVerticalLine (x + w * k / 4, (float) y, (float) (y + h));

    if (linearScale.load())
    {
        // Quarters of the linear range: at 48 kHz the lines stand for 6, 12 and 18 kHz.
        for (int k = 1; k <= 3; ++k)
            g.drawHorizontalLine (y + h * k / 4, (float) x, (float) (x + w));

        return;
    }

    for (const auto f : { 100.0f, 500.0f, 1000.0f, 5000.0f, 10000.0f })
    {
        // Measured up from the bottom like the rows of renderSpectrogramColumn: in a height of
        // 200, 1 kHz lies 113 pixels up.
        const auto ly = y + h - (int) ((std::log10 (f) - log20) / logSpan * (float) h);

        if (ly > y && ly < y + h)
            g.drawHorizontalLine (ly, (float) x, (float) (x + w));
    }
}

void VisualizerComponent::paintStatus (juce::Graphics& g, juce::Rectangle<int> half, const juce::String& text)
{
    g.setColour (colours::onDisplay().withAlpha (0.75f));
    g.setFont (lnf.getFontForHeight (11.0f * lnf.getUIScale()));
    g.drawText (text, half.getX(), half.getBottom() - 16, half.getWidth(), 16, juce::Justification::centred, false);
}

void VisualizerComponent::resized()
{
    const auto s = lnf.getUIScale();
    const auto size = (int) (12.0f * s);
    const auto w = getWidth(), h = getHeight();

    // Centres the button on the gap: with a width of 610 and a size of 12 it starts at 299, so its
    // middle is 305, between the halves that end at 300 and start at 310.
    maximiseButton.setBounds ((w - 10) / 2 - size / 2 + 5, (int) (2.0f * s), size, size);
    syncButton.setBounds ((w - size) / 2, h - (int) (6.0f * s) - size, size, size);
    syncButton.setVisible (mode.load() == waveformMode);
}

void VisualizerComponent::lookAndFeelChanged()
{
    refreshChannelColours();
    repaint();
}

//==================================================================================================
// Gestures.

bool VisualizerComponent::insideHalves (juce::Point<int> p) const noexcept
{
    return leftHalf.contains (p) || rightHalf.contains (p);
}

void VisualizerComponent::mouseDown (const juce::MouseEvent& e)
{
    // Clicks on the gap between the halves do nothing.
    if (! insideHalves (e.getPosition()))
        return;

    const auto currentMode = mode.load();

    if (e.mods.isRightButtonDown())
    {
        // Shift is tested before Ctrl, so with both held the colour scheme changes and the
        // frequency scale does not.
        if (e.mods.isShiftDown())
        {
            if (currentMode == spectrogramMode)
            {
                colourScheme = (colourScheme.load() + 1) % 3;
                // Columns already in the image carry the old scheme's colours and cannot be
                // converted, so the history is dropped; the same holds for the frequency scale
                // below.
                releaseSpectrogramImages();
            }
        }
        else if (e.mods.isCtrlDown())
        {
            if (currentMode == spectrogramMode)
            {
                linearScale = ! linearScale.load();
                releaseSpectrogramImages();
            }
        }
        else
        {
            // The spectrogram images are kept, so coming back to that mode continues the earlier
            // history.
            mode = (currentMode + 1) % 3;
            syncButton.setVisible (mode.load() == waveformMode);
        }

        repaint();
        return;
    }

    dragStarted = true;
    dragMoved = false;
    dragStart = e.getPosition();
    // The drag works from these starting values and the total distance, not from step to step, so
    // moving the mouse back restores the setting.
    startLength = waveformLength.load();
    startOrder = getFFTOrder();
    startFloor = dbFloor.load();
    startCeiling = dbCeiling.load();
    startHistory = history.load();
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
}

void VisualizerComponent::mouseDrag (const juce::MouseEvent& e)
{
    // Ignores drags with the right button and those that began outside the halves.
    if (! dragStarted)
        return;

    const auto dx = e.getPosition().x - dragStart.x;
    const auto dy = e.getPosition().y - dragStart.y;

    // Movement of up to 3 pixels still counts as a click. Once passed, the mark stays set, so
    // returning to the start does not turn the drag into a pause.
    if (std::abs (dx) > 3 || std::abs (dy) > 3)
        dragMoved = true;

    bool changed = false;

    if (mode.load() == waveformMode)
    {
        // 128 samples per 10 pixels: 35 pixels to the right turn 2048 into 2048 + 3 * 128 = 2432.
        auto length = juce::jlimit (128, maxSamples, startLength + (dx / 10) * 128);
        length -= length % 128;
        changed = length != waveformLength.exchange (length);
    }
    else if (e.mods.isShiftDown())
    {
        if (mode.load() == spectrogramMode)
        {
            const auto columns = juce::jlimit (64, 256, startHistory + dx / 5);

            if (columns != history.exchange (columns))
            {
                // The images are as wide as the history, so a new length needs new ones.
                releaseSpectrogramImages();
                changed = true;
            }
        }

        // Half a dB per pixel, upwards raises the floor: from -40, 30 pixels up give -25.
        const auto floor = nearestMultiple (juce::jlimit (-120.0f, -20.0f, startFloor - 0.5f * (float) dy), 5.0f);
        // The exchange stands on the left of the "or" so that it runs even when changed is already
        // true; the other way round the new floor would not be stored.
        changed = (floor != dbFloor.exchange (floor)) || changed;
    }
    else
    {
        // One order per 30 pixels: 65 pixels to the left go from 14 to 12, which is 4096 points.
        const auto order = juce::jlimit (7, 14, startOrder + dx / 30);

        // Mouse moves that stay within the same order must not reach setFFTOrder, which would
        // clear the smoothing again.
        if (order != getFFTOrder())
        {
            setFFTOrder (order);
            changed = true;
        }

        // Snaps to steps of 3 dB: from 48, 20 pixels down give 38, which becomes 39. Spectrogram
        // columns already drawn keep the range they were drawn with.
        const auto ceiling = nearestMultiple (juce::jlimit (-6.0f, 48.0f, startCeiling - 0.5f * (float) dy), 3.0f);
        changed = (ceiling != dbCeiling.exchange (ceiling)) || changed;
    }

    if (changed)
        repaint();
}

void VisualizerComponent::mouseUp (const juce::MouseEvent&)
{
    if (! dragStarted)
        return;

    dragStarted = false;

    // A press that did not move is a click and toggles the pause. Right clicks do not get here,
    // because they leave dragStarted unset.
    if (! dragMoved)
    {
        paused = ! paused;
        repaint();
    }

    setMouseCursor (juce::MouseCursor::NormalCursor);
}

} // namespace bo::gui
