#pragma once

#include <juce_core/juce_core.h>

// Constant facts about the product, built wherever they are needed.
struct ProductInfo
{
    juce::String productName { "Quenfield" };
    juce::String version { "1.0.0" };
    juce::String companyName { "Marrowgate" };
    juce::String companyFolderName { "Marrowgate" }; // the maker's name as used in folder names

    float editorBaseWidth = 1600.0f;
    float editorBaseHeight = 800.0f;
    float menuBarHeightRatio = 0.095f;
    float editorMinWidth = 400.0f;
    float editorMaxWidth = 1600.0f;
};
