#pragma once
// Sorting the handful of values of a beam window (4 to 10 of them), and
// picking one rank of them.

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

// The value that sort_few(values, count, less) would leave at position k - 1
// (1 <= k <= KMax, k <= count), found without sorting them all: only the first
// k in order are kept, by the same stable insertion.
template <int KMax, typename T, typename Less = std::less<T>>
T kth_in_order(const T values[], int count, int k, Less less = Less())
{
    T first[KMax];
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        const T value = values[i];
        if (kept == k && !less(value, first[k - 1]))
            continue;
        int j = kept < k ? kept++ : k - 1;
        for (; j > 0 && less(value, first[j - 1]); --j)
            first[j] = first[j - 1];
        first[j] = value;
    }
    return first[k - 1];
}

}  // namespace sondrek
