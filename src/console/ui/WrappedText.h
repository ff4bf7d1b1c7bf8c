// WrappedText: a text laid out in lines that fit a width in a window's font, for labels whose
// text comes from outside (a failure's reason with long paths). Main (UI) thread only.
#pragma once

#include <wx/string.h>
#include <wx/window.h>

namespace console {

// `text` in lines no wider than `width` in the font of `window`: broken at blanks, a word wider
// than that (a long folder path) after its slashes, and a piece still wider (a long file name)
// where the line is full; its own line breaks stay. Nothing is left out, so the whole text can
// be read. wx's own wrapping leaves the rest of a line unbroken once a word is wider than the
// line, and the label cuts it.
wxString WrappedText(const wxWindow& window, const wxString& text, int width);

}  // namespace console
