#pragma once

#include "boAbout.h"
#include "gui/SharedTimer.h"
#include "gui/SvgIconButton.h"
#include "gui/boComboBox.h"
#include "gui/boModalOverlay.h"
#include "gui/boTextButton.h"
#include "gui/controls/boLevelMeter.h"
#include "gui/controls/boRandomizableSlider.h"
#include "gui/bindings/boRandomizationControlStrip.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

class boCustomLookAndFeel;
class boDesktopTooltip;
class boModulationManager;

/** The bar across the top of the editor (70 design units high). From left to right: the input
    meter, the input-gain knob and the meter after the gain; "learn" and "tuner"; the global
    modulation rate (or note value while synced to the host tempo), its tempo-sync icon and the
    smoothing; the global randomisation strip with undo, redo, copy, paste and reset below it;
    preset save and load; "settings", "about" and the tooltips switch; the product title with the
    maker's link at the right edge.

    The header carries out nothing of the editor's commands: the editor sets the click actions of
    the command buttons and the six settings callbacks. It binds its global modulation controls and
    the tuner button to their parameters, passes the global modulation values on to the processor's
    modulation engine (the only way they reach it besides state loading), runs a 30 Hz timer for its
    two meters, and owns the settings panel and the about panel, each shown in a modal overlay over
    the editor. Message thread only. */
class boHeader : public juce::Component,
                 public bo::gui::SharedTimer
{
public:
    class SettingsPanel;

    explicit boHeader (boCustomLookAndFeel* lookAndFeelToUse);
    ~boHeader() override;

    //==============================================================================================
    /** The strip acts on the group "global" through the registry; the three global knobs get the
        lock map, the tag "global" and are registered. */
    void setRandomization (bo::RandomizationRegistry* registry, bo::RandomizableMap* lockMap);
    void setDesktopTooltip (boDesktopTooltip* tooltip)   { desktopTooltip = tooltip; }
    /** Stores the manager and shows the engine's current global values (no notification). */
    void setModulationManager (boModulationManager* manager);
    /** Binds the global controls and the tuner button to their parameters. */
    void attachParameters (juce::AudioProcessorValueTreeState& tree);
    void setParameterMenuCallback (std::function<void (const juce::String&, juce::Point<int>)> callback);
    void setLevelGetters (std::function<float()> input, std::function<float()> output);

    // Settings pushed by the editor: each updates the header's copy and, silently, the panel.
    void setParameterArtEnabled (bool on);
    void setADAAEnabled (bool on);
    void setOversamplingIndex (int index);
    void setLooperLargeIcons (bool on);
    void setDisplaySignalLevels (bool on);
    void setLooperMode (int mode);

    void setLearningLabelVisible (bool shouldShow)  { learningLabel.setVisible (shouldShow); }

    /** Opens the settings panel over the editor (made on first use). */
    void showSettingsPanel();
    /** Opens the about panel over the editor (made on first use). */
    void showAboutPanel();

    /** The UI-scale choice of the settings panel: the look and feel's scale becomes max (x, 0.5)
        and the editor is resized to 1400 x 930 times x. */
    void applyUIScaleChoice (float factor);

    /** Shows the look and feel's scale in an existing settings panel (after the editor had to take
        a smaller scale than the one chosen). */
    void refreshUIScaleChoice();

    /** The nearest ancestor that is a plug-in editor, or null. */
    juce::AudioProcessorEditor* findEditor() const;

    //==============================================================================================
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    //==============================================================================================
    boCustomLookAndFeel* lookAndFeel = nullptr;
    bo::boRandomizationControlStrip randomizationStrip;
    boTextButton undoButton, redoButton, resetButton, saveButton, loadButton, copyButton, pasteButton,
                 settingsButton, aboutButton;
    juce::ToggleButton tooltipsToggle;
    juce::HyperlinkButton makerLink;
    boTextButton tunerButton, learnButton;
    juce::Label learningLabel;
    juce::Slider inputGainSlider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> tunerAttachment;

    std::unique_ptr<boAbout> aboutPanel;
    std::unique_ptr<boModalOverlay> aboutOverlay;
    std::unique_ptr<SettingsPanel> settingsPanel;
    std::unique_ptr<boModalOverlay> settingsOverlay;

    std::function<void (bool)> onParameterArtChanged, onADAAChanged, onLooperLargeIconsChanged;
    std::function<void (int)> onOversamplingChanged;
    std::function<void (bool)> onDisplaySignalLevelsChanged;
    std::function<void (int)> onLooperModeChanged;
    /** Called after a UI-scale choice has resized the editor (the window may need to fit the screen). */
    std::function<void()> onUIScaleChosen;

    boDesktopTooltip* desktopTooltip = nullptr;

    bool parameterArtEnabled = true, adaaEnabled = true, looperLargeIcons = false;
    int oversamplingIndex = 2;
    bool displaySignalLevels = true;
    int looperMode = 1;

    juce::Typeface::Ptr displayTypeface;
    boModulationManager* modulationManager = nullptr;
    juce::AudioProcessorValueTreeState* parameters = nullptr;

    boRandomizableSlider globalRateSlider, globalSmoothSlider, globalNoteSlider;
    bo::gui::SvgIconButton globalSyncButton;
    bool globalTempoSync = false;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> globalRateAttachment, globalSmoothAttachment,
                                                                        globalNoteAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> globalSyncAttachment;

    bo::boLevelMeter inputMeter, outputMeter;
    std::function<float()> getInputLevel, getOutputLevel;
    std::function<void (const juce::String&, juce::Point<int>)> onParameterMenu;

private:
    juce::Typeface::Ptr getDisplayTypeface();
    float getScale() const noexcept;
    void globalSyncClicked();
    void updateGlobalRateVisibility();
    void setUpGlobalSlider (boRandomizableSlider& slider, const juce::String& name, const juce::String& tooltip);
    void syncSettingsPanel();

    // The title's and the link's fonts, rebuilt only when the scale changes.
    juce::Font titleFont;
    float titleFontHeight = 0.0f, linkFontHeight = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (boHeader)
};

/** The small settings window of the header: "Parameter Art", "Looper Large Icons", "Display
    Signal Levels", the looper mode, "ADAA", oversampling and the UI scale. It keeps no settings:
    every change goes to one of its callbacks (set by the header), and the header sets its controls
    silently from the values the editor pushes. Shown in a modal overlay at 300 x 370 design units. */
class boHeader::SettingsPanel : public juce::Component
{
public:
    explicit SettingsPanel (boCustomLookAndFeel* lookAndFeelToUse);
    ~SettingsPanel() override;

    /** The UI-scale box's item for a scale: ids 1 to 6 for 50 %, 75 %, 100 %, 125 %, 150 % and
        200 % (each within one percent), 0 for any other scale. */
    static int uiScaleItemFor (float scale);

    /** The scale factor an item id of the UI-scale box stands for (1.0 for unknown ids). */
    static float uiScaleFactorFor (int itemId);

    /** Shows the scale in the UI-scale box without notification: its item, or the percentage as
        text when no item matches. */
    void showUIScale (float scale);

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::ToggleButton parameterArtToggle, adaaToggle, looperLargeIconsToggle, displaySignalLevelsToggle;
    boComboBox oversamplingBox;
    juce::Label oversamplingLabel, uiScaleLabel;
    boComboBox uiScaleBox;
    juce::Label looperModeLabel;
    boComboBox looperModeBox;

    std::function<void (int)> onLooperModeChange;
    std::function<void (bool)> onParameterArtToggle, onADAAToggle, onLooperLargeIconsToggle;
    std::function<void (int)> onOversamplingChange;
    std::function<void (float)> onUIScaleChange;
    std::function<void (bool)> onDisplaySignalLevelsToggle;

    boCustomLookAndFeel* lookAndFeel = nullptr;
    juce::Label titleLabel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPanel)
};
