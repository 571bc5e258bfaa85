/*
 * Adds decimal strings digit by digit from the right, and multiplies by repeating that addition,
 * so the work grows with the factor.
 */
#include "display/big_count.h"

#include <algorithm>

namespace bg {

BigCount& BigCount::operator+=(const BigCount& other) {
    std::string a = digits_, b = other.digits_;
    std::string sum;
    sum.reserve(std::max(a.size(), b.size()) + 1);
    int carry = 0;
    // A leftover carry alone runs one more round: 95 + 7 gives 2, 0, then 1, reversed to 102.
    for (auto ia = a.rbegin(), ib = b.rbegin(); ia != a.rend() || ib != b.rend() || carry;) {
        int d = carry;
        if (ia != a.rend()) d += *ia++ - '0';
        if (ib != b.rend()) d += *ib++ - '0';
        sum.push_back(static_cast<char>('0' + d % 10));
        carry = d / 10;
    }
    std::reverse(sum.begin(), sum.end());
    digits_ = std::move(sum);
    return *this;
}

BigCount BigCount::operator*(int small) const {
    BigCount product(0);
    for (int k = 0; k < small; ++k) product += *this;
    return product;
}

}  // namespace bg
