// Replaces the global operator new and interposes pthread_mutex_lock for this program, counting
// calls on a thread while an AudioThreadProbe lives there.
#include "AudioThreadProbe.h"

#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>

namespace
{
// These are thread_local, so allocations and locks on other threads never reach a probe's counts.
thread_local bool counting = false;
thread_local long allocationCount = 0;
thread_local long lockCount = 0;

using MutexFn = int (*) (pthread_mutex_t*);

// RTLD_NEXT skips this program's own pthread_mutex_lock definitions below and finds the next one,
// the C library's.
MutexFn realFunction (const char* name)
{
    return reinterpret_cast<MutexFn> (dlsym (RTLD_NEXT, name));
}

// Resolved before any probe exists, so that looking them up is never counted.
const MutexFn realLock = realFunction ("pthread_mutex_lock");
// Both are initialised during static initialisation, before any probe can set counting.
const MutexFn realTryLock = realFunction ("pthread_mutex_trylock");

// A zero size is raised to 1 so that each new still returns a distinct non-null pointer. Failure
// throws, as the plain operator new must.
void* allocate (std::size_t size)
{
    if (counting)
        ++allocationCount;

    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

// aligned_alloc is given a size rounded up to a multiple of the alignment. For example, 10 bytes
// at alignment 64 request 64.
void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (counting)
        ++allocationCount;

    const auto align = static_cast<std::size_t> (alignment);

    if (void* p = std::aligned_alloc (align, (size + align - 1) / align * align))
        return p;

    throw std::bad_alloc();
}
} // namespace

// Resets both counts, then starts counting, so a probe reports only what happened during its own
// lifetime.
AudioThreadProbe::AudioThreadProbe()         { allocationCount = 0; lockCount = 0; counting = true; }
AudioThreadProbe::~AudioThreadProbe()        { counting = false; }
long AudioThreadProbe::allocations() const   { return allocationCount; }
long AudioThreadProbe::locks() const         { return lockCount; }

// Counts the call, then forwards it to the real function, so locking behaves as usual.
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    if (counting)
        ++lockCount;

    return realLock (mutex);
}

extern "C" int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    if (counting)
        ++lockCount;

    return realTryLock (mutex);
}

// Every form goes through allocate or allocateAligned. The nothrow forms turn bad_alloc into
// nullptr.
void* operator new (std::size_t size)                                      { return allocate (size); }
void* operator new[] (std::size_t size)                                    { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept     { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept   { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new (std::size_t size, std::align_val_t a)                  { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a)                { return allocateAligned (size, a); }
// free releases memory from both malloc and aligned_alloc, so every delete form can use it.
void operator delete (void* p) noexcept                                    { std::free (p); }
void operator delete[] (void* p) noexcept                                  { std::free (p); }
void operator delete (void* p, std::size_t) noexcept                       { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept                     { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept                  { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept                { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept     { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept   { std::free (p); }
