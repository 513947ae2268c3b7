#include "platform/WebPageOpener.h"

#include "log/Log.h"
#include "platform/DesktopOpener.h"
#include "platform/WebAddress.h"

bool isOpenableWebPage (const juce::String& url)
{
    // xdg-open is itself a shell script that hands the address on to other programs: only the
    // characters of an ordinary address pass, none that a shell gives a meaning to unquoted
    // besides the query's "&", which every script quotes.
    return url.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~:/?#=&%+@,")
           && webaddress::schemeOf (url) == "https" && webaddress::hostOf (url).isNotEmpty();
}

bool openWebPage (const juce::String& httpsUrl)
{
    if (! isOpenableWebPage (httpsUrl))
        return false;

    const auto result = platform::openWithDesktop (httpsUrl);

    if (result.failed())
        logLine ("Could not open " + httpsUrl + ": " + result.getErrorMessage());

    return result.wasOk();
}
