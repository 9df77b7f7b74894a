#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Every font of the editor is made here: JUCE 8 replaced juce::Font's constructors with
// juce::FontOptions and moved string measuring to GlyphArrangement, so only this file knows which
// JUCE it is built against.
namespace PanelFonts
{
inline juce::Font make (float height, bool bold)
{
    const int style = bold ? juce::Font::bold : juce::Font::plain;
   #if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (height, style));
   #else
    return juce::Font (height, style);
   #endif
}

// The default sans-serif typeface at the given height.
inline juce::Font plain (float height)  { return make (height, false); }
inline juce::Font bold (float height)   { return make (height, true); }

inline float stringWidth (const juce::Font& font, const juce::String& text)
{
   #if JUCE_MAJOR_VERSION >= 8
    return juce::GlyphArrangement::getStringWidth (font, text);
   #else
    return font.getStringWidthFloat (text);
   #endif
}
} // namespace PanelFonts
