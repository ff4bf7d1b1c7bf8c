// The mailing lists: one address that stands for several. A chain of lists, each with a chain of
// member addresses, owned node by node by CMasterConfig (freed iteratively, so a long chain
// cannot exhaust the stack).
#pragma once

#include <string>

struct MailingListAddress {
    std::string address;
    MailingListAddress* next = nullptr;
};

struct MailingList {
    std::string name;  // the list's own address
    int count = 0;
    int reserved = 0;
    MailingListAddress* first = nullptr;
    MailingList* next = nullptr;
};
