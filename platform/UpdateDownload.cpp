#include "platform/UpdateDownload.h"

#include "platform/UpdateFetch.h"
#include "platform/WebAddress.h"
#include "platform/UpdateSignature.h"

namespace platform
{
namespace
{
constexpr int maxFileNameLength = 120;

juce::String safeNamePart (const juce::String& text)
{
    juce::String safe;

    for (auto c : text)
        if (juce::CharacterFunctions::isLetterOrDigit (c) && c < 128)
            safe += juce::String::charToString (c);
        else if (c == '.' || c == '-' || c == '_')
            safe += juce::String::charToString (c);

    // No hidden file, no "..", and room for the suffix a sibling gets.
    return safe.trimCharactersAtStart (".-").substring (0, maxFileNameLength);
}
} // namespace

juce::String updateFileName (const juce::String& url, const juce::String& version)
{
    auto path = url.fromFirstOccurrenceOf ("://", false, false);
    path = path.upToFirstOccurrenceOf ("?", false, false).upToFirstOccurrenceOf ("#", false, false);

    const auto last = safeNamePart (juce::URL::removeEscapeChars (path.fromLastOccurrenceOf ("/", false, false)));

    if (last.isNotEmpty() && path.containsChar ('/'))
        return last;

    const auto safeVersion = safeNamePart (version);
    return "Tonefold-update" + (safeVersion.isNotEmpty() ? "-" + safeVersion : juce::String());
}

juce::File defaultUpdateDownloadFolder()
{
    const auto downloads = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Downloads");

    if (downloads.isDirectory())
        return downloads;

    return juce::File::getSpecialLocation (juce::File::tempDirectory);
}

UpdateDownloadResult downloadUpdate (const AppcastItem& item, const juce::String& publicKey, const juce::File& folder,
                                     const std::function<bool()>& shouldStop)
{
    UpdateDownloadResult result;
    const auto fail = [&result] (const juce::String& why)
    {
        result.error = why;
        return result;
    };

    if (item.enclosureUrl.isEmpty())
        return fail ("The update feed names no file for this system.");

    if (! webaddress::isSecureOrLocal (item.enclosureUrl))
        return fail ("The update's address is not https.");

    if (! item.enclosureLength.has_value() || *item.enclosureLength <= 0 || *item.enclosureLength > maxUpdateFileBytes)
        return fail ("The update feed gives no usable size for the file.");

    if (item.edSignature.isEmpty())
        return fail ("The update feed gives no signature for the file.");

    if (! folder.isDirectory() && ! folder.createDirectory())
        return fail ("The folder " + folder.getFullPathName() + " could not be created.");

    const auto name = updateFileName (item.enclosureUrl, item.version);
    const auto partial = folder.getChildFile (name + ".part").getNonexistentSibling (false);

    {
        juce::FileOutputStream out (partial);

        if (! out.openedOk())
            return fail ("The file " + partial.getFullPathName() + " could not be written.");

        juce::String error;

        if (! fetchUpdateResource (item.enclosureUrl, *item.enclosureLength, out, shouldStop, error))
        {
            out.flush();
            partial.deleteFile();
            return fail ("The download failed: " + error + ".");
        }
    }

    if (partial.getSize() != *item.enclosureLength)
    {
        partial.deleteFile();
        return fail ("The downloaded file is not as long as the update feed says; it was deleted.");
    }

    if (! verifyEd25519FileSignature (partial, item.edSignature, publicKey))
    {
        partial.deleteFile();
        return fail ("The downloaded file's signature does not match; it was deleted.");
    }

    const auto target = folder.getChildFile (name).getNonexistentSibling (false);

    if (! partial.moveFileTo (target))
    {
        partial.deleteFile();
        return fail ("The file " + target.getFullPathName() + " could not be written.");
    }

    result.verified = true;
    result.file = target;
    return result;
}
} // namespace platform
