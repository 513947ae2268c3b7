/*
 * Lists a folder's entries through the POSIX directory calls and checks the bytes of each name
 * before a juce::String is made from it. The filters run in a fixed order, dot entries, suffix,
 * UTF-8, so that the stat call is left for names that passed the rest.
 */
#include "platform/FolderNames.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform
{
bool isValidUtf8 (const char* bytes, size_t numBytes) noexcept
{
    auto* p = reinterpret_cast<const unsigned char*> (bytes);
    auto* end = p + numBytes;

    while (p < end)
    {
        const auto lead = *p++;

        if (lead < 0x80)
            continue;

        int following;
        unsigned char low = 0x80, high = 0xbf;   // the allowed range of the second byte

        // The narrowed ranges keep out over-long forms and surrogates: e0 9f bf would encode
        // U+07FF, which fits in two bytes, so e0 needs a0 or more.
        if (lead >= 0xc2 && lead <= 0xdf)       following = 1;
        else if (lead == 0xe0)                  { following = 2; low = 0xa0; }
        else if (lead >= 0xe1 && lead <= 0xec)  following = 2;
        else if (lead == 0xed)                  { following = 2; high = 0x9f; }
        else if (lead >= 0xee && lead <= 0xef)  following = 2;
        else if (lead == 0xf0)                  { following = 3; low = 0x90; }
        else if (lead >= 0xf1 && lead <= 0xf3)  following = 3;
        else if (lead == 0xf4)                  { following = 3; high = 0x8f; }
        else                                    return false;

        // The length test comes first, so no byte past the end is read: e2 82 at the end leaves 1
        // byte where 2 must follow.
        if (end - p < following || *p < low || *p > high)
            return false;

        for (int i = 1; i < following; ++i)
            if ((p[i] & 0xc0) != 0x80)
                return false;

        p += following;
    }

    return true;
}

juce::StringArray fileNamesIn (const juce::File& folder, const char* suffix)
{
    juce::StringArray names;
    auto* dir = ::opendir (folder.getFullPathName().toRawUTF8());

    if (dir == nullptr)
        return names;

    const auto suffixLength = std::strlen (suffix);

    while (auto* entry = ::readdir (dir))
    {
        const auto* name = entry->d_name;
        const auto length = std::strlen (name);

        if (std::strcmp (name, ".") == 0 || std::strcmp (name, "..") == 0)
            continue;

        if (length < suffixLength || std::memcmp (name + length - suffixLength, suffix, suffixLength) != 0)
            continue;

        if (! isValidUtf8 (name, length))
            continue;

        struct stat info {};

        // Flags of 0 follow links, so a link to a folder is left out; an entry whose stat fails is
        // kept.
        if (::fstatat (::dirfd (dir), name, &info, 0) == 0 && S_ISDIR (info.st_mode))
            continue;

        names.add (juce::String::fromUTF8 (name, (int) length));
    }

    ::closedir (dir);
    return names;
}
} // namespace platform
