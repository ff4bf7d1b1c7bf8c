#include "console/ui/WrappedText.h"

#include <wx/arrstr.h>

namespace console {

namespace {

class LineFiller {
public:
    LineFiller(const wxWindow& window, int width) : m_window(window), m_width(width) {}

    bool Fits(const wxString& text) const { return m_window.GetTextExtent(text).x <= m_width; }

    // Adds `piece` to the current line after `joint` when the two fit there, else starts a new
    // line with it; a piece wider than a whole line fills as many lines as it needs.
    void Add(const wxString& piece, const wxString& joint)
    {
        if (!m_line.empty() && Fits(m_line + joint + piece)) {
            m_line += joint + piece;
            return;
        }
        if (!m_line.empty())
            EndLine();
        if (Fits(piece)) {
            m_line = piece;
            return;
        }
        for (const wxUniChar character : piece) {
            if (!m_line.empty() && !Fits(m_line + character))
                EndLine();
            m_line += character;
        }
    }

    void EndLine()
    {
        m_wrapped += m_line + "\n";
        m_line.clear();
    }

    wxString Text() const { return m_wrapped + m_line; }

private:
    const wxWindow& m_window;
    int m_width;
    wxString m_wrapped;
    wxString m_line;
};

}  // namespace

wxString WrappedText(const wxWindow& window, const wxString& text, int width)
{
    LineFiller lines(window, width);
    const wxArrayString paragraphs = wxSplit(text, '\n', '\0');
    for (size_t paragraph = 0; paragraph < paragraphs.size(); ++paragraph) {
        if (paragraph > 0)
            lines.EndLine();
        for (const wxString& word : wxSplit(paragraphs[paragraph], ' ', '\0')) {
            if (lines.Fits(word)) {
                lines.Add(word, " ");
                continue;
            }
            const wxArrayString parts = wxSplit(word, '/', '\0');
            for (size_t index = 0; index < parts.size(); ++index)
                lines.Add(parts[index] + (index + 1 < parts.size() ? "/" : ""), index == 0 ? " " : "");
        }
    }
    return lines.Text();
}

}  // namespace console
