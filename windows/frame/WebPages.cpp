/*
 * Hands an address to the link opener with the desktop's opener.
 */
#include "windows/frame/WebPages.h"

#include "windows/view/Hotspot.h"

void OpenWebPage(const char* address)
{
    OpenLinkUrl(address, DesktopLinkOpener());
}
