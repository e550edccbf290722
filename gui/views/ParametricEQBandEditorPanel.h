#pragma once

#include "gui/controls/boAdvancedPanel.h"
#include "gui/controls/boRandomizableComboBox.h"
#include "gui/controls/boRandomizableSlider.h"
#include "gui/bindings/boRandomizationControlStrip.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>
#include <memory>

class boCustomLookAndFeel;

namespace bo::gui
{

/** The small panel that opens below the parametric equaliser view for the selected band: the
    band's type, frequency, Q multiplier and gain multiplier, bound straight to the band's
    parameters, and a randomisation strip whose randomise and reset act on that band alone (through
    the view's callbacks).

    The view creates it on the first selection, rebinds and retitles it ("band 5") on every later
    one, and hands it to its panel host, which owns, places and deletes it. The panel holds no band
    state of its own. Its controls carry their parameter ids and the lock map (so their locks work)
    but no group tags, and are never registered with the registry. Message thread only. */
class ParametricEQBandEditorPanel : public bo::boAdvancedPanel
{
public:
    explicit ParametricEQBandEditorPanel (boCustomLookAndFeel& lookAndFeel);
    ~ParametricEQBandEditorPanel() override;

    /** Set by the view; each is skipped while empty. */
    std::function<void()> onRandomiseBand, onInitBand, onFreqChanged, onQChanged, onGainChanged, onTypeChanged;

    /** Binds the four controls to band index's parameters and retitles the panel; the old
        attachments go first, so no control is ever bound to two bands. A negative index leaves the
        panel unbound with its title unchanged. */
    void setBand (int index, juce::AudioProcessorValueTreeState* tree, const juce::String& prefix);
    void detachAll();

    /** Connects the knobs' and the type box's value changes to the four change callbacks. */
    void installValueCallbacks();

    /** Text boxes 40 s x 12 s; size max (75 s + 80 s + 3 x 52 s + 7 x 4 s, 330 s) by
        max (52 s + 2 x 4 s + 6 s, 70 s) (339 x 70 at scale 1); then the layout. */
    void updateSize() override;
    void resized() override;

    int getBandIndex() const noexcept { return bandIndex; }

    RandomizableMap* lockMap = nullptr;
    RandomizationRegistry* registry = nullptr;

    bo::boRandomizationControlStrip strip;
    boRandomizableComboBox typeBox;
    boRandomizableSlider freqKnob, qKnob, gainKnob;

private:
    juce::AudioProcessorValueTreeState* parameters = nullptr;
    juce::String idPrefix;
    int bandIndex = -1;
    std::unique_ptr<juce::ComboBoxParameterAttachment> typeAttachment;
    std::unique_ptr<juce::SliderParameterAttachment> freqAttachment, qAttachment, gainAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParametricEQBandEditorPanel)
};

} // namespace bo::gui
