#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <utility>

// An immutable record of two values. Equal when both values are equal;
// equal pairs hash alike.
template<typename A, typename B>
class Pair
{
public:
    Pair() = default;
    Pair(A first, B second) : m_a(std::move(first)), m_b(std::move(second)) { }

    const A &a() const { return m_a; }
    const B &b() const { return m_b; }

    friend bool operator==(const Pair &left, const Pair &right)
    {
        return left.m_a == right.m_a && left.m_b == right.m_b;
    }
    friend bool operator!=(const Pair &left, const Pair &right) { return !(left == right); }
    friend size_t qHash(const Pair &pair, size_t seed = 0)
    {
        return qHashMulti(seed, pair.m_a, pair.m_b);
    }

private:
    A m_a {};
    B m_b {};
};
