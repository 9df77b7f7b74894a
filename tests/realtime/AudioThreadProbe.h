#pragma once

// While one of these lives, heap allocations (operator new) and mutex locks taken on this thread
// are counted: the things an audio callback must never do.
class AudioThreadProbe
{
public:
    AudioThreadProbe();
    ~AudioThreadProbe();

    long allocations() const;
    long locks() const;
};
