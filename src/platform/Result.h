// Result<T>: the outcome of a fallible internal operation, either a value or a Failure.
// Shaped like C++23 std::expected so it can be swapped for it later. Any thread may use it;
// it owns its value. A Result must be looked at: the type is [[nodiscard]].
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "platform/Invariant.h"

namespace platform {

// Temporary: local trouble or a peer that may recover (DNS, connect, TLS, disk).
// Permanent: retrying the same thing will fail again (bad input, refused for good).
enum class FailureKind { Temporary, Permanent };

struct Failure {
    FailureKind kind = FailureKind::Permanent;
    std::string text;
};

inline Failure TemporaryFailure(std::string text) { return {FailureKind::Temporary, std::move(text)}; }
inline Failure PermanentFailure(std::string text) { return {FailureKind::Permanent, std::move(text)}; }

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
