#pragma once
// Iteration over a vector of owned records that yields the records themselves (T &), in order.

#include <memory>
#include <vector>

template <class T>
class TDerefIterator {
public:
    using Base = typename std::vector<std::unique_ptr<T>>::const_iterator;
    explicit TDerefIterator(Base it) : FIt(it) {}
    T &operator*() const { return **FIt; }
    T *operator->() const { return FIt->get(); }
    TDerefIterator &operator++()
    {
        ++FIt;
        return *this;
    }
    bool operator==(const TDerefIterator &other) const { return FIt == other.FIt; }

private:
    Base FIt;
};
