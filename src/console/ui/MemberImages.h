// The small pictures of the member trees, drawn at the window's scale over its background so they need no files: a
// single person (an address), two persons (a domain account with members), and the check boxes
// of the multiple pick, unchecked and checked, drawn by the native renderer. Main (UI) thread.
#pragma once

#include <wx/bitmap.h>
#include <wx/window.h>

namespace console {

// Indexes in the tree's image list and state image list.
enum MemberImage : int { PersonImage = 0, TwoPersonsImage = 1 };
enum MemberCheckImage : int { UncheckedImage = 0, CheckedImage = 1 };

// `side`: the square's edge in pixels; `background`: the tree's.
wxBitmap DrawPersonImage(const wxColour& background, int side);
wxBitmap DrawTwoPersonsImage(const wxColour& background, int side);
wxBitmap DrawCheckImage(wxWindow& window, int side, bool checked);

}  // namespace console
