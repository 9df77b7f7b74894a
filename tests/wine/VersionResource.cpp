// Kept apart from the JUCE code: <windows.h> and JUCE's headers do not mix well in one file.
#include "VersionResource.h"

#include <windows.h>

#include <vector>

namespace
{
// Converts a null-terminated wide string to UTF-8. The first call passes a length of -1 and no
// buffer, so it returns the byte count including the terminator. The string is sized one less, so
// the terminator is not kept. A failed call returns 0 and gives an empty string.
std::string toUtf8 (const wchar_t* text)
{
    const int size = WideCharToMultiByte (CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result ((size_t) (size > 0 ? size - 1 : 0), '\0');

    // A size of 1 is the terminator alone, so there is nothing to convert.
    if (size > 1)
        WideCharToMultiByte (CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);

    return result;
}

std::string dotted (DWORD high, DWORD low)
{
    return std::to_string (HIWORD (high)) + "." + std::to_string (LOWORD (high)) + "."
         + std::to_string (HIWORD (low)) + "." + std::to_string (LOWORD (low));
}
} // namespace

// Fills the fields as far as the resource allows. Any failed step returns what has been filled so
// far.
VersionResource readVersionResource (const std::wstring& modulePath)
{
    VersionResource result;

    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW (modulePath.c_str(), &handle);
    if (size == 0)
        return result;

    // The block must outlive every VerQueryValueW call, because each returned value points into
    // it.
    std::vector<char> data (size);
    if (! GetFileVersionInfoW (modulePath.c_str(), 0, size, data.data()))
        return result;

    void* value = nullptr;
    UINT length = 0;

    // The root block "\\" holds the fixed numeric versions. The length test keeps a short block
    // from being read as the whole structure.
    if (VerQueryValueW (data.data(), L"\\", &value, &length) && length >= sizeof (VS_FIXEDFILEINFO))
    {
        const auto* info = static_cast<const VS_FIXEDFILEINFO*> (value);
        result.fileVersion = dotted (info->dwFileVersionMS, info->dwFileVersionLS);
        result.productVersion = dotted (info->dwProductVersionMS, info->dwProductVersionLS);
    }

    // Matches the pairs of WORDs stored under VarFileInfo\Translation. Only the first pair is
    // used, so only one language block is read.
    struct Translation { WORD language, codePage; };

    if (! VerQueryValueW (data.data(), L"\\VarFileInfo\\Translation", &value, &length)
        || length < sizeof (Translation))
        return result;

    const auto* translation = static_cast<const Translation*> (value);
    wchar_t block[64];
    // Each part takes four hex digits. For example, language 0x0409 with code page 0x04b0 gives
    // "\StringFileInfo\040904b0\".
    wsprintfW (block, L"\\StringFileInfo\\%04x%04x\\", translation->language, translation->codePage);

    for (const wchar_t* name : { L"CompanyName", L"FileDescription", L"FileVersion", L"ProductName",
                                 L"ProductVersion", L"InternalName", L"LegalCopyright" })
    {
        const std::wstring query = std::wstring (block) + name;

        // A name that is absent or empty adds no entry, so callers see it as missing from strings.
        if (VerQueryValueW (data.data(), query.c_str(), &value, &length) && length > 0)
            result.strings[toUtf8 (name)] = toUtf8 (static_cast<const wchar_t*> (value));
    }

    return result;
}
