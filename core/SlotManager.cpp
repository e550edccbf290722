/*
 * Switches the live settings between six stored sets without an audible jump, by passing one state
 * machine between two threads. The message thread captures the slot being left and sets fadingOut;
 * the audio thread fades to zero, sets applyPending and posts an update; the message thread then
 * writes the target values and clears applyPending. Only after that does the audio thread fade
 * back in and return to idle. Slot trees and the clipboard sit behind slotLock, while the fade is
 * steered through atomics alone. Call setup before attach, and prepare before processing.
 */
#include "SlotManager.h"

#include "EffectChain.h"
#include "ModulationManager.h"
#include "blocks/ParameterIds.h"
#include "StateText.h"
#include "dsp/WaveshaperCurveModel.h"

#include <cmath>
#include <thread>

namespace bo::core
{

const juce::Identifier SlotManager::slotType ("SlotState");
const juce::Identifier SlotManager::clipboardType ("ClipboardState");
const juce::Identifier SlotManager::eq2SeedsProperty ("_graphicEQ2Seeds");
const juce::Identifier SlotManager::eq1SeedsProperty ("_graphicEQ1Seeds");
const juce::Identifier SlotManager::curveProperty ("_waveshaperCurve");

namespace
{
    bool isValidSlot (int index) noexcept { return index >= 0 && index < SlotManager::numSlots; }

    bool onMessageThread()
    {
        return juce::MessageManager::existsAndIsCurrentThread();
    }

    /** A stored normalised value limited to 0..1, or nothing for a value that is not a finite number. */
    std::optional<float> storedValue (const juce::var& v)
    {
        const auto d = statetext::parseNumber (v);
        return d ? std::optional<float> ((float) juce::jlimit (0.0, 1.0, *d)) : std::nullopt;
    }
}

//==================================================================================================
SlotManager::SlotManager() = default;

// The parameters in the listened array must still exist at this point, because detachFromTree
// calls removeListener on them.
SlotManager::~SlotManager()
{
    cancelPendingUpdate();
    detachFromTree();
}

bool SlotManager::isExcludedFromSlots (const juce::String& id)
{
    return id.startsWith ("looper") || id.startsWith ("limiter") || id.startsWith ("selectSlot")
        || id.startsWith ("snapshotSlot") || id == ids::advancedLooper::tiedBuffers || id == ids::tunerEnabled;
}

void SlotManager::setup (juce::AudioProcessor* newProcessor, EffectChain* newChain,
                         GraphicEqSeedAccess secondEqSeeds, GraphicEqSeedAccess firstEqSeeds,
                         bo::dsp::WaveshaperCurveModel* newCurve, boModulationManager* modulation)
{
    processor = newProcessor;
    chain = newChain;
    eq2Seeds = std::move (secondEqSeeds);
    eq1Seeds = std::move (firstEqSeeds);
    curve = newCurve;
    modulationManager = modulation;

    slotted.clear();

    // The list is built once from the parameters the processor has at this moment, so they must
    // all be registered before setup runs. Captures, applies and resets walk this list, which is
    // what keeps excluded ids out of all three.
    if (processor != nullptr)
        for (auto* p : processor->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                if (! isExcludedFromSlots (ranged->getParameterID()))
                    slotted.push_back (ranged);
}

void SlotManager::detachFromTree()
{
    for (auto*& p : listened)
    {
        if (p != nullptr)
            p->removeListener (this);

        p = nullptr;
    }
}

void SlotManager::attach (juce::AudioProcessorValueTreeState& newTree)
{
    // Leaving the earlier parameters first keeps a second attach from registering this listener
    // twice.
    detachFromTree();
    tree = &newTree;

    for (int i = 0; i < numSlots; ++i)
        listened[(size_t) i] = tree->getParameter (ids::selectSlot[i]);

    listened[6] = tree->getParameter (ids::snapshotSlotPrev);
    listened[7] = tree->getParameter (ids::snapshotSlotNext);

    for (auto* p : listened)
        if (p != nullptr)
            p->addListener (this);

    // The edge detectors start from the present values. A stepping parameter that already stands
    // at 1 therefore does not count as a rising edge when it is next reported at 1.
    if (listened[6] != nullptr)
        lastPrevValue.store (listened[6]->getValue());
    if (listened[7] != nullptr)
        lastNextValue.store (listened[7]->getValue());
}

void SlotManager::prepare (int maximumBlockSize)
{
    // The buffer gets its size here so that the audio callbacks need not allocate, and jmax keeps
    // at least one entry for a size of zero. The fade state is left alone, so a switch in progress
    // carries on after a new prepare.
    gains.assign ((size_t) juce::jmax (1, maximumBlockSize), 1.0f);
    postStagePending = false;
}

//==================================================================================================
bool SlotManager::requestSlot (int index)
{
    if (! isValidSlot (index) || index == currentSlot.load() || fadeState.load() != idle || applyPending.load())
        return false;

    if (onMessageThread())
        return startSwitch (index);

    // Another thread (host automation): only record the request; the message thread starts the
    // switch, so captures and slot trees are never touched off the message thread.
    int expected = -1;

    // The exchange succeeds only while the value is -1, so the first recorded request wins and
    // later ones are refused until the message thread has taken it out.
    if (! pendingRequest.compare_exchange_strong (expected, index))
        return false;

    triggerAsyncUpdate();
    return true;
}

bool SlotManager::startSwitch (int index)
{
    // The conditions are tested again because a request recorded on another thread arrives here
    // later, when a different switch may have begun or the slot may already be the current one.
    if (! isValidSlot (index) || index == currentSlot.load() || fadeState.load() != idle || applyPending.load())
        return false;

    // The capture must come before the fade starts, while the live parameters still belong to the
    // slot being left. The target is stored before fadingOut, so an audio thread that sees the new
    // state also finds the slot it leads to.
    captureSlot (currentSlot.load());
    targetSlot.store (index);
    fadeState.store (fadingOut);

    if (onSwitchStarted != nullptr)
        onSwitchStarted();

    return true;
}

juce::ValueTree SlotManager::captureTree (const juce::Identifier& type) const
{
    juce::ValueTree t (type);

    // Values are stored normalised, 0 to 1, under the parameter id, so applyTree can hand them
    // straight back without knowing a parameter's range.
    for (auto* p : slotted)
        t.setProperty (p->getParameterID(), (double) p->getValue(), nullptr);

    if (eq2Seeds.isPresent())
        t.setProperty (eq2SeedsProperty, eq2Seeds.toText(), nullptr);
    if (eq1Seeds.isPresent())
        t.setProperty (eq1SeedsProperty, eq1Seeds.toText(), nullptr);
    if (curve != nullptr)
        t.setProperty (curveProperty, curve->toBase64(), nullptr);

    return t;
}

void SlotManager::captureSlot (int index)
{
    if (! isValidSlot (index) || processor == nullptr)
        return;

    // The tree and the modulation element are built before the lock is taken, so other users of
    // the slots wait only for the two assignments.
    auto captured = captureTree (slotType);
    auto modulation = modulationManager != nullptr ? modulationManager->createModulationXml() : nullptr;

    const juce::ScopedLock sl (slotLock);
    slots[(size_t) index] = captured;

    if (modulationManager != nullptr)
        slotModulation[(size_t) index] = std::move (modulation);
}

// Writes a stored set into the live settings. A parameter, seed text or curve that the tree lacks
// keeps its live value, as does a parameter whose stored value is not a finite number. Modulation
// differs: a null element clears it, so a set stored without modulation does not inherit the
// routing of the one before.
void SlotManager::applyTree (const juce::ValueTree& t, const juce::XmlElement* modulationElement)
{
    if (processor == nullptr)
        return;

    for (auto* p : slotted)
    {
        const auto& v = t.getProperty (p->getParameterID());

        if (v.isVoid())
            continue;

        if (const auto value = storedValue (v))
            p->setValueNotifyingHost (*value);
    }

    if (eq2Seeds.isPresent() && t.hasProperty (eq2SeedsProperty))
        eq2Seeds.fromText (t.getProperty (eq2SeedsProperty).toString());
    if (eq1Seeds.isPresent() && t.hasProperty (eq1SeedsProperty))
        eq1Seeds.fromText (t.getProperty (eq1SeedsProperty).toString());
    if (curve != nullptr && t.hasProperty (curveProperty))
        curve->fromBase64 (t.getProperty (curveProperty).toString());

    if (modulationManager != nullptr)
    {
        if (modulationElement != nullptr)
            modulationManager->restoreFromXml (modulationElement);
        else
            modulationManager->clearAllModulation();
    }
}

void SlotManager::applyDefaults()
{
    if (processor == nullptr)
        return;

    for (auto* p : slotted)
        p->setValueNotifyingHost (p->getDefaultValue());

    if (eq2Seeds.isPresent())
        eq2Seeds.reset();
    if (eq1Seeds.isPresent())
        eq1Seeds.reset();
    if (curve != nullptr)
        curve->setShape (bo::dsp::linear);
    if (modulationManager != nullptr)
        modulationManager->clearAllModulation();
}

// Runs on the message thread while the output is silent. It works on copies made under the lock,
// so the lock is not held while parameter changes notify the host and other listeners. A slot that
// has never been filled has an invalid tree and gets the defaults.
void SlotManager::applyTarget()
{
    const auto i = targetSlot.load();

    if (isValidSlot (i))
    {
        juce::ValueTree slotTree;
        std::unique_ptr<juce::XmlElement> modulation;

        {
            const juce::ScopedLock sl (slotLock);
            slotTree = slots[(size_t) i].createCopy();

            if (slotModulation[(size_t) i] != nullptr)
                modulation = std::make_unique<juce::XmlElement> (*slotModulation[(size_t) i]);
        }

        if (slotTree.isValid())
            applyTree (slotTree, modulation.get());
        else
            applyDefaults();

        currentSlot.store (i);
        targetSlot.store (-1);
        updateSlotButtons (i);
    }

    // This comes last because it is the audio thread's signal to fade in: once it reads false, the
    // values and the current index are in place. It is also cleared for an invalid target, since
    // the fade would otherwise stay silent.
    applyPending.store (false);
}

void SlotManager::handleAsyncUpdate()
{
    // The apply that the audio thread posted at the end of a fade-out.
    if (applyPending.load() && fadeState.load() == silent)
        applyTarget();

    // A request recorded on another thread.
    const auto requested = pendingRequest.exchange (-1);

    if (requested >= 0)
        startSwitch (requested);
}

void SlotManager::updateSlotButtons (int index)
{
    if (! isValidSlot (index) || tree == nullptr)
        return;

    // While this flag is set, parameterValueChanged returns at once, so raising the slot's own
    // button is not taken for a new request.
    updatingSlotButtons.store (true);

    for (int i = 0; i < numSlots; ++i)
        if (i != index && listened[(size_t) i] != nullptr && listened[(size_t) i]->getValue() > 0.5f)
            listened[(size_t) i]->setValue (0.0f);

    if (auto* own = listened[(size_t) index]; own != nullptr && own->getValue() < 0.5f)
        own->setValueNotifyingHost (1.0f);

    updatingSlotButtons.store (false);
}

void SlotManager::parameterValueChanged (int parameterIndex, float newValue)
{
    if (updatingSlotButtons.load() || tree == nullptr)
        return;

    int which = -1;

    for (int i = 0; i < (int) listened.size(); ++i)
        if (listened[(size_t) i] != nullptr && listened[(size_t) i]->getParameterIndex() == parameterIndex)
            which = i;

    if (which < 0)
        return;

    const auto current = currentSlot.load();

    if (which == 6 || which == 7)
    {
        // Stepping is edge-triggered: only a rising edge through 0.5 steps, wrapping A <-> F.
        auto& last = which == 6 ? lastPrevValue : lastNextValue;
        // Exchanging in one atomic step means that two threads reporting the same press cannot
        // both read the old low value, so one press gives one step.
        const auto old = last.exchange (newValue);

        // Going back adds 5 instead of subtracting 1, which keeps the left side of the remainder
        // non-negative: from slot 0, (0 + 5) % 6 gives 5, and from slot 5 the next step gives (5 +
        // 1) % 6 = 0.
        if (old <= 0.5f && newValue > 0.5f)
            requestSlot ((current + (which == 6 ? numSlots - 1 : 1)) % numSlots);

        return;
    }

    // The slot selectors are level-triggered radio buttons.
    if (newValue > 0.5f && which != current)
        requestSlot (which);
}

//==================================================================================================
void SlotManager::processPreStage (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    auto state = fadeState.load();

    if (state == idle)
    {
        postStagePending = false;
        return;
    }

    // The fade-in can begin only at the start of a block. If the apply finishes during a block,
    // the rest of that block stays silent. The tone section is reset before the first faded
    // sample, whose gain is sin(0) = 0.
    if (state == silent && ! applyPending.load())
    {
        if (chain != nullptr)
            chain->resetToneSection();

        fadePosition = 0;
        state = fadingIn;
        fadeState.store (fadingIn);
    }

    const auto stored = (int) gains.size();
    numChannels = juce::jmin (numChannels, buffer.getNumChannels());
    constexpr float step = juce::MathConstants<float>::halfPi / (float) fadeLength;

    for (int j = 0; j < numSamples; ++j)
    {
        if (state == fadingOut)
        {
            // A quarter cosine over 256 samples: position 0 gives 1 and position 128 about 0.707.
            // As processPostStage applies the same gain again, a signal passing unchanged in
            // between is at about 0.5 there.
            fadeGain = std::cos ((float) fadePosition * step);

            if (++fadePosition >= fadeLength)
            {
                fadePosition = 0;
                fadeGain = 0.0f;

                const auto target = targetSlot.load();

                // The chain changes slot at the sample where the gain reaches zero. In a
                // 512-sample block that starts the fade, samples 0 to 254 fade, sample 255 is zero
                // and the other 256 stay silent.
                if (chain != nullptr && isValidSlot (target))
                    chain->setActiveSlot (target);

                // The flag is raised before the state becomes silent and the update is posted
                // last, because handleAsyncUpdate applies the slot only when it finds both.
                applyPending.store (true);
                state = silent;
                fadeState.store (silent);
                triggerAsyncUpdate();
            }
        }
        else if (state == silent)
        {
            fadeGain = 0.0f;
        }
        else if (state == fadingIn)
        {
            fadeGain = std::sin ((float) fadePosition * step);

            if (++fadePosition >= fadeLength)
            {
                fadePosition = 0;
                fadeGain = 1.0f;
                state = idle;
                fadeState.store (idle);
            }
        }
        else
        {
            fadeGain = 1.0f;
        }

        if (j < stored)
            gains[(size_t) j] = fadeGain;

        for (int ch = 0; ch < numChannels; ++ch)
            buffer.getWritePointer (ch)[j] *= fadeGain;
    }

    // Set even when the fade-in ended within this block and the state is idle again, because the
    // post stage still has to apply this block's gains.
    postStagePending = true;
}

void SlotManager::processPostStage (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    if (! postStagePending)
        return;

    postStagePending = false;
    numChannels = juce::jmin (numChannels, buffer.getNumChannels());
    const auto stored = (int) gains.size();

    for (int j = 0; j < numSamples; ++j)
    {
        // Beyond the prepared block size (never with the processor's chunking) the last gain holds.
        const auto g = j < stored ? gains[(size_t) j] : fadeGain;

        if (g >= 1.0f)
            continue;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto& s = buffer.getWritePointer (ch)[j];
            // Assigning zero gives silence even for an infinite or NaN sample, where multiplying
            // by zero would give NaN.
            s = g <= 0.0f ? 0.0f : s * g;
        }
    }
}

//==================================================================================================
void SlotManager::copyCurrentToClipboard()
{
    if (processor == nullptr)
        return;

    auto captured = captureTree (clipboardType);
    auto modulation = modulationManager != nullptr ? modulationManager->createModulationXml() : nullptr;

    const juce::ScopedLock sl (slotLock);
    clipboard = captured;

    if (modulationManager != nullptr)
        clipboardModulation = std::move (modulation);
}

bool SlotManager::hasClipboard() const
{
    const juce::ScopedLock sl (slotLock);
    return clipboard.isValid();
}

void SlotManager::pasteClipboardToCurrent()
{
    juce::ValueTree copy;
    std::unique_ptr<juce::XmlElement> modulation;

    {
        const juce::ScopedLock sl (slotLock);

        if (! clipboard.isValid())
            return;

        copy = clipboard.createCopy();

        if (clipboardModulation != nullptr)
            modulation = std::make_unique<juce::XmlElement> (*clipboardModulation);
    }

    // The paste goes to the live parameters at once, without a fade. The current slot's stored
    // tree does not change until the next captureSlot.
    applyTree (copy, modulation.get());
}

// A recorded but unstarted request does not count as progress here, unlike in isIdle. The apply
// itself needs the message thread, so waiting on that thread cannot bring it about.
void SlotManager::waitUntilIdle (int tries) const
{
    for (int i = 0; i < tries && (fadeState.load() != idle || applyPending.load()); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

juce::ValueTree SlotManager::getSlotTree (int index) const
{
    if (! isValidSlot (index))
        return {};

    const juce::ScopedLock sl (slotLock);
    // A ValueTree is a handle to shared data, so a deep copy is returned to keep the caller's
    // edits out of the slot.
    return slots[(size_t) index].createCopy();
}

std::unique_ptr<juce::XmlElement> SlotManager::getSlotModulation (int index) const
{
    if (! isValidSlot (index))
        return {};

    const juce::ScopedLock sl (slotLock);
    const auto& element = slotModulation[(size_t) index];
    return element != nullptr ? std::make_unique<juce::XmlElement> (*element) : nullptr;
}

void SlotManager::restoreSnapshot (SlotsSnapshot snapshot)
{
    // An index outside 0..5 falls back to 0, so 9 selects the first slot and not the last.
    const auto index = isValidSlot (snapshot.currentSlot) ? snapshot.currentSlot : 0;

    {
        const juce::ScopedLock sl (slotLock);

        for (size_t i = 0; i < (size_t) numSlots; ++i)
        {
            slots[i] = snapshot.trees[i];
            slotModulation[i] = std::move (snapshot.modulation[i]);
        }
    }

    // Drops any recorded request and any running switch, which would otherwise apply an old target
    // over the restored set.
    pendingRequest.store (-1);
    currentSlot.store (index);
    fadeState.store (idle);
    targetSlot.store (-1);
    applyPending.store (false);

    // The audio thread's post-stage flag is its own: a stale one only repeats the gains of a
    // block that has already been faded.
    updateSlotButtons (index);
}

void SlotManager::completeWithoutAudio()
{
    const auto state = fadeState.load();

    if (state == idle)
        return;

    // Takes over the audio thread's part at the end of a fade-out. A switch already at silent with
    // its apply pending needs only applyTarget, and one that is fading in needs only the reset
    // below.
    if (state == fadingOut)
    {
        const auto target = targetSlot.load();

        if (chain != nullptr && isValidSlot (target))
            chain->setActiveSlot (target);

        applyPending.store (true);
        fadeState.store (silent);
    }

    // An update already posted by the audio thread may still arrive later; it finds applyPending
    // false and does not apply the slot again.
    if (applyPending.load())
        applyTarget();

    if (chain != nullptr)
        chain->resetToneSection();

    fadePosition = 0;
    fadeGain = 1.0f;
    fadeState.store (idle);
}

} // namespace bo::core
