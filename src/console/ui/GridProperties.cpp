#include "console/ui/GridProperties.h"

#include <wx/propgrid/advprops.h>
#include <wx/dcmemory.h>
#include <wx/propgrid/propgrid.h>
#include <wx/textctrl.h>

#include "console/model/PropertyRows.h"
#include "console/ui/CSpinRowEditor.h"
#include "util/UrlPassword.h"

namespace console {

CCheckBoxEditProp::CCheckBoxEditProp(const wxString& name, const std::string& text, bool checked)
    : wxStringProperty(wxString(), name, wxString::FromUTF8(text)),
      m_row(text, checked, [this](const CCheckBoxRow&) { DrawCheckBox(); })
{
    DrawCheckBox();
}

void CCheckBoxEditProp::DrawCheckBox()
{
    // Drawn by hand: the native renderer needs a window, and the row has none before it is
    // added to a grid.
    constexpr int kSide = 13;
    wxBitmap box(kSide, kSide);
    {
        wxMemoryDC dc(box);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetPen(wxPen(IsEnabled() ? *wxBLACK : *wxLIGHT_GREY));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(0, 0, kSide, kSide);
        if (m_row.IsChecked()) {
            dc.DrawLine(3, 6, 5, 9);
            dc.DrawLine(5, 9, 10, 3);
        }
    }
    SetCell(0, wxPGCell(wxString(), wxBitmapBundle(box), wxNullColour, wxNullColour));
}

CPasswordProp::CPasswordProp(const wxString& label, const wxString& name, const std::string& password)
    : wxStringProperty(label, name, wxString::FromUTF8(password))
{
    // The attribute would recreate an editor, which needs a grid; the flag is what it sets.
    ChangeFlag(wxPG_PROP_PASSWORD, true);
}

namespace {

// The grid's text editor, but wherever wx puts the row's text into it anew (a value set while
// it is open; Escape, which undoes the typing) it puts the stored text: wx's own puts the text
// the grid shows, which for a link row is the masked link, and typing on from there or leaving
// the editor would store that.
class CStoredTextEditor : public wxPGTextCtrlEditor {
public:
    static wxPGEditor* Get()
    {
        static wxPGEditor* const editor = wxPropertyGrid::RegisterEditorClass(new CStoredTextEditor, "SorvaneStoredText");
        return editor;
    }

    wxString GetName() const override { return "SorvaneStoredText"; }

    void UpdateControl(wxPGProperty* property, wxWindow* control) const override
    {
        auto* text = wxDynamicCast(control, wxTextCtrl);
        if (text == nullptr)
            return;
        const wxString stored = property->GetValueAsString(wxPG_EDITABLE_VALUE);
        property->GetGrid()->SetupTextCtrlValue(stored);
        text->SetValue(stored);
    }

    void SetControlStringValue(wxPGProperty* property, wxWindow* control, const wxString& /*shown*/) const override
    {
        wxPGTextCtrlEditor::SetControlStringValue(property, control, property->GetValueAsString(wxPG_EDITABLE_VALUE));
    }
};

}  // namespace

CLinkProp::CLinkProp(const wxString& label, const wxString& name, const std::string& link)
    : wxStringProperty(label, name, wxString::FromUTF8(link))
{
    SetEditor(CStoredTextEditor::Get());
}

wxString CLinkProp::ValueToString(wxVariant& value, int argFlags) const
{
    const wxString link = wxStringProperty::ValueToString(value, argFlags);
    if ((argFlags & (wxPG_FULL_VALUE | wxPG_EDITABLE_VALUE)) != 0)
        return link;
    return wxString::FromUTF8(util::MaskLinkPasswords(link.utf8_string()));
}

CSliderProp::CSliderProp(const wxString& label, const wxString& name, int value)
    : wxIntProperty(label, name, ClampSlider(value))
{
    SetAttribute(wxPG_ATTR_MIN, kSliderMin);
    SetAttribute(wxPG_ATTR_MAX, kSliderMax);
    SetEditor(CSpinRowEditor::Get());
}

CCustomDlgProp::CCustomDlgProp(const wxString& label, const wxString& name, const wxString& value, MemberPicker& picker)
    : wxLongStringProperty(label, name, value), m_picker(picker)
{
}

bool CCustomDlgProp::DisplayEditorDialog(wxPropertyGrid* /*grid*/, wxVariant& value)
{
    const std::optional<std::string> picked = m_picker.PickOne();
    // OK with no entry selected gives no text; the row keeps its value as on Cancel.
    if (!picked || picked->empty())
        return false;
    value = wxString::FromUTF8(*picked);
    return true;
}

namespace {
wxColour FromRgb(std::uint32_t rgb)
{
    return wxColour(static_cast<unsigned char>(rgb >> 16), static_cast<unsigned char>(rgb >> 8),
                    static_cast<unsigned char>(rgb));
}
}  // namespace

CConnectionTestProp::CConnectionTestProp(const wxString& label, const wxString& name, const wxString& value)
    : wxStringProperty(label, name, value), m_clrText(kConnectionTestUntested)
{
    ChangeFlag(wxPG_PROP_READONLY, true);
}

void CConnectionTestProp::SetResultColour(std::uint32_t rgb)
{
    m_clrText = rgb;
    // A cell's colour is based on the grid's default cell: without a grid wx would crash.
    if (GetGrid() != nullptr)
        SetTextColour(FromRgb(rgb));
}

}  // namespace console
