/*
 * Draws one terminal line such as "name [######------] 20%", rewrites it in place after a carriage
 * return only when the whole percentage changes, and erases it with an escape sequence on clear or
 * destruction.
 */
#include "ProgressBar.h"

namespace
{
constexpr int barWidth = 30;
constexpr int maxLabelLength = 40;
} // namespace

ProgressBar::ProgressBar (std::ostream& o, const juce::String& name, juce::int64 length)
    : out (o),
      label (name.length() > maxLabelLength ? "..." + name.getLastCharacters (maxLabelLength - 3) : name),
      total (juce::jmax ((juce::int64) 1, length))
{
}

ProgressBar::~ProgressBar()
{
    clear();
}

void ProgressBar::update (juce::int64 done)
{
    const int percent = (int) juce::jlimit ((juce::int64) 0, (juce::int64) 100, done * 100 / total);

    // Redrawing only when the figure moves keeps a terminal over a slow link responsive.
    if (percent == lastPercent)
        return;

    lastPercent = percent;
    // At 42%, 42 * 30 / 100 gives 12 hashes and 18 dashes.
    const int filled = percent * barWidth / 100;

    out << '\r' << label << " [" << juce::String::repeatedString ("#", filled)
        << juce::String::repeatedString ("-", barWidth - filled) << "] " << percent << "%" << std::flush;
    drawn = true;
}

void ProgressBar::clear()
{
    if (! drawn)
        return;

    out << "\r\x1b[K" << std::flush;
    drawn = false;
    lastPercent = -1;
}
