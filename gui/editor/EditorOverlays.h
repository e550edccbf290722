#pragma once

#include "BottomSection.h"
#include "EditorParts.h"
#include "gui/SharedTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <atomic>
#include <functional>
#include <memory>

class BoEffectAudioProcessor;
class boCustomLookAndFeel;

namespace bo::gui
{

/** Dims the window while a call-out box is open, leaving a circle round the box's target clear.
    It never takes a click, and hides itself within 100 ms once the box has gone. */
class CallOutOverlay : public juce::Component,
                       public juce::Timer
{
public:
    CallOutOverlay();

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    /** Stops, hides, forgets the box and the hole and returns to its home parent. */
    void hide();

    juce::Component* home = nullptr;
    juce::Component::SafePointer<juce::CallOutBox>* watchedBox = nullptr;
    juce::Rectangle<int> hole;
};

/** The looper's transport state as a large symbol over the tab area, while the "Looper Large
    Icons" setting is on. Reads the looper panel of the process-wide looper mode 10 times a
    second (on the shared display clock) and repaints only when something changed. */
class LooperOverlay : public juce::Component,
                      public SharedTimer
{
public:
    LooperOverlay();

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    /** The state shown: the looper panel of the current mode, 0 without panels. */
    int readState() const;

    BottomSectionPanels* panels = nullptr;
    /** The raw value of "looperDisplayLargeIcons" (null without that parameter). */
    std::atomic<float>* largeIconsValue = nullptr;
    int shownState = 0;
    bool largeIcons = false;
};

/** The dark background of the tuner modal; a click on it calls onClick. */
class ModalBackground : public juce::Component
{
public:
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    std::function<void (juce::Point<int>)> onClick;
};

/** An invisible 16 x 16 spot in the header: a double click with the right button and Ctrl+Alt
    held calls onDoubleClick. */
class ThemeEditorSpot : public juce::Component
{
public:
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    std::function<void (const juce::MouseEvent&)> onDoubleClick;
};

//==================================================================================================
/** What the editor shows over its window: the tuner modal, call-out boxes (the modulation
    editor's among them) with the dimming around their target, the looper's large symbols over
    the tab area, and the theme editor's own window.

    The window is any component: the editor, or in a test a plain one. The tuner modal covers the
    window itself; the dimming lives in the content (its home) and moves to the window's top-level
    component while a box is open. Steps posted by these overlays, and the theme editor window's
    callbacks, do nothing once the overlays are gone. close() (run by the destructor too) takes
    everything down: the theme editor window and an open box go at once. Message thread only. */
class EditorOverlays
{
public:
    EditorOverlays (juce::Component& window, juce::Component& content, boCustomLookAndFeel& lookAndFeel,
                    BoEffectAudioProcessor& processor);
    ~EditorOverlays();

    /** Adds the looper overlay (reading the panels' loopers; started at 10 Hz) and the hidden
        dimming to the content. */
    void addToContent (BottomSectionPanels* panels);

    /** The looper overlay over the tab area, the dimming over the whole content. */
    void layOut (juce::Rectangle<int> tabArea);

    //==============================================================================================
    /** Opens the tuner modal (the tuner display on a dark background over the window). */
    void showTunerModal();
    /** Closes it: onTunerHidden, "tunerEnabled" to 0, the processor stops tuning. */
    void hideTunerModal();
    bool isTunerModalOpen() const;
    /** The background over the whole window, the tuner 600 x 400 units in its middle. */
    void layoutTunerModal();

    /** The tuner modal has closed (the header's tuner button goes off, without notification). */
    std::function<void()> onTunerHidden;

    //==============================================================================================
    /** Shows content in a call-out box pointing at the screen area, with the window dimmed around
        the area; an open box is closed first. The box stays until the user closes it (see
        bo::gui::callout); without see-through windows it is drawn inside the window. */
    void launchCallOut (std::unique_ptr<juce::Component> content, juce::Rectangle<int> screenArea);

    /** Closes an open call-out box at once and hides the dimming (not from inside the box). */
    void closeCallOut();

    /** Keeps the box as the call-out box and dims the window around the screen area until the
        box has gone. */
    void watchCallOut (juce::CallOutBox& box, juce::Rectangle<int> screenArea);

    /** Opens the modulation editor of a parameter in a call-out box. */
    void showModulatorModal (const juce::String& parameterId, const juce::String& displayName, juce::Rectangle<int> screenArea);

    //==============================================================================================
    /** Opens the theme editor window, or brings the open one to the front. */
    void openThemeEditor();

    /** Stops the overlays' timers (first thing when the window closes). */
    void stopTimers();

    /** Takes every overlay down: the looper overlay, the tuner and its background lose the look
        and feel and are deleted, the theme editor window and an open box are deleted at once,
        the dimming hides and forgets the look and feel. */
    void close();

    //==============================================================================================
    std::unique_ptr<TunerDisplay> tunerComponent;
    juce::Component::SafePointer<juce::CallOutBox> callOutBox;
    juce::Component::SafePointer<juce::Component> modulatorModal;
    CallOutOverlay callOutOverlay;
    std::unique_ptr<ModalBackground> tunerBackground;
    std::unique_ptr<LooperOverlay> looperOverlay;
    juce::Component::SafePointer<juce::DocumentWindow> themeEditorWindow;

private:
    juce::Component& window;
    juce::Component& content;
    boCustomLookAndFeel& lookAndFeel;
    BoEffectAudioProcessor& processor;

    JUCE_DECLARE_WEAK_REFERENCEABLE (EditorOverlays)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorOverlays)
};

/** Sets the look and feel of the component and of everything below it to none. */
void dropLookAndFeel (juce::Component& root);

} // namespace bo::gui
