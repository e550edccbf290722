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
    explicit PhaserComponent (boCustomLookAndFeel& lookAndFeel);

    void attach (bo::dsp::Phaser& phaser, juce::AudioProcessorValueTreeState& tree, const juce::String& idPrefix);

    void configureControls() override;
    void resized() override;

    boRandomizableComboBox stagesBox;

private:
    void attachExtraControls() override;
    void resetExtraControls() override;
    void prepareExtraControls() override;
    void registerExtraControls() override;

    std::unique_ptr<ComboBoxAttachment> stagesAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhaserComponent)
};

} // namespace bo::gui
