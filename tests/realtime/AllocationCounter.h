#pragma once

// While one of these lives, heap allocations made through operator new on this thread are counted.
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();
    long count() const;
};
