#pragma once

#include "LoudnessMeter.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// Feeds loudness meters, either at once or on a thread of its own, to which the blocks are handed
// as copies: a file rendered while a core stands idle is measured there, beside the chain. The
// meters see the same blocks in the same order either way, so the figures are the same.
class MeasuringQueue
{
public:
    explicit MeasuringQueue (bool useOwnThread);
    ~MeasuringQueue();

    void add (LoudnessMeter& meter, const juce::AudioBuffer<float>& block, int numSamples);

    // Returns once every block added so far has been measured.
    void finish();

private:
    struct Task
    {
        LoudnessMeter* meter = nullptr;
        juce::AudioBuffer<float> block;
    };

    void run();

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Task> tasks;
    bool busy = false, stopping = false;
    std::thread thread;

    static constexpr size_t maxWaiting = 256;   // blocks: the chain never runs far ahead
};
