#pragma once

#include "boExpandablePanelHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

class boCustomLookAndFeel;

namespace bo
{

/** The frame of every advanced panel: background, a border that stays open where the panel meets
    its owner, and the title at the right of its title band. While the owner's effect is switched
    off the whole panel is greyed out.

    A concrete advanced panel derives from this class, passes its look and feel and title ("denoise/
    advanced", for example), adds its controls, and sets its size and lays itself out in
    updateSize, which the host calls before every placement:

        class GateAdvancedPanel : public bo::boAdvancedPanel
        {
        public:
            GateAdvancedPanel (boCustomLookAndFeel& lnf) : boAdvancedPanel (&lnf, "denoise/advanced") { ... }
            void updateSize() override { setSize (...); ... }
        };

    The host reaches the panel through ConnectionLineInterface, which this class implements:
    each setter stores its value and repaints. */
class boAdvancedPanel : public juce::Component,
                        public boExpandablePanelHost::ConnectionLineInterface
{
public:
    boAdvancedPanel (boCustomLookAndFeel* lookAndFeel, const juce::String& title);
    ~boAdvancedPanel() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;

    /** Sets the panel's size from the look and feel's scale and lays out its controls. */
    void updateSize() override = 0;

    void setConnectionLineY (int y) override;
    void setOwnerDisabled (bool disabled) override;
    void setConnectionLineX (int x) override;

    const juce::String& getTitle() const noexcept     { return title; }
    int getConnectionLineY() const noexcept           { return connectionLineY; }
    int getConnectionLineX() const noexcept           { return connectionLineX; }
    bool isOwnerDisabled() const noexcept             { return ownerDisabled; }

protected:
    /** The look and feel given at construction, else the one the panel draws with when that is
        the editor's; null when there is neither. */
    boCustomLookAndFeel* getCustomLookAndFeel() const;

    /** Design units times the UI scale, truncated (1 scale without a look and feel). */
    int scaled (float designUnits) const;

    boCustomLookAndFeel* lookAndFeel;
    juce::String title;
    int connectionLineY = 0;
    int connectionLineX = 0;
    bool ownerDisabled = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (boAdvancedPanel)
};

} // namespace bo
