#pragma once

#include "SweepEffectPanel.h"
#include "dsp/Phaser.h"

namespace bo::gui
{

/** The panel of a phaser (bo::dsp::Phaser): LFO rates with tempo sync, the frequency range the
    notches sweep, feedback, mix, mode, waveform and the number of all-pass stages. The Pre tab
    binds it with the prefix "phaser" ("pre phaser"), the Post tab with "phaser2" ("post phaser").
    The stage box's item ids are the stage counts themselves (2 to 12). */
class PhaserComponent : public SweepEffectPanel
{
public:
    explicit PhaserComponent (const PanelContext& context);

    void attach (bo::dsp::Phaser& phaser, juce::AudioProcessorValueTreeState& tree, const juce::String& idPrefix);

    /** With the tree and prefix of the context it was made with. */
    void attach (bo::dsp::Phaser& phaser) { attach (phaser, *getContext()->tree, getContext()->prefix); }

    void resized() override;

    boRandomizableComboBox stagesBox;

private:
    /** The shared rows with the stages box (item ids are the stage counts) after mix. */
    ControlTable controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhaserComponent)
};

} // namespace bo::gui
