#pragma once
// Sorting the handful of values of a beam window (4 to 10 of them).

#include <functional>

namespace sondrek {

// Stable insertion sort of `count` values. For so few values this is what
// std::sort does as well (it sorts ranges below 16 elements by the same stable
// insertion, so the order is the same), without the block moves through
// memmove that its general form makes for every insertion.
template <typename T, typename Less = std::less<T>>
void sort_few(T values[], int count, Less less = Less())
{
    for (int i = 1; i < count; ++i) {
        const T value = values[i];
        int j = i;
        for (; j > 0 && less(value, values[j - 1]); --j)
            values[j] = values[j - 1];
        values[j] = value;
    }
}

}  // namespace sondrek
