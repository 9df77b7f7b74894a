/*
 * Runs LoudnessMeter::add directly, or through a FIFO on a worker thread that holds at most 256
 * copied blocks. One mutex guards the queue and flags, and every change notifies one condition
 * variable. Callers call finish before reading figures, because the destructor stops the worker
 * without measuring what is still queued.
 */
#include "MeasuringQueue.h"

MeasuringQueue::MeasuringQueue (bool useOwnThread)
{
    if (useOwnThread)
        thread = std::thread ([this] { run(); });
}

MeasuringQueue::~MeasuringQueue()
{
    if (! thread.joinable())
        return;

    {
        const std::lock_guard<std::mutex> lock (mutex);
        stopping = true;
    }

    changed.notify_all();
    thread.join();
}

void MeasuringQueue::add (LoudnessMeter& meter, const juce::AudioBuffer<float>& block, int numSamples)
{
    if (! thread.joinable())
    {
        meter.add (block, numSamples);
        return;
    }

    Task task;
    task.meter = &meter;
    task.block.makeCopyOf (block, true);
    // The copy is cut to numSamples, keeping its samples, so the meter sees only the valid part of
    // the block.
    task.block.setSize (block.getNumChannels(), numSamples, true, false, true);

    std::unique_lock<std::mutex> lock (mutex);
    // The caller waits here while 256 blocks are queued.
    changed.wait (lock, [this] { return tasks.size() < maxWaiting; });
    tasks.push_back (std::move (task));
    lock.unlock();
    changed.notify_all();
}

void MeasuringQueue::finish()
{
    if (! thread.joinable())
        return;

    std::unique_lock<std::mutex> lock (mutex);
    // An empty queue is not enough: the task just taken may still be measuring, which `busy`
    // shows.
    changed.wait (lock, [this] { return tasks.empty() && ! busy; });
}

void MeasuringQueue::run()
{
    std::unique_lock<std::mutex> lock (mutex);

    for (;;)
    {
        changed.wait (lock, [this] { return stopping || ! tasks.empty(); });

        if (stopping)
            return;

        auto task = std::move (tasks.front());
        tasks.pop_front();
        busy = true;
        // The lock is released while measuring, so add can queue more blocks meanwhile.
        lock.unlock();
        changed.notify_all();

        task.meter->add (task.block, task.block.getNumSamples());

        lock.lock();
        busy = false;
        changed.notify_all();
    }
}
