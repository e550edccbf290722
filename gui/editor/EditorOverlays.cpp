/*
 * Shows what lies over or beside the editor's content: the dimming behind a call-out box, the
 * large looper icon, the tuner modal and the theme window. EditorOverlays creates and places them,
 * and a new call-out first closes the one before it. The two overlays keep themselves current by
 * polling at 10 Hz, the icon for the looper state and the dimming for the end of its box. close()
 * takes everything down and has to run while the look and feel still exists; the destructor calls
 * it.
 */
#include "EditorOverlays.h"

#include "blocks/ParameterIds.h"
#include "core/BoEffectAudioProcessor.h"
#include "core/SettingsManager.h"
#include "gui/CallOut.h"
#include "gui/boCustomLookAndFeel.h"
#include "gui/editor/ScreenFit.h"
#include "gui/editor/X11WindowPlacement.h"
#include "gui/FixedColours.h"
#include "gui/views/boModulatorModal.h"

namespace bo::gui
{

namespace
{
    /** The theme editor's own desktop window: at most one per editor, always on top, deleted by its
        close button or by the editor's destructor. */
    class SecretThemeEditorWindow : public juce::DocumentWindow
    {
    public:
        SecretThemeEditorWindow (boCustomLookAndFeel& lookAndFeelToUse, std::function<void()> onApplied,
                                 std::function<void (const juce::String&)> onFolderChosen)
            : juce::DocumentWindow ("Theme Editor", lookAndFeelToUse.backgroundColour, juce::DocumentWindow::closeButton, true),
              lookAndFeel (&lookAndFeelToUse)
        {
            // The title bar first: the window then fits its frame around the content. The native
            // one where a window manager draws it; with none running, a native title bar is no
            // title bar at all, and the framework's own keeps the close button and a place to drag.
            setUsingNativeTitleBar (bo::gui::x11::windowManagerRunning());
            auto editorContent = bo::gui::createThemeEditorContent (lookAndFeelToUse, std::move (onApplied), std::move (onFolderChosen));
            // Sized before the hand-over, because setContentOwned with true makes the window take
            // its size from the content.
            editorContent->setSize (450, 810);
            setContentOwned (editorContent.release(), true);
            setResizable (true, true);
            setResizeLimits (350, 400, 800, 1200);

            // Centred in the usable area and no larger than it; the window manager's frame is
            // known once the window shows, and fitOnScreen then makes room for it.
            const auto area = bo::gui::screenfit::usableAreaAround (getParentMonitorArea());
            // Uses the limits set above, so setResizeLimits has to come first. An area 300 wide
            // and 700 high turns a width of 450 into 350, since the minimum wins over the area,
            // and a height of 810 into 700.
            const auto size = limitedSize (area.getWidth(), area.getHeight());
            // An empty area has no centre to aim for, so the window keeps its position and takes
            // only the size; for a 0 x 0 area that is the minimum, 350 x 400.
            setBounds (area.isEmpty() ? getBounds().withSize (size.x, size.y) : area.withSizeKeepingCentre (size.x, size.y));
            setVisible (true);
            setAlwaysOnTop (true);
            screenFit.start();
        }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (lookAndFeel->backgroundColour);

            // The framework's own title bar, where it stands in for a native one.
            if (! isUsingNativeTitleBar())
            {
                // The base class paints with the clip narrowed to the title bar, so the background
                // filled above stays as it is elsewhere. The saved state lifts the clip again at
                // the end of the block.
                const juce::Graphics::ScopedSaveState state (g);
                g.reduceClipRegion (getTitleBarArea());
                juce::DocumentWindow::paint (g);
            }
        }

        // The window owns itself. The pointer kept by EditorOverlays reads null afterwards, so
        // openThemeEditor builds a new window next time.
        void closeButtonPressed() override              { delete this; }

        /** The whole window, frame included, inside the usable area of its display: smaller
            (within its limits) when it does not fit, then moved in. The rows scroll in what is left. */
        void fitOnScreen()
        {
            const auto placement = bo::gui::screenfit::measure (*this);

            if (! placement)
                return;

            // The window's size does not include the frame, so the frame comes off the usable area
            // first. With 800 usable and a frame of 30 above and 5 below, 765 remain, and a window
            // 810 high shrinks to 765.
            const auto& frame = placement->frame;
            const auto size = limitedSize (placement->usable.getWidth() - frame.getLeftAndRight(),
                                           placement->usable.getHeight() - frame.getTopAndBottom());

            if (size.x != getWidth() || size.y != getHeight())
                setSize (size.x, size.y);

            // Worked out after the resize, because it starts from the bounds the window has now;
            // an offset from the old size could move it too far.
            const auto offset = bo::gui::screenfit::offsetInto (frame.addedTo (getScreenBounds()), placement->usable);

            if (! offset.isOrigin())
                setTopLeftPosition (getPosition() + offset);
        }

    private:
        /** The window's size at most width x height, within its limits. */
        juce::Point<int> limitedSize (int width, int height)
        {
            auto* limits = getConstrainer();
            // The current size is the upper bound, so the window is not enlarged to fill a bigger
            // area. Only the minimum limits below can raise the result.
            const auto w = juce::jmin (getWidth(), width), h = juce::jmin (getHeight(), height);

            if (limits == nullptr)
                return { w, h };

            return { juce::jlimit (limits->getMinimumWidth(), limits->getMaximumWidth(), w),
                     juce::jlimit (limits->getMinimumHeight(), limits->getMaximumHeight(), h) };
        }

        boCustomLookAndFeel* lookAndFeel;
        // The flag is ignored: fitOnScreen measures afresh and changes nothing when the window
        // already fits within its limits.
        bo::gui::screenfit::FitWatch screenFit { *this, nullptr, [this] (bool) { fitOnScreen(); } };
    };
}

// Clears the look and feel on the component and, by recursion, on its whole subtree. Clearing the
// root alone would leave the pointer in a child that had one set directly.
void dropLookAndFeel (juce::Component& root)
{
    root.setLookAndFeel (nullptr);

    for (auto* child : root.getChildren())
        dropLookAndFeel (*child);
}

//==================================================================================================
CallOutOverlay::CallOutOverlay()
{
    // The dimming is only drawn: clicks pass through to whatever lies below it.
    setInterceptsMouseClicks (false, false);
    setOpaque (false);
    setVisible (false);
}

void CallOutOverlay::paint (juce::Graphics& g)
{
    g.setColour (bo::gui::colours::dimmingShade());

    // Without a target area there is nothing to leave open, so everything is dimmed.
    if (hole.getWidth() <= 0 || hole.getHeight() <= 0)
    {
        g.fillAll();
        return;
    }

    // The gap is a circle around the target's centre, its diameter the shorter side plus 20. A
    // target of 60 x 40 at (100, 100) gives a diameter of 60 around (130, 120).
    const auto d = (float) (juce::jmin (hole.getWidth(), hole.getHeight()) + 20);
    const auto cx = (float) (hole.getX() + hole.getWidth() / 2);
    const auto cy = (float) (hole.getY() + hole.getHeight() / 2);

    juce::Path dimmed;
    dimmed.addRectangle (getLocalBounds().toFloat());
    dimmed.addEllipse (cx - d / 2.0f, cy - d / 2.0f, d, d);
    // Even-odd filling leaves out what both shapes cover, and that turns the circle into a gap in
    // the rectangle.
    dimmed.setUsingNonZeroWinding (false);
    g.fillPath (dimmed);
}

void CallOutOverlay::timerCallback()
{
    // The second test catches a box that has been deleted, however it was closed; the pointer
    // watched here then reads null.
    if (watchedBox == nullptr || watchedBox->getComponent() == nullptr)
        hide();
}

// Can be called again without harm to the state: home is cleared on the first call, so the overlay
// is moved back once.
void CallOutOverlay::hide()
{
    stopTimer();
    setVisible (false);
    watchedBox = nullptr;
    hole = {};

    // While a box is open the overlay is a child of the top-level window. It goes back to the
    // content it came from, still hidden, ready for the next watchCallOut.
    if (home != nullptr)
    {
        if (auto* parent = getParentComponent())
            parent->removeChildComponent (this);

        home->addChildComponent (this);
        home = nullptr;
    }

    if (auto* top = getTopLevelComponent())
        top->repaint();
}

//==================================================================================================
LooperOverlay::LooperOverlay()
{
    setInterceptsMouseClicks (false, false);
    setOpaque (false);
}

int LooperOverlay::readState() const
{
    // The looper mode is the process-wide one the bottom section and the audio path follow.
    const auto advanced = bo::SettingsManager::getInstance().getLooperMode() == bo::advancedLooper;
    // Without panels the state is 0, for which paint draws nothing.
    return panels != nullptr ? panels->getLooperState (advanced) : 0;
}

void LooperOverlay::timerCallback()
{
    const auto large = largeIconsValue != nullptr && largeIconsValue->load() > 0.5f;
    const auto state = readState();

    // Repaints only on a change, so the polling costs no drawing while the looper's state stands
    // still.
    if (large != largeIcons || state != shownState)
    {
        largeIcons = large;
        shownState = state;
        repaint();
    }
}

void LooperOverlay::paint (juce::Graphics& g)
{
    if (! largeIcons)
        return;

    const auto cx = (float) getWidth() / 2.0f;
    const auto cy = (float) getHeight() / 2.0f;

    // The state is read anew here, while largeIcons is the value of the last poll. States 1, 2 and
    // 3 draw a disc, a triangle pointing right and one pointing left; other values draw nothing.
    switch (readState())
    {
        case 1:
            g.setColour (bo::gui::colours::recording());
            g.fillEllipse (cx - 175.0f, cy - 175.0f, 350.0f, 350.0f);
            break;

        case 2:
        {
            juce::Path play;
            // The triangle is 350 wide but sits 17.5 to the right of an even split around cx. That
            // brings its centre of gravity closer to the middle, about 41 left of cx instead of
            // 58.
            play.addTriangle (cx - 157.5f, cy - 175.0f, cx - 157.5f, cy + 175.0f, cx + 192.5f, cy);
            g.setColour (bo::gui::colours::playing());
            g.fillPath (play);
            break;
        }

        case 3:
        {
            juce::Path reverse;
            // The mirror image of case 2: each horizontal offset from cx changes its sign.
            reverse.addTriangle (cx + 157.5f, cy - 175.0f, cx + 157.5f, cy + 175.0f, cx - 192.5f, cy);
            g.setColour (bo::gui::colours::playingReversed());
            g.fillPath (reverse);
            break;
        }

        default:
            break;
    }
}

//==================================================================================================
void ModalBackground::mouseDown (const juce::MouseEvent& e)
{
    if (onClick)
        onClick (e.getPosition());
}

void ModalBackground::paint (juce::Graphics& g)
{
    g.fillAll (bo::gui::colours::modalShade());
}

void ThemeEditorSpot::mouseDoubleClick (const juce::MouseEvent& e)
{
    // All three must be held during the double click: Ctrl, Alt and the right button.
    if (e.mods.isCtrlDown() && e.mods.isAltDown() && e.mods.isRightButtonDown() && onDoubleClick)
        onDoubleClick (e);
}

//==================================================================================================
EditorOverlays::EditorOverlays (juce::Component& windowToCover, juce::Component& contentOfWindow, boCustomLookAndFeel& lookAndFeelToUse,
                                BoEffectAudioProcessor& processorToUse)
    : window (windowToCover), content (contentOfWindow), lookAndFeel (lookAndFeelToUse), processor (processorToUse)
{
}

EditorOverlays::~EditorOverlays()
{
    stopTimers();
    close();
}

void EditorOverlays::addToContent (BottomSectionPanels* panels)
{
    looperOverlay = std::make_unique<LooperOverlay>();
    content.addAndMakeVisible (*looperOverlay);
    // The panels and the parameter's value are set before the timer starts, so the first poll
    // finds them. The value pointer spares a lookup by ID on each tick.
    looperOverlay->panels = panels;
    looperOverlay->largeIconsValue = processor.getParameters().getRawParameterValue (bo::ids::looper::displayLargeIcons);
    looperOverlay->startTimerHz (10);
    // Added after the looper icon and therefore in front of it, and not made visible until a
    // call-out opens.
    content.addChildComponent (callOutOverlay);
}

void EditorOverlays::layOut (juce::Rectangle<int> tabArea)
{
    if (looperOverlay != nullptr)
        looperOverlay->setBounds (tabArea);

    callOutOverlay.setBounds (content.getLocalBounds());
}

void EditorOverlays::stopTimers()
{
    if (looperOverlay != nullptr)
        looperOverlay->stopTimer();

    callOutOverlay.stopTimer();
}

void EditorOverlays::close()
{
    const auto release = [] (auto& part)
    {
        if (part != nullptr)
        {
            // The look and feel is dropped from the whole subtree first, so no component still
            // refers to it when the part is deleted.
            dropLookAndFeel (*part);
            part.reset();
        }
    };

    release (looperOverlay);
    // The display is a child of the background and removes itself from it when deleted.
    // hideTunerModal is not used here, so closing leaves the tuner's parameter as it was.
    release (tunerComponent);
    release (tunerBackground);

    // A desktop window is no child of the editor and would outlive it, still holding a pointer to
    // the look and feel.
    if (auto* themeWindow = themeEditorWindow.getComponent())
        delete themeWindow;

    // The box and the modulation editor in it use the editor's look and feel and the processor:
    // they go now, not after a posted dismissal.
    if (auto* box = callOutBox.getComponent())
        callout::closeNow (*box);
    callOutBox = nullptr;

    // This overlay is a member, so it is put away and its look and feel cleared instead of being
    // deleted.
    callOutOverlay.hide();
    callOutOverlay.setLookAndFeel (nullptr);
}

//==================================================================================================
bool EditorOverlays::isTunerModalOpen() const
{
    // The background decides: the display is kept after hideTunerModal, so its existence alone
    // does not mean the modal is open.
    return tunerComponent != nullptr && tunerBackground != nullptr && tunerBackground->isVisible();
}

void EditorOverlays::showTunerModal()
{
    if (tunerComponent == nullptr)
        tunerComponent = createTunerDisplay (lookAndFeel);

    // Each opening gets a new background, while the display is created once and reused. An earlier
    // background is deleted by the assignment, but it does not own the display, which moves into
    // the new one.
    tunerBackground = std::make_unique<ModalBackground>();
    tunerBackground->setOpaque (false);
    tunerBackground->onClick = [self = juce::WeakReference<EditorOverlays> (this)] (juce::Point<int>)
    {
        // The click arrives inside the background's own mouseDown, and hideTunerModal deletes that
        // background. The hide is therefore posted, to run once the handler has returned, and is
        // skipped if the overlays are gone by then.
        juce::MessageManager::callAsync ([self] { if (self != nullptr) self->hideTunerModal(); });
    };
    tunerBackground->setInterceptsMouseClicks (true, true);
    tunerBackground->addAndMakeVisible (*tunerComponent);
    window.addAndMakeVisible (*tunerBackground);
    // Has to follow the adding: layoutTunerModal returns at once unless the background exists and
    // is visible.
    layoutTunerModal();
    tunerBackground->toFront (false);
}

void EditorOverlays::hideTunerModal()
{
    if (tunerBackground != nullptr)
    {
        tunerBackground->setVisible (false);
        window.removeChildComponent (tunerBackground.get());
        tunerBackground.reset();
    }

    if (onTunerHidden != nullptr)
        onTunerHidden();

    // Reached even when no background was up, so a hide request turns the tuner off in any case.
    // The value is normalised, and the host is told of the change.
    if (auto* p = processor.getParameters().getParameter (bo::ids::tunerEnabled))
        p->setValueNotifyingHost (0.0f);

    processor.setTunerEnabled (false);
}

void EditorOverlays::layoutTunerModal()
{
    if (! isTunerModalOpen())
        return;

    const auto s = lookAndFeel.uiScale;
    // At a scale of 1.5 the display is 900 x 600; in a window of 1000 x 700 it is placed at (50,
    // 50).
    const auto tw = (int) (600.0f * s), th = (int) (400.0f * s);
    tunerBackground->setBounds (window.getLocalBounds());
    tunerComponent->setBounds ((window.getWidth() - tw) / 2, (window.getHeight() - th) / 2, tw, th);
}

//==================================================================================================
void EditorOverlays::launchCallOut (std::unique_ptr<juce::Component> callOutContent, juce::Rectangle<int> screenArea)
{
    // One box at a time: callOutBox and the dimming can follow only a single box.
    closeCallOut();

    auto& box = callout::launch (std::move (callOutContent), screenArea, callout::keepInsideFor (window));
    box.setLookAndFeel (&lookAndFeel);
    watchCallOut (box, screenArea);
}

void EditorOverlays::closeCallOut()
{
    if (auto* box = callOutBox.getComponent())
        callout::closeNow (*box);

    // Takes the dimming away at once instead of leaving it to the next poll.
    callOutOverlay.hide();
}

void EditorOverlays::watchCallOut (juce::CallOutBox& box, juce::Rectangle<int> screenArea)
{
    callOutBox = &box;

    if (auto* top = window.getTopLevelComponent())
    {
        // Moved up to the top-level window so the dimming covers all of it, not just the content;
        // home tells hide() where to return it.
        callOutOverlay.home = &content;
        top->addChildComponent (callOutOverlay);
        callOutOverlay.setBounds (top->getLocalBounds());
        // A null source means screen coordinates, so the gap lands on the target wherever the
        // window stands.
        callOutOverlay.hole = top->getLocalArea (nullptr, screenArea);
        // The address of the member pointer, not of the box: once the box is deleted that pointer
        // reads null, and the next poll hides the dimming.
        callOutOverlay.watchedBox = &callOutBox;
        callOutOverlay.setVisible (true);
        callOutOverlay.toFront (false);
        callOutOverlay.startTimerHz (10);
        top->repaint();
    }

    // A box inside the window stays in front of the dimming.
    if (box.getParentComponent() != nullptr)
        box.toFront (false);
}

void EditorOverlays::showModulatorModal (const juce::String& parameterId, const juce::String& displayName, juce::Rectangle<int> screenArea)
{
    closeCallOut();

    auto modal = makeModulatorModal (lookAndFeel, processor, parameterId, displayName);
    // Noted before the move below, after which the local pointer is empty.
    modulatorModal = modal.get();
    watchCallOut (launchModulatorModal (std::move (modal), screenArea, callout::keepInsideFor (window)), screenArea);
}

//==================================================================================================
void EditorOverlays::openThemeEditor()
{
    if (auto* open = themeEditorWindow.getComponent())
    {
        open->toFront (true);
        return;
    }

    // No owner is kept: the close button or close() deletes the window. Its callbacks hold weak
    // references, so they do nothing once the overlays are gone.
    auto* themeWindow = new SecretThemeEditorWindow (
        lookAndFeel,
        [self = juce::WeakReference<EditorOverlays> (this)]
        {
            if (self != nullptr)
                if (auto* top = self->window.getTopLevelComponent())
                    top->repaint();
        },
        [self = juce::WeakReference<EditorOverlays> (this)] (const juce::String& folder)
        {
            if (self != nullptr)
                self->processor.setRememberedThemeDirectory (folder);
        });

    themeEditorWindow = themeWindow;
}

} // namespace bo::gui
