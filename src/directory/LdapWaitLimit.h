// LdapWaitLimit: bounds every wait of the connections one libldap handle opens. Each read and
// write of the socket waits at most the per-wait time-out, and never past a deadline the
// session moves on as it goes (first the time for reaching a server, then the time for the
// search). libldap's own time-outs bound its connect and its waits for a reply, but not the
// reads and writes of a TLS handshake (StartTLS or ldaps): a server that takes the connection
// and never answers the handshake would hold its caller for good. So the limit is an I/O layer
// of liblber that libldap's connect callback puts between the socket and the TLS layer: a wait
// that ends unanswered fails the read or write (ETIMEDOUT), which ends the handshake, and is
// remembered for the failure's text (SilenceText).
// Made on the heap by its LdapSession, which it outlives no connection of: libldap keeps
// pointers to it while a connection lives. Not copyable; one thread.
#pragma once

#include <ldap.h>

#include <chrono>
#include <string>

class LdapWaitLimit {
public:
    using Clock = std::chrono::steady_clock;

    explicit LdapWaitLimit(std::chrono::milliseconds timeout) : m_timeout(timeout) {}
    LdapWaitLimit(const LdapWaitLimit&) = delete;
    LdapWaitLimit& operator=(const LdapWaitLimit&) = delete;

    // Hooks the limit into every connection `ld` opens from now on. False when libldap
    // refused the callback.
    [[nodiscard]] bool Install(LDAP* ld);
    // No wait lasts past `deadline` from now on; `what` names it where a wait ran into it
    // ("the time for reaching a server").
    void SetDeadline(Clock::time_point deadline, std::string what);
    std::chrono::milliseconds Timeout() const { return m_timeout; }
    // The time-out, or what is left before the deadline when that is less (never below zero).
    std::chrono::milliseconds WaitNow() const;
    // A connection reached its server (the TCP connect is done).
    bool Connected() const { return m_connected; }

    // Forgets a wait that ended unanswered; called before each step.
    void ClearSilence() { m_silent = false; }
    // A read or write since ClearSilence got no answer within its wait.
    bool Silent() const { return m_silent; }
    // What a step that got no answer says, `stepWait` being the bound it started with:
    // "no answer within 10 s", or "no answer before the time for reaching a server ran out"
    // when the wait that went unanswered was cut short by the deadline.
    std::string SilenceText(std::chrono::milliseconds stepWait) const;

private:
    static int OnConnect(LDAP* ld, Sockbuf* socket, LDAPURLDesc* server, struct sockaddr* address,
                         struct ldap_conncb* callback);
    static void OnClose(LDAP* ld, Sockbuf* socket, struct ldap_conncb* callback);
    static ber_slen_t Read(Sockbuf_IO_Desc* layer, void* buffer, ber_len_t length);
    static ber_slen_t Write(Sockbuf_IO_Desc* layer, void* buffer, ber_len_t length);
    // Waits until the layer's socket is ready for `events`; false (errno ETIMEDOUT) when the
    // wait ended first.
    static bool AwaitReady(Sockbuf_IO_Desc* layer, short events);

    std::chrono::milliseconds m_timeout;
    Clock::time_point m_deadline = Clock::time_point::max();
    std::string m_deadlineName;
    bool m_connected = false;
    bool m_silent = false;
    std::chrono::milliseconds m_silentWait{0};
    ldap_conncb m_callback{&LdapWaitLimit::OnConnect, &LdapWaitLimit::OnClose, this};
};
