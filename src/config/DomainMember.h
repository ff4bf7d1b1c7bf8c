// DomainMember: one member of a domain account, its display name and its address.
#pragma once

#include <string>

class DomainMember {
public:
    DomainMember() = default;
    DomainMember(std::string name, std::string email) : NAME(std::move(name)), EMAIL(std::move(email)) {}
    virtual ~DomainMember() = default;

    std::string NAME;
    std::string EMAIL;
};
