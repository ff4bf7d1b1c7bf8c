// SpamListsHold: what the steps of one run left waiting because the spam-lists file cannot be
// read (CMasterConfig::m_spamListsFault) or its attachment lists cannot be used
// (m_attachmentListsFault), for the one line the run ends with. The steps that need the lists
// say so (used; attachmentRuleUsed for the attachment lists alone), delivery counts the mails it
// holds, receiving names the accounts it did not receive. A plain value shared by the steps of a
// run (EngineContext); main thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct SpamListsHold {
    bool used = false;
    bool attachmentRuleUsed = false;
    std::size_t mailsWaiting = 0;
    std::vector<std::string> accountsNotReceived;
};
