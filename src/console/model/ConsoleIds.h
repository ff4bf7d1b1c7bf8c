// The console's command ids and its page tables: which page sits at which index of the frame's
// page table and receive table, its caption (string id) and its outlook-bar image. The ids are
// those of the old program's commands, so index = command id - 522 (pages) or - 32770 (receive
// sub-views) as the frame's tables have them. Constants only; any thread.
#pragma once

#include <array>

#include "platform/StringIds.h"

namespace console {

inline constexpr int kViewCommandBase = 522;
inline constexpr int ID_VIEW_HOME = 523;
inline constexpr int ID_VIEW_MAILS = 524;
inline constexpr int ID_VIEW_ACCOUNTS = 526;
inline constexpr int ID_VIEW_SMTP = 527;
inline constexpr int ID_VIEW_SCHEDULER = 528;
inline constexpr int ID_VIEW_RECEIVING = 529;
inline constexpr int ID_VIEW_LOG = 530;
inline constexpr int ID_VIEW_ARCHIVING = 531;
inline constexpr int ID_VIEW_DATABASE = 532;
inline constexpr int ID_VIEW_PLUGINS = 533;
inline constexpr int ID_VIEW_VERSION = 534;
inline constexpr int ID_VIEW_SUPPORT_FORUM = 536;
inline constexpr int ID_VIEW_ERROR_REPORT = 537;
inline constexpr int kViewCount = 16;

inline constexpr int kReceiveCommandBase = 32770;
inline constexpr int ID_RECEIVE_HEADER_FIELDS = 32771;
inline constexpr int ID_RECEIVE_LIMITS = 32772;
inline constexpr int ID_RECEIVE_ATTACHMENTS = 32773;
inline constexpr int ID_RECEIVE_ROUTING = 32774;
inline constexpr int ID_RECEIVE_MAILINGLISTS = 32775;
inline constexpr int ID_RECEIVE_RSS = 32776;
inline constexpr int kReceiveViewCount = 7;
inline constexpr int kRoutingReceiveIndex = 4;

inline constexpr int ID_ACCOUNT_TASK_FIRST = 32783;
inline constexpr int ID_ACCOUNT_TASK_LAST = 33784;

// The mail sources of the tasks pane's combo box, in its order.
enum MailSource { SourceFileSystem = 0, SourceDatabase = 1, SourceMailbox = 2 };

// One page of the frame's tables: its caption (string id, 0 for no page) and the outlook-bar
// image (-1 for none).
struct PageInfo {
    int captionId;
    int image;
};

// Index = command id - 522. Entry 0 is the initial view, 2 the report view (shown apart), 3 and
// 13 hold no page; entry 7 is whichever receive sub-view was chosen last.
inline constexpr std::array<PageInfo, kViewCount> kPages = {{
    {0, -1},   {366, 0},  {367, 1}, {0, -1},   {372, 3},  {373, 4},  {374, 5}, {375, 6},
    {376, 7},  {377, 8},  {378, 9}, {379, 10}, {385, 11}, {0, -1},   {363, 12}, {364, 13},
}};

// Index = command id - 32770; entry 0 is the initial view.
inline constexpr std::array<int, kReceiveViewCount> kReceiveCaptions = {
    0,
    string_id::kReceiveHeaderFields,
    string_id::kReceiveLimits,
    string_id::kReceiveAttachments,
    string_id::kReceiveRouting,
    string_id::kReceiveMailingLists,
    string_id::kReceiveRssFeeds,
};

// The outlook bar's four groups: caption and the commands of their buttons, in order.
struct NavigationGroup {
    int captionId;
    std::array<int, 8> commands;  // 0 ends the list
};
inline constexpr std::array<NavigationGroup, 4> kNavigationGroups = {{
    {365, {ID_VIEW_HOME, ID_VIEW_MAILS}},
    {371, {ID_VIEW_ACCOUNTS, ID_VIEW_SMTP, ID_VIEW_SCHEDULER, ID_VIEW_RECEIVING, ID_VIEW_LOG, ID_VIEW_ARCHIVING,
           ID_VIEW_DATABASE, ID_VIEW_PLUGINS}},
    {384, {ID_VIEW_VERSION}},
    {362, {ID_VIEW_SUPPORT_FORUM, ID_VIEW_ERROR_REPORT}},
}};

}  // namespace console
