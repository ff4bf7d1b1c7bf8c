#include "directory/LdapWaitLimit.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

int SetUpLayer(Sockbuf_IO_Desc* layer, void* limit)
{
    layer->sbiod_pvt = limit;
    return 0;
}

int RemoveLayer(Sockbuf_IO_Desc*)
{
    return 0;
}

int PassControl(Sockbuf_IO_Desc* layer, int option, void* argument)
{
    return LBER_SBIOD_CTRL_NEXT(layer, option, argument);
}

int CloseLayer(Sockbuf_IO_Desc*)
{
    return 0;
}

// "10", "2.5": a wait as the failure texts show it, in seconds.
std::string SecondsShown(std::chrono::milliseconds wait)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(wait.count()) / 1000.0);
    return text;
}

}  // namespace

bool LdapWaitLimit::Install(LDAP* ld)
{
    return ldap_set_option(ld, LDAP_OPT_CONNECT_CB, &m_callback) == LDAP_OPT_SUCCESS;
}

void LdapWaitLimit::SetDeadline(Clock::time_point deadline, std::string what)
{
    m_deadline = deadline;
    m_deadlineName = std::move(what);
}

std::chrono::milliseconds LdapWaitLimit::WaitNow() const
{
    if (m_deadline == Clock::time_point::max())
        return m_timeout;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now());
    return std::clamp(left, std::chrono::milliseconds::zero(), m_timeout);
}

std::string LdapWaitLimit::SilenceText(std::chrono::milliseconds stepWait) const
{
    // The wait that went unanswered: the socket's own, else the one libldap ran out.
    const std::chrono::milliseconds wait = m_silent ? m_silentWait : stepWait;
    // A wait shorter than the time-out was cut to what was left before the deadline.
    if (wait < m_timeout)
        return "no answer before " + m_deadlineName + " ran out";
    return "no answer within " + SecondsShown(wait) + " s";
}

int LdapWaitLimit::OnConnect(LDAP*, Sockbuf* socket, LDAPURLDesc*, struct sockaddr*, struct ldap_conncb* callback)
{
    static Sockbuf_IO bounded{SetUpLayer, RemoveLayer, PassControl, Read, Write, CloseLayer};
    auto* limit = static_cast<LdapWaitLimit*>(callback->lc_arg);
    limit->m_connected = true;
    // libldap adds its socket layer only after this callback, at the provider level: one level
    // above puts this layer between that socket layer and the TLS layer to come.
    return ber_sockbuf_add_io(socket, &bounded, LBER_SBIOD_LEVEL_PROVIDER + 1, limit);
}

void LdapWaitLimit::OnClose(LDAP*, Sockbuf*, struct ldap_conncb*)
{
}

bool LdapWaitLimit::AwaitReady(Sockbuf_IO_Desc* layer, short events)
{
    auto* limit = static_cast<LdapWaitLimit*>(layer->sbiod_pvt);
    ber_socket_t descriptor = -1;
    ber_sockbuf_ctrl(layer->sbiod_sb, LBER_SB_OPT_GET_FD, &descriptor);
    pollfd ready{descriptor, events, 0};
    const auto wait = limit->WaitNow();
    int result = 0;
    do {
        result = poll(&ready, 1, static_cast<int>(std::min<long long>(wait.count(), 1'000'000'000)));
    } while (result < 0 && errno == EINTR);
    if (result != 0)
        return true;  // ready, or a failure the read or write itself reports
    limit->m_silent = true;
    limit->m_silentWait = wait;
    // Not EAGAIN: the TLS layer would take that for "try again" and spin.
    errno = ETIMEDOUT;
    return false;
}

ber_slen_t LdapWaitLimit::Read(Sockbuf_IO_Desc* layer, void* buffer, ber_len_t length)
{
    if (!AwaitReady(layer, POLLIN))
        return -1;
    return LBER_SBIOD_READ_NEXT(layer, buffer, length);
}

ber_slen_t LdapWaitLimit::Write(Sockbuf_IO_Desc* layer, void* buffer, ber_len_t length)
{
    if (!AwaitReady(layer, POLLOUT))
        return -1;
    return LBER_SBIOD_WRITE_NEXT(layer, buffer, length);
}
