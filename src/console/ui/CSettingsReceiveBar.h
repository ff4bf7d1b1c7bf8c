#pragma once

#include <functional>
#include <vector>

#include <wx/panel.h>

#include "console/ui/CSettingsReceiveBarButton.h"

namespace console {

// The Receiving page's toolbar: six text buttons in one row. When the row does not fit the page
// area's width, the texts break at their spaces, then padding and font shrink, until it fits.
class CSettingsReceiveBar : public wxPanel {
public:
    // How the buttons show their texts: broken at spaces or not, the padding, a smaller font or not.
    struct Look {
        bool broken;
        int padding;  // DIP
        bool smaller;
    };

    CSettingsReceiveBar(wxWindow* parent, const std::vector<wxString>& texts,
                        const std::function<void(size_t)>& onSelect);

    void CheckButton(size_t index);
    const std::vector<CSettingsReceiveBarButton*>& Buttons() const { return m_buttons; }

private:
    void ApplyLook(const Look& look);
    int RowWidth() const;
    void MeasureLooks();
    // Shows the roomiest look whose row fits `width`, or the smallest.
    void FitWidth(int width);

    std::vector<CSettingsReceiveBarButton*> m_buttons;
    wxFont m_font;
    std::vector<int> m_rowWidths;  // of each look, in the order of the looks
    size_t m_look = 0;             // the look shown
};

}  // namespace console
