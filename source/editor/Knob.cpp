#include "Knob.h"

#include "dsp/ExactlyEqual.h"

#include <algorithm>
#include <cmath>

Knob::Knob()
{
    setWantsKeyboardFocus (true);
}

namespace
{
// Steps are shares of the knob's travel, so that a skewed range moves evenly under the keys; 0 for
// a key the knob has no use for.
double stepOf (const juce::KeyPress& key)
{
    if (key.getModifiers().isAnyModifierKeyDown())                         return 0.0;
    if (key == juce::KeyPress::upKey || key == juce::KeyPress::rightKey)   return 0.01;
    if (key == juce::KeyPress::downKey || key == juce::KeyPress::leftKey)  return -0.01;
    if (key == juce::KeyPress::pageUpKey || key == juce::KeyPress::endKey)      return key == juce::KeyPress::endKey ? 1.0 : 0.1;
    if (key == juce::KeyPress::pageDownKey || key == juce::KeyPress::homeKey)   return key == juce::KeyPress::homeKey ? -1.0 : -0.1;
    return 0.0;
}
} // namespace

double Knob::valueAfterKey (const juce::KeyPress& key)
{
    const auto step = stepOf (key);

    if (exactlyEqual (step, 0.0))
        return getValue();

    const auto value = getValue();
    auto target = proportionOfLengthToValue (std::clamp (valueToProportionOfLength (value) + step, 0.0, 1.0));

    // Where the travel is steep in value terms, a share of it can fall short of one step of the
    // parameter: the key still moves it by that one step.
    if (const auto interval = getInterval(); std::abs (target - value) < interval)
        target = value + (step > 0.0 ? interval : -interval);

    return std::clamp (target, getMinimum(), getMaximum());
}

bool Knob::keyPressed (const juce::KeyPress& key)
{
    // Other keys (Tab among them) go on to the editor.
    if (exactlyEqual (stepOf (key), 0.0))
        return false;

    if (const auto target = valueAfterKey (key); ! exactlyEqual (target, getValue()))
    {
        const ScopedDragNotification gesture (*this);
        setValue (target, juce::sendNotificationSync);
    }

    return true;
}

void Knob::paint (juce::Graphics& g)
{
    juce::Slider::paint (g);

    if (! hasKeyboardFocus (false))
        return;

    // Around the scale ticks, at the edge of the knob's centred square.
    const auto side = (float) std::min (getWidth(), getHeight());
    const auto ring = getLocalBounds().toFloat().withSizeKeepingCentre (0.92f * side, 0.92f * side);
    g.setColour (juce::Colour (0xb04eff24));
    g.drawEllipse (ring, std::max (1.0f, 0.012f * side));
}
