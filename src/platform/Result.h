// Result<T>: the outcome of a fallible internal operation, either a value or a Failure.
// Shaped like C++23 std::expected so it can be swapped for it later. Any thread may use it;
// it owns its value. A Result must be looked at: the type is [[nodiscard]].
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "platform/Invariant.h"
#include "platform/ReplyClass.h"

namespace platform {

// Temporary: local trouble or a peer that may recover (DNS, connect, TLS, disk).
// Permanent: retrying the same thing will fail again (bad input, refused for good).
enum class FailureKind { Temporary, Permanent };

struct Failure {
    FailureKind kind = FailureKind::Permanent;
    std::string text;
    // Set for a failure of a session with a server (ReplyFailure): the class of the answer
    // (or its absence) that caused it, never Accepted; empty for any other failure.
    std::optional<ReplyClass> replyClass{};
    // With replyClass: the result code of the client error the failure stands for (a
    // string-table id with its facility bits, or a system error code), or, for a reply that
    // refused a step, the last reply code the session read; else 0.
    std::int32_t replyCode = 0;
};

inline Failure TemporaryFailure(std::string text) { return {FailureKind::Temporary, std::move(text)}; }
inline Failure PermanentFailure(std::string text) { return {FailureKind::Permanent, std::move(text)}; }
// A failure a server's answer (or its absence) caused. A PermanentFailure (or an Accepted
// answer the session could not use) is Permanent; a TemporaryFailure or BrokenConnection is
// Temporary, as trying again later may work.
inline Failure ReplyFailure(ReplyClass replyClass, std::int32_t replyCode, std::string text)
{
    const ReplyClass failureClass = FailureClassOf(replyClass);
    const FailureKind kind =
        failureClass == ReplyClass::PermanentFailure ? FailureKind::Permanent : FailureKind::Temporary;
    return {kind, std::move(text), failureClass, replyCode};
}

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::move(value)) {}
    Result(Failure failure) : m_state(std::move(failure)) {}

    bool Ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return Ok(); }

    T& Value() & { INVARIANT(Ok()); return std::get<0>(m_state); }
    const T& Value() const& { INVARIANT(Ok()); return std::get<0>(m_state); }
    T&& Value() && { INVARIANT(Ok()); return std::get<0>(std::move(m_state)); }
    const Failure& Error() const { INVARIANT(!Ok()); return std::get<1>(m_state); }

private:
    std::variant<T, Failure> m_state;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : m_failed(true), m_failure(std::move(failure)) {}

    bool Ok() const { return !m_failed; }
    explicit operator bool() const { return Ok(); }
    const Failure& Error() const { INVARIANT(!Ok()); return m_failure; }

private:
    bool m_failed = false;
    Failure m_failure;
};

}  // namespace platform
