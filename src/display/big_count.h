#pragma once
// A whole number that cannot overflow: the cube value and the running scores. The cube
// doubles at every taken double and every equal opening roll, with no upper limit.

#include <string>
#include <string_view>

namespace bg {

class BigCount {
  public:
    BigCount() : digits_("0") {}
    BigCount(unsigned long long value) : digits_(std::to_string(value)) {}  // NOLINT

    void doubleIt() { *this += *this; }
    BigCount operator*(int small) const;  // small is 0 or more
    BigCount& operator+=(const BigCount& other);
    BigCount operator+(const BigCount& other) const {
        BigCount sum = *this;
        sum += other;
        return sum;
    }
    bool operator==(const BigCount& other) const = default;
    // Decimal digits without leading zeros ("0" for zero).
    std::string_view digits() const { return digits_; }

  private:
    std::string digits_;  // most significant first
};

}  // namespace bg
