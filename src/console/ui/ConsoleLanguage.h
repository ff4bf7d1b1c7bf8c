// The console's language is the string table's (platform::UserLanguage). UseUserLanguage gives
// wx the catalog of that language, so wx's own texts follow it (the stock buttons OK, Cancel,
// Yes and No, the wizard's Back, Next and Finish), and takes the user's locale over from the
// environment, so GTK's own texts and the calendars' month names follow it as well. Numbers
// keep the C form: logs, files and protocols are written with printf and read with atof.
// Called once, on the main thread, after wx started.
#pragma once

#include <wx/string.h>

namespace console {

void UseUserLanguage();

// A stock button's text in the console's language ("&Yes" / "&Ja").
wxString StockText(int stockId);

}  // namespace console
