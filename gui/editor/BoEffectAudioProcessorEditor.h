#pragma once

#include "BottomSection.h"
#include "EditorCommands.h"
#include "EditorFollowUp.h"
#include "EditorOverlays.h"
#include "EditorParts.h"
#include "ScreenFit.h"
#include "TabContents.h"
#include "boHeader.h"
#include "core/StateLoadListener.h"
#include "gui/SharedTimer.h"
#include "gui/boCustomLookAndFeel.h"
#include "gui/boDesktopTooltip.h"
#include "gui/boTextButton.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <array>
#include <functional>
#include <memory>

class BoEffectAudioProcessor;

/** The one editor window of a plug-in instance.

    It lays out a design of 1400 x 930 units times a UI scale: the header bar on top, a row with
    the tab labels "Pre", "Tone", "Post" and the comparison-slot buttons "<", "A" to "F", ">", the
    tab area (a viewport showing the selected tab content over the parameter art) and the bottom
    section. The scale follows the window (corner resizer, fixed aspect ratio, 700 x 465 to
    2800 x 1860) and the value stored in the processor, which also keeps the selected tab, so a
    reopened editor comes back as it was. A first opening picks the largest scale in steps of 5 %
    that fits the display (1280 x 720 gives 75 %, 1050 x 697).

    Tab contents are built lazily: the stored tab's right after opening, the Tone and Post contents
    through posted steps once the 30 ms update timer runs, the Pre content on its first show. Every
    posted step holds a safe pointer and does nothing once the editor is gone.

    The window owns its commands on the processor (bo::gui::EditorCommands), what it shows over
    itself (bo::gui::EditorOverlays) and its follow-up of the processor (bo::gui::EditorFollowUp,
    run by the update timer); it lays them out and wires the header, the slot row and the panels
    to them.

    The destructor stops every timer, deletes every part and window that uses the look and feel and
    leaves no reference to it behind (not even as the framework's default). Message thread only. */
class BoEffectAudioProcessorEditor : public juce::AudioProcessorEditor,
                                     private bo::StateLoadListener
{
public:
    explicit BoEffectAudioProcessorEditor (BoEffectAudioProcessor& processorToUse);
    ~BoEffectAudioProcessorEditor() override;

    //==============================================================================================
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentSizeChanged() override;

    /** Sets the UI scale (0 or less means 1), stores it in the processor and resizes the window to
        1400 x 930 times the scale; a window that does not take that size keeps the scale that fits. */
    void setUIScale (float scale);

    /** Shows tab 0 Pre, 1 Tone or 2 Post; an unbuilt tab is built through a posted step. */
    void showTab (int index);

    void refreshTabLabelColours();

    void buildPreTab();
    void buildToneTab();
    void buildPostTab();
    void bindBottomSection();

    /** Hands the parameter art the areas it must not draw over: the visible panels and the selected
        tab label's column above them. */
    void updateArtExclusionAreas();

    /** The initial-fit check: a window smaller than the stored scale asks for adopts the scale
        that fits. Posted twice by the constructor; public for tests. */
    void checkInitialFit (float storedScale);

    /** Keeps the whole window, frame and resize corner included, inside the usable area of its
        display, once it is on the screen: a scale whose window does not fit is reduced to the
        largest that does (while the window settles after a first opening with no stored scale,
        the largest of the first scale's 5 % steps). The standalone program's window is also moved
        into the area; a host's window is never moved. Run by screenFit; public for tests. */
    void fitWindowToScreen (bool settling);

    //==============================================================================================
    // Follow-up of the processor (update timer and state loads).

    /** Sets the settings panel's controls and the art's visibility from the processor's settings
        (after a state load, or any other change of them). */
    void refreshSettingsFromProcessor();

    /** Colours the slot buttons: the pending slot (else the current one) filled. Does nothing
        when that slot and the palette are as last coloured, unless forced (a theme change). */
    void updateSlotButtonColours (bool force = false);

    //==============================================================================================
    // Commands of the header, the slot row and the settings panel (the rest are commands').

    /** Sets the parameter to 1 and, through a posted step that needs no editor, back to 0. */
    void pulseParameter (const juce::String& parameterId) { commands.pulseParameter (parameterId); }

    /** Open the preset file choosers (see bo::gui::EditorCommands). */
    void savePreset() { commands.savePreset(); }
    void loadPreset() { commands.loadPreset(); }

    /** The host's context menu of a parameter at a screen point (plug-in builds only). */
    void showHostParameterMenu (juce::RangedAudioParameter* parameter, juce::Point<int> screenPosition);
    void showHostParameterMenuForId (const juce::String& parameterId, juce::Point<int> screenPosition);

    /** Gives the parameter-menu callback to every control and panel below root. */
    void wireParameterMenuCallbacks (juce::Component& root);

    /** The tuner modal and the modulation editor (see bo::gui::EditorOverlays). */
    void showTunerModal() { overlays.showTunerModal(); }
    void hideTunerModal() { overlays.hideTunerModal(); }
    void showModulatorModal (const juce::String& parameterId, const juce::String& displayName, juce::Rectangle<int> screenArea)
    {
        overlays.showModulatorModal (parameterId, displayName, screenArea);
    }

    /** Re-applies the theme to the look and feel and repaints everything. */
    void themeChanged();
    /** The editor is opaque exactly while the theme's background colour is (paint fills it all). */
    void updateOpaqueness();

    //==============================================================================================
    /** The plain parent of every part of the window. */
    class ScalableContent : public juce::Component
    {
    };

    /** Follows the processor every 30 ms: each tick runs the follow-up's steps (see
        bo::gui::EditorFollowUp). On the shared display clock of that period, which ticks from the
        window's vertical blank and so wakes the program no extra time. */
    class UpdateTimer : public bo::gui::SharedTimer
    {
    public:
        explicit UpdateTimer (bo::gui::EditorFollowUp& followUpToRun) : followUp (followUpToRun) {}

        void timerCallback() override { followUp.tick(); }

        bo::gui::EditorFollowUp& followUp;
    };

    using ModulationDisplayClock = bo::gui::ModulationDisplayClock;

    /** A one-shot timer owned by the editor (so nothing of it outlives the editor). */
    class OneShotTimer : public juce::Timer
    {
    public:
        void timerCallback() override
        {
            stopTimer();

            if (onTimeout)
                onTimeout();
        }

        std::function<void()> onTimeout;
    };

    /** What sits over the window (see EditorOverlays.h). */
    using CallOutOverlay = bo::gui::CallOutOverlay;
    using LooperOverlay = bo::gui::LooperOverlay;
    using ModalBackground = bo::gui::ModalBackground;
    using ThemeEditorSpot = bo::gui::ThemeEditorSpot;

    /** The window's limits and aspect ratio. The framework's fixed-ratio rule rounds the height to
        the nearest pixel, while the editor's sizes are the design size times the scale, truncated
        (1050 x 697 at 75 %, where the ratio gives 697.5): here the height follows the width by the
        same truncation, so a size the editor asks for passes a host's or wrapper's check unchanged. */
    class SizeConstrainer : public juce::ComponentBoundsConstrainer
    {
    public:
        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                          const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                          bool isStretchingBottom, bool isStretchingRight) override;
    };

    //==============================================================================================
    BoEffectAudioProcessor& processor;
    boCustomLookAndFeel lookAndFeel;
    bool settingScale = true;
    bool initialFitDone = false;
    ScalableContent content;
    bool preBuilt = false, toneBuilt = false, postBuilt = false;
    bool bottomBound = false;
    std::unique_ptr<bo::gui::PreTabContent> preContent;
    std::unique_ptr<bo::gui::ToneTabContent> toneContent;
    std::unique_ptr<bo::gui::PostTabContent> postContent;
    std::unique_ptr<bo::gui::BottomSection> bottomSection;
    juce::Viewport viewport;
    std::unique_ptr<bo::gui::ArtBackground> parameterArt;
    /** The tuner modal, call-out boxes and their dimming, the looper overlay, the theme editor. */
    bo::gui::EditorOverlays overlays { *this, content, lookAndFeel, processor };
    boHeader header;
    /** Undo and redo, panic, presets, slots and the wholesale randomise and reset. */
    bo::gui::EditorCommands commands { processor };
    juce::Label preLabel, toneLabel, postLabel;
    int selectedTab = 0;
    boTextButton prevSlotButton;
    std::array<boTextButton, 6> slotButtons;
    boTextButton nextSlotButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> inputGainAttachment;
    /** The update timer's jobs: the window brought in line with the processor. */
    bo::gui::EditorFollowUp followUp { processor };
    UpdateTimer updateTimer { followUp };
    ModulationDisplayClock modulationDisplayClock;
    OneShotTimer initialFitTimer;
    boDesktopTooltip desktopTooltip;
    ThemeEditorSpot themeEditorSpot;
    SizeConstrainer sizeConstrainer;
    /** Opened with no stored scale: the first fit to the screen keeps to the first scale's steps. */
    bool firstScaleInSteps = false;
    bo::gui::screenfit::FitWatch screenFit;

private:
    // What the slot row was last coloured for (the update timer recolours only on a change).
    int colouredSlot = -1;
    juce::Colour colouredFill, colouredBackground, colouredText;

public:

    /** The initial UI scale when nothing is stored: the largest of 100 %, 95 %, ... 55 % whose
        window fits the user area (less what the window around the editor takes), else 50 %; 1 when
        there is no display. */
    static float initialScaleFor (const juce::Displays::Display* display, juce::BorderSize<int> around = {});

    /** The largest of 100 %, 95 %, ... 55 % whose design size fits width x height, else 50 %. */
    static float stepScaleFor (int width, int height) noexcept;

    /** The scale for an editor that has room x room: current when its size fits, else the largest
        that fits (in steps as the first scale when asked), never below 50 %. */
    static float scaleToFitRoom (float current, juce::Point<int> room, bool inSteps) noexcept;

    /** What the framework's standalone window puts around the editor: a 4-pixel border on each side,
        a 26-pixel title bar and the 30-pixel "Audio input is muted" notice above the editor. */
    static juce::BorderSize<int> standaloneWindowFrame() noexcept { return { 4 + 26 + 30, 4, 4, 4 }; }

private:
    juce::Label* labelForTab (int index) noexcept;
    juce::Component* contentForTab (int index) const noexcept;
    /** The three tabs' contents (a tab not built yet is null). */
    std::array<bo::gui::TabContent*, 3> tabContents() const noexcept;
    bool isTabBuilt (int index) const noexcept;
    void buildTab (int index);
    void postTabBuild (int index);
    void applyScaleFromSize();
    void setUpSlotRow();
    void installCallbacks();
    void repaintPanels();
    /** Builds every tab and binds the bottom section (before a wholesale change). */
    void buildEveryPanel();
    /** The fan-out of the header strip's randomise and reset to every panel of the editor. */
    void randomiseEveryPanel (float amount);
    void resetEveryPanel();
    /** A host loaded a state: the settings panel and the art follow it. */
    void stateLoaded() override { refreshSettingsFromProcessor(); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BoEffectAudioProcessorEditor)
};
