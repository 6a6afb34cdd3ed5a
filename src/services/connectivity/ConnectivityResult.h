#pragma once

#include "ConnectivityError.h"

#include <utility>
#include <variant>

// The outcome of an asynchronous call: a value or a ConnectivityError.
template <typename T>
class ConnectivityResult
{
public:
    ConnectivityResult(T value) : m_state(std::move(value)) {}
    ConnectivityResult(ConnectivityError error) : m_state(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(m_state); }
    // Only when ok().
    const T &value() const { return std::get<T>(m_state); }
    // Only when !ok().
    const ConnectivityError &error() const { return std::get<ConnectivityError>(m_state); }

private:
    std::variant<T, ConnectivityError> m_state;
};
