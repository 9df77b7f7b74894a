#pragma once

#include <juce_core/juce_core.h>

#include <sys/stat.h>
#include <unistd.h>

namespace presettest
{
// Makes a folder read-only for as long as it lives. Root ignores permission bits, so a process
// running as root also takes the unprivileged "nobody" identity for that time.
class ScopedReadOnlyFolder
{
public:
    explicit ScopedReadOnlyFolder (const juce::File& f) : folder (f)
    {
        ::chmod (folder.getFullPathName().toRawUTF8(), 0555);

        if (::geteuid() == 0)
            droppedRoot = ::seteuid (65534) == 0;
    }

    ~ScopedReadOnlyFolder()
    {
        if (droppedRoot)
            (void) ::seteuid (0);

        ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
    }

    bool isReallyReadOnly() const  { return ::geteuid() != 0; }

private:
    juce::File folder;
    bool droppedRoot = false;
};

// Empties the presets folder between tests that share one program's home folder.
inline void emptyFolder (const juce::File& folder)
{
    folder.deleteRecursively();
    folder.createDirectory();
}
} // namespace presettest
