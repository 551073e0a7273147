/*
 * Turns link text into a URL that may be opened and hands it to the installed desktop object, held
 * in a single pointer that does not own it. OpenLinkWithDesktop runs PassLinkGate first, which may
 * itself call that object for a confirmation.
 */
#include "settings/LinkGate.h"

#include "platform/DisplayText.h"

namespace {

LinkDesktop* installedDesktop = nullptr;

}  // namespace

void InstallLinkDesktop(LinkDesktop* desktop)
{
    installedDesktop = desktop;
}

LinkDesktop* InstalledLinkDesktop()
{
    return installedDesktop;
}

bool IsImmediateLinkScheme(const QString& scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp")
        || scheme == QLatin1String("mailto");
}

std::optional<QUrl> PassLinkGate(std::string_view link)
{
    const QUrl url(DecodeForDisplay(link), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    if (IsImmediateLinkScheme(url.scheme()))
        return url;
    if (installedDesktop && installedDesktop->ConfirmOpen(url.toString(QUrl::FullyEncoded)))
        return url;
    return std::nullopt;
}

void OpenLinkWithDesktop(std::string_view link)
{
    if (!installedDesktop)
        return;
    const auto url = PassLinkGate(link);
    // The confirmation may have run long enough for the windows to go.
    if (url && installedDesktop)
        installedDesktop->OpenWithDesktop(*url);
}
