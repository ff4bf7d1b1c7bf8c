#include "console/ui/ConsoleLanguage.h"

#include <wx/stockitem.h>
#include <wx/translation.h>
#include <wx/uilocale.h>

#include <clocale>

#include "platform/StringTable.h"

namespace console {

void UseUserLanguage()
{
    // A locale the system does not have leaves the C locale: GTK's texts stay English then,
    // wx's come from its catalog all the same.
    (void)wxUILocale::UseDefault();
    std::setlocale(LC_NUMERIC, "C");
    auto* translations = new wxTranslations;
    wxTranslations::Set(translations);
    translations->SetLanguage(platform::UserLanguage() == platform::Language::German ? wxLANGUAGE_GERMAN
                                                                                      : wxLANGUAGE_ENGLISH_US);
    (void)translations->AddStdCatalog();
}

wxString StockText(int stockId)
{
    return wxGetStockLabel(stockId, wxSTOCK_WITH_MNEMONIC);
}

}  // namespace console
