/*
 * Turns built-in SVG drawings into wxBitmapBundle icons for pages and page groups. Each drawing
 * holds only the inner elements; Bundle wraps it in a 32 x 32 svg root and has wxWidgets render it
 * at the requested size. Lookups go through DrawingAt, so an index outside a table, or a slot
 * holding nullptr, gives an empty bundle. Drawings can be shared between tables: kHome and
 * kUpdates appear in both.
 */
#include "console/ui/ConsoleIcons.h"

#include <array>
#include <string>

namespace console {

namespace {

// Each drawing is the inside of a 32 x 32 SVG image; the bundle scales it.
constexpr const char* kHome =
    R"(<path d="M8 14.5 V27 H24 V14.5 L16 7.5 Z" fill="#f4e3c1" stroke="#2f3b4c" stroke-width="1.5" stroke-linejoin="round"/>)"
    R"(<rect x="13.5" y="19" width="5" height="8" fill="#8a5a2b"/>)"
    R"(<path d="M4 16 L16 5 L28 16" fill="none" stroke="#b03a2e" stroke-width="3" stroke-linecap="round" stroke-linejoin="round"/>)";

// An envelope with its flap drawn as a V-shaped line.
constexpr const char* kMails =
    R"(<rect x="3" y="8" width="26" height="17" rx="2" fill="#fdfdfd" stroke="#2f3b4c" stroke-width="1.5"/>)"
    R"(<path d="M4 9.5 L16 18 L28 9.5" fill="none" stroke="#3b73b9" stroke-width="2" stroke-linejoin="round"/>)";

// A tray that mail drops into: the accounts the mails come from.
constexpr const char* kAccounts =
    R"(<path d="M4 18 L8 8 H24 L28 18 V26 H4 Z" fill="#dce8f6" stroke="#2f3b4c" stroke-width="1.5" stroke-linejoin="round"/>)"
    R"(<path d="M4 18 H11 L13 21 H19 L21 18 H28" fill="none" stroke="#2f3b4c" stroke-width="1.5" stroke-linejoin="round"/>)"
    R"(<path d="M16 3 V15 M11.5 10.5 L16 15 L20.5 10.5" fill="none" stroke="#2e8b57" stroke-width="2.5" stroke-linecap="round" stroke-linejoin="round"/>)";

// A letter leaving: the SMTP servers the mails go to.
constexpr const char* kSmtp =
    R"(<rect x="2" y="7" width="20" height="14" rx="1.5" fill="#fdfdfd" stroke="#2f3b4c" stroke-width="1.5"/>)"
    R"(<path d="M3 8.5 L12 15 L21 8.5" fill="none" stroke="#3b73b9" stroke-width="1.8" stroke-linejoin="round"/>)"
    R"(<path d="M16 25 H29 M25 21 L29 25 L25 29" fill="none" stroke="#2e8b57" stroke-width="2.5" stroke-linecap="round" stroke-linejoin="round"/>)";

// A clock face with four tick marks and two hands meeting at a centre dot.
constexpr const char* kScheduler =
    R"(<circle cx="16" cy="16" r="12.5" fill="#fdfdfd" stroke="#2f3b4c" stroke-width="2"/>)"
    R"(<path d="M16 5.5 V7.5 M26.5 16 H24.5 M16 26.5 V24.5 M5.5 16 H7.5" stroke="#2f3b4c" stroke-width="1.5"/>)"
    R"(<path d="M16 9 V16 L21.5 19" fill="none" stroke="#3b73b9" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"/>)"
    R"(<circle cx="16" cy="16" r="1.6" fill="#2f3b4c"/>)";

// A funnel: what the receiving settings filter, limit and route.
constexpr const char* kReceiving =
    R"(<path d="M4 6 H28 L19 17 V26 L13 29 V17 Z" fill="#f2c14e" stroke="#2f3b4c" stroke-width="1.5" stroke-linejoin="round"/>)"
    R"(<path d="M8 9 H24" stroke="#c8962b" stroke-width="1.5" stroke-linecap="round"/>)";

// A page with a folded corner and four lines of text.
constexpr const char* kLog =
    R"(<path d="M7 3 H20 L26 9 V29 H7 Z" fill="#fdfdfd" stroke="#2f3b4c" stroke-width="1.5" stroke-linejoin="round"/>)"
    R"(<path d="M20 3 V9 H26 Z" fill="#dfe3e8" stroke="#2f3b4c" stroke-width="1.5" stroke-linejoin="round"/>)"
    R"(<path d="M10.5 13 H22.5 M10.5 17 H22.5 M10.5 21 H22.5 M10.5 25 H18" stroke="#3b73b9" stroke-width="1.6" stroke-linecap="round"/>)";

// A box with a separate lid and a handle slot.
constexpr const char* kArchiving =
    R"(<path d="M5 13 V27 H27 V13" fill="#e3c48f" stroke="#2f3b4c" stroke-width="1.5" stroke-linejoin="round"/>)"
    R"(<rect x="3" y="6" width="26" height="7" rx="1" fill="#c9a36b" stroke="#2f3b4c" stroke-width="1.5"/>)"
    R"(<rect x="12" y="16" width="8" height="3" rx="1.5" fill="#8a5a2b"/>)";

// A cylinder: the side and a middle band first, then the top ellipse drawn last so it covers the
// upper edge.
constexpr const char* kDatabase =
    R"(<path d="M5 8 V24 A11 4 0 0 0 27 24 V8" fill="#dce8f6" stroke="#2f3b4c" stroke-width="1.5"/>)"
    R"(<path d="M5 16 A11 4 0 0 0 27 16" fill="none" stroke="#2f3b4c" stroke-width="1.2"/>)"
    R"(<ellipse cx="16" cy="8" rx="11" ry="4" fill="#3b73b9" stroke="#2f3b4c" stroke-width="1.5"/>)";

// A plug: two prongs, a body, and a cable at the bottom.
constexpr const char* kPlugins =
    R"(<path d="M11 3 V10 M21 3 V10" stroke="#2f3b4c" stroke-width="2.5" stroke-linecap="round"/>)"
    R"(<path d="M16 23 V29" stroke="#2f3b4c" stroke-width="3" stroke-linecap="round"/>)"
    R"(<path d="M7 10 H25 V15 A9 9 0 0 1 16 24 A9 9 0 0 1 7 15 Z" fill="#8a8f98" stroke="#2f3b4c" stroke-width="1.5" stroke-linejoin="round"/>)";

// A download: the version page and its updates.
constexpr const char* kUpdates =
    R"(<circle cx="16" cy="16" r="13" fill="#2e8b57" stroke="#1f5f3b" stroke-width="1.5"/>)"
    R"(<path d="M16 8 V22 M10 16.5 L16 22.5 L22 16.5" fill="none" stroke="#ffffff" stroke-width="3" stroke-linecap="round" stroke-linejoin="round"/>)";

// Two speech bubbles; each tail is drawn before its bubble, so the bubble covers where the tail
// joins it.
constexpr const char* kForum =
    R"(<path d="M6 16 L5 21 L11 16.5 Z" fill="#3b73b9" stroke="#2f3b4c" stroke-width="1.2" stroke-linejoin="round"/>)"
    R"(<rect x="2" y="4" width="19" height="13" rx="3" fill="#3b73b9" stroke="#2f3b4c" stroke-width="1.2"/>)"
    R"(<path d="M25 24 L27 29 L20 24.5 Z" fill="#f2c14e" stroke="#2f3b4c" stroke-width="1.2" stroke-linejoin="round"/>)"
    R"(<rect x="11" y="12" width="19" height="13" rx="3" fill="#f2c14e" stroke="#2f3b4c" stroke-width="1.2"/>)";

// A warning triangle with an exclamation mark.
constexpr const char* kErrorReport =
    R"(<path d="M16 3 L30 28 H2 Z" fill="#f2c14e" stroke="#8a5a00" stroke-width="1.5" stroke-linejoin="round"/>)"
    R"(<path d="M16 11 V19.5" stroke="#2f3b4c" stroke-width="3" stroke-linecap="round"/>)"
    R"(<circle cx="16" cy="24" r="1.8" fill="#2f3b4c"/>)";

// A gear: eight teeth are the dashes of a thick circle's outline.
constexpr const char* kSettings =
    R"(<circle cx="16" cy="16" r="11" fill="none" stroke="#5d6d7e" stroke-width="5" stroke-dasharray="4.32 4.32"/>)"
    R"(<circle cx="16" cy="16" r="9" fill="#8a8f98" stroke="#2f3b4c" stroke-width="1.2"/>)"
    R"(<circle cx="16" cy="16" r="3.5" fill="#fdfdfd" stroke="#2f3b4c" stroke-width="1.2"/>)";

// A question mark inside a blue circle.
constexpr const char* kHelp =
    R"(<circle cx="16" cy="16" r="13" fill="#3b73b9" stroke="#2a5788" stroke-width="1.5"/>)"
    R"(<path d="M11.5 12.5 A4.5 4.5 0 1 1 16 17 V19.5" fill="none" stroke="#ffffff" stroke-width="3" stroke-linecap="round" stroke-linejoin="round"/>)"
    R"(<circle cx="16" cy="24" r="1.8" fill="#ffffff"/>)";

// By page image index; image 2 has no page.
constexpr std::array<const char*, 14> kPageDrawings = {
    kHome, kMails, nullptr, kAccounts, kSmtp, kScheduler, kReceiving, kLog, kArchiving, kDatabase, kPlugins, kUpdates,
    kForum, kErrorReport};
// The page groups' icons, by group index; the same drawings are used as in the page table.
constexpr std::array<const char*, 4> kGroupDrawings = {kHome, kSettings, kUpdates, kHelp};

wxBitmapBundle Bundle(const char* drawing, int size)
{
    // A missing drawing gives an empty bundle rather than an SVG with nothing in it.
    if (drawing == nullptr)
        return {};
    const std::string svg =
        std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">)") + drawing +
        "</svg>";
    // The size passed is the bundle's default size; other sizes are rendered from the same SVG.
    return wxBitmapBundle::FromSVG(svg.c_str(), wxSize(size, size));
}

template <size_t N>
const char* DrawingAt(const std::array<const char*, N>& drawings, int index)
{
    // A negative index is rejected before the cast to size_t; an index equal to or past N also
    // gives nullptr, for example 14 for the page table.
    return index >= 0 && static_cast<size_t>(index) < N ? drawings[static_cast<size_t>(index)] : nullptr;
}

}  // namespace

wxBitmapBundle PageIcon(int image, int size)
{
    // Page images with no drawing, such as image 2, give an empty bundle.
    return Bundle(DrawingAt(kPageDrawings, image), size);
}

wxBitmapBundle GroupIcon(int group, int size)
{
    // Group indexes from 0 to 3 have drawings; any other index gives an empty bundle.
    return Bundle(DrawingAt(kGroupDrawings, group), size);
}

}  // namespace console
