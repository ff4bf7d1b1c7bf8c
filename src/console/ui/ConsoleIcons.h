// ConsoleIcons: the console's own icons, small SVG drawings made for it, as bitmap bundles that
// scale with the screen. Page icons are indexed like the pages' navigation images (ConsoleIds'
// kPages: 0 home, 1 mails, 3 accounts, ... 13 error report; 2 has none); group icons by the
// navigation group (0 home, 1 settings, 2 updates, 3 help). The navigation shows them beside
// the captions, the caption bar the shown page's. Main (UI) thread only.
#pragma once

#include <wx/bmpbndl.h>

namespace console {

// The icon of page image `image` at `size` x `size` DIP; an empty bundle for an image without one.
wxBitmapBundle PageIcon(int image, int size);
// The icon of navigation group `group` at `size` x `size` DIP; empty for an unknown group.
wxBitmapBundle GroupIcon(int group, int size);

}  // namespace console
