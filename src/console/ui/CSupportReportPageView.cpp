/*
 * Shows the support-report page over CSupportReportPage. The sender, error time and description
 * write into the page model on every edit. A file list with a preview, a crash note and a Send
 * button follow. ShowFileList reloads the list, resets the preview and sets whether Send is
 * enabled; it runs when the view is built, each time the page is shown, and after a send.
 */
#include "console/ui/CSupportReportPageView.h"

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/wrapsizer.h>

#include "console/ui/CPageNotice.h"
#include "console/ui/LongWork.h"
#include "console/ui/WxText.h"
#include "platform/StringIds.h"

namespace console {

namespace {

constexpr int kBorder = 7;
constexpr int kLeastNoteWidth = 220;

}  // namespace

CSupportReportPageView::CSupportReportPageView(wxWindow* parent, const wxString& name, CSupportReportPage& page,
                                               const PageServices& services)
    : CPageView(parent, name), m_page(page), m_services(services)
{
    auto* fields = new wxFlexGridSizer(2, FromDIP(wxSize(7, 7)));
    fields->AddGrowableCol(1);
    // The support id is read-only, so it gets no handler.
    AddField(this, fields, string_id::kSupportId, page.SupportId(), wxTE_READONLY);
    // Each edit handler copies the field's whole text into the model at once.
    AddField(this, fields, string_id::kSender, page.Sender(), 0)->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
        m_page.SetSender(event.GetString().utf8_string());
    });
    AddField(this, fields, string_id::kErrorTime, page.ErrorTime(), 0)->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
        m_page.SetErrorTime(event.GetString().utf8_string());
    });
    auto* description = new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(page.Description()), wxDefaultPosition,
                                       FromDIP(wxSize(-1, 90)), wxTE_MULTILINE);
    description->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) { m_page.SetDescription(event.GetString().utf8_string()); });

    // The entries are named by their whole paths: the list scrolls to show their ends.
    m_files = new wxListBox(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(220, -1)), 0, nullptr, wxLB_HSCROLL);
    // The selected index goes straight to PreviewText; it matches because ShowFileList appends
    // ReportFiles in their order.
    m_files->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) { ShowFile(event.GetSelection()); });
    m_fileText = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
    auto* preview = new wxBoxSizer(wxHORIZONTAL);
    preview->Add(m_files, 0, wxEXPAND | wxRIGHT, FromDIP(7));
    preview->Add(m_fileText, 1, wxEXPAND);

    m_send = new wxButton(this, wxID_ANY, WxText(string_id::kSend));
    m_send->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Send(); });

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    const int gap = FromDIP(kBorder);
    sizer->Add(fields, 0, wxEXPAND | wxALL, gap);
    sizer->Add(new wxStaticText(this, wxID_ANY, WxText(string_id::kErrorDescription)), 0, wxLEFT | wxRIGHT, gap);
    sizer->Add(description, 0, wxEXPAND | wxALL, gap);
    // The caption's two parts share a line where the page is wide enough for both, else the
    // second stands below the first: on one line they would widen the smallest window's page.
    auto* filesCaption = new wxWrapSizer(wxHORIZONTAL);
    filesCaption->Add(new wxStaticText(this, wxID_ANY, WxText(string_id::kReportFiles)), 0, wxRIGHT, FromDIP(4));
    filesCaption->Add(new wxStaticText(this, wxID_ANY, WxText(string_id::kReportFilesMasked)));
    // The crash note stands above the files caption.
    m_crashNote = new CPageNotice(this, page.CrashReportNote());
    sizer->Add(m_crashNote, 0, wxLEFT | wxRIGHT | wxBOTTOM, gap);
    sizer->Add(filesCaption, 0, wxEXPAND | wxLEFT | wxRIGHT, gap);
    // Proportion 1 gives the list and preview all the height the other rows leave.
    sizer->Add(preview, 1, wxEXPAND | wxALL, gap);
    sizer->Add(m_send, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, gap);
    SetSizer(sizer);
    ShowFileList();
}

wxTextCtrl* CSupportReportPageView::AddField(wxWindow* parent, wxSizer* sizer, int caption, const std::string& value,
                                             long style)
{
    sizer->Add(new wxStaticText(parent, wxID_ANY, WxText(caption)), 0, wxALIGN_CENTER_VERTICAL);
    auto* field = new wxTextCtrl(parent, wxID_ANY, wxString::FromUTF8(value), wxDefaultPosition, wxDefaultSize, style);
    sizer->Add(field, 1, wxEXPAND);
    return field;
}

bool CSupportReportPageView::Layout()
{
    // The note is wrapped first, so the base layout sizes it at its wrapped height.
    m_crashNote->WrapToPage(kBorder, kLeastNoteWidth);
    return CPageView::Layout();
}

void CSupportReportPageView::OnShown()
{
    ShowFileList();
}

void CSupportReportPageView::ShowFileList()
{
    // Clearing also drops the selection; the preview then shows the not-sent text, not a file.
    m_files->Clear();
    for (const std::string& file : m_page.ReportFiles())
        m_files->Append(wxString::FromUTF8(file));
    // ChangeValue sends no wxEVT_TEXT, so resetting the preview raises no edit event.
    m_fileText->ChangeValue(wxString::FromUTF8(m_page.NotSentText()));
    m_send->Enable(m_page.CanSend());
}

void CSupportReportPageView::ShowFile(int index)
{
    m_fileText->ChangeValue(wxString::FromUTF8(m_page.PreviewText(index)));
}

void CSupportReportPageView::Send()
{
    {
        // The long-work scope covers only the send, and it ends before the list is reloaded.
        LongWork work(m_services.frame);
        (void)m_page.Send();
    }
    ShowFileList();
}

}  // namespace console
