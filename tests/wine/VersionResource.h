#pragma once

#include <map>
#include <string>

// What Windows reads from a module's version resource: the numeric file and product versions
// ("1.0.0.0") and the strings of its first language block ("CompanyName", "FileVersion", ...).
// Empty when the module has no version resource.
struct VersionResource
{
    std::string fileVersion, productVersion;
    std::map<std::string, std::string> strings;
};

VersionResource readVersionResource (const std::wstring& modulePath);
