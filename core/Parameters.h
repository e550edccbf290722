#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <cmath>

/** The parameter classes of the layout: the framework's four classes, hardened against values
    from outside. A non-finite normalised value from a host or a state is ignored and a finite one
    is limited to 0..1; text that reads as a non-finite number leaves the value where it is. */
namespace bo
{

inline bool acceptNormalised (float& v) noexcept
{
    if (! std::isfinite (v))
        return false;

    v = juce::jlimit (0.0f, 1.0f, v);
    return true;
}

namespace detail
{
    // The framework keeps each parameter's value in a private member and offers no protected way
    // to store it, so the hardened setValue overrides below reach it through a member pointer
    // formed in an explicit instantiation (where access checks do not apply).
    template <typename Tag, typename Tag::type Member>
    struct ValueMemberAccess
    {
        friend typename Tag::type valueMember (Tag) { return Member; }
    };

    template <typename Parameter>
    struct ValueTag
    {
        using type = std::atomic<float> Parameter::*;
        friend type valueMember (ValueTag);
    };

    template struct ValueMemberAccess<ValueTag<juce::AudioParameterFloat>, &juce::AudioParameterFloat::value>;
    template struct ValueMemberAccess<ValueTag<juce::AudioParameterInt>, &juce::AudioParameterInt::value>;
    template struct ValueMemberAccess<ValueTag<juce::AudioParameterBool>, &juce::AudioParameterBool::value>;
    template struct ValueMemberAccess<ValueTag<juce::AudioParameterChoice>, &juce::AudioParameterChoice::value>;

    template <typename Parameter>
    std::atomic<float>& valueOf (Parameter& p) noexcept { return p.*valueMember (ValueTag<Parameter> {}); }
}

class FloatParameter : public juce::AudioParameterFloat
{
public:
    FloatParameter (const juce::ParameterID& id, const juce::String& name, juce::NormalisableRange<float> range, float def)
        : juce::AudioParameterFloat (id, name, range, def,
                                     juce::AudioParameterFloatAttributes().withValueFromStringFunction ([this] (const juce::String& text)
                                     {
                                         const auto v = text.getFloatValue();
                                         return std::isfinite (v) ? v : get();
                                     }))
    {
    }

    void setValue (float v) override
    {
        if (! acceptNormalised (v))
            return;

        detail::valueOf<juce::AudioParameterFloat> (*this) = convertFrom0to1 (v);
        valueChanged (get());
    }
};

class IntParameter : public juce::AudioParameterInt
{
public:
    using juce::AudioParameterInt::AudioParameterInt;

    void setValue (float v) override
    {
        if (! acceptNormalised (v))
            return;

        detail::valueOf<juce::AudioParameterInt> (*this) = convertFrom0to1 (v);
        valueChanged (get());
    }
};

class BoolParameter : public juce::AudioParameterBool
{
public:
    using juce::AudioParameterBool::AudioParameterBool;

    void setValue (float v) override
    {
        if (! acceptNormalised (v))
            return;

        detail::valueOf<juce::AudioParameterBool> (*this) = v;
        valueChanged (get());
    }
};

class ChoiceParameter : public juce::AudioParameterChoice
{
public:
    using juce::AudioParameterChoice::AudioParameterChoice;

    void setValue (float v) override
    {
        if (! acceptNormalised (v))
            return;

        detail::valueOf<juce::AudioParameterChoice> (*this) = convertFrom0to1 (v);
        valueChanged (getIndex());
    }
};

/** Builders that follow the layout's scheme: version-1 ids, no unit label, generic category. */
namespace params
{
    inline juce::ParameterID pid (const juce::String& id) { return { id, 1 }; }

    /** A float with the default range: linear, interval 0.01. */
    inline std::unique_ptr<juce::RangedAudioParameter> floatParam (const juce::String& id, const juce::String& name,
                                                                   float min, float max, float def)
    {
        return std::make_unique<FloatParameter> (pid (id), name, juce::NormalisableRange<float> (min, max, 0.01f), def);
    }

    /** A float with an explicit interval and skew (skew 1 is linear). */
    inline std::unique_ptr<juce::RangedAudioParameter> floatParam (const juce::String& id, const juce::String& name,
                                                                   float min, float max, float interval, float skew, float def)
    {
        return std::make_unique<FloatParameter> (pid (id), name, juce::NormalisableRange<float> (min, max, interval, skew), def);
    }

    inline std::unique_ptr<juce::RangedAudioParameter> intParam (const juce::String& id, const juce::String& name,
                                                                 int min, int max, int def)
    {
        return std::make_unique<IntParameter> (pid (id), name, min, max, def);
    }

    inline std::unique_ptr<juce::RangedAudioParameter> boolParam (const juce::String& id, const juce::String& name, bool def)
    {
        return std::make_unique<BoolParameter> (pid (id), name, def);
    }

    inline std::unique_ptr<juce::RangedAudioParameter> choiceParam (const juce::String& id, const juce::String& name,
                                                                    const juce::StringArray& choices, int def)
    {
        return std::make_unique<ChoiceParameter> (pid (id), name, choices, def);
    }
}

} // namespace bo
