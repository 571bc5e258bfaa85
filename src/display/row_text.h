#pragma once
// The thinking display's rows of text, held in memory until something could see them.

#include <array>
#include <cstdint>
#include <string_view>

#include "display/text_grid.h"

namespace bg {

// A row of text held in memory: prints that each end by column 40 (a number in the
// number format, then a text), laid over one another as on the screen. The machine keeps
// it until something could see the row (see Machine::beginRow).
class RowText {
  public:
    void numberAt(int column, long long n, std::string_view then = {}) {
        column_ = column;
        number(n, then);
    }
    void number(long long n, std::string_view then = {}) {
        // After a print that did not fit nothing more is laid down: the prints are then
        // made one by one, from the first, over what the row holds.
        if (!fits_) return;
        // The digits go straight into the line; copying bytes just written would stall.
        unsigned long long rest =
            n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
        const SmallNumber* small =
            rest < 1000 ? &kSmallNumbers[static_cast<std::size_t>(rest)] : nullptr;
        int digits = small ? small->length : 1;
        if (!small)
            for (unsigned long long v = rest; v >= 10; v /= 10) ++digits;
        const int length = digits + 2 + static_cast<int>(then.size());
        if (column_ < 1 || column_ + length > kTextColumns + 1) {
            fits_ = false;
            return;
        }
        char* at = line_ + column_ - 1;
        at[0] = n < 0 ? '-' : ' ';
        if (small) {
            at[1] = small->digits[0];
            if (digits > 1) at[2] = small->digits[1];
            if (digits > 2) at[3] = small->digits[2];
        } else {
            for (int d = digits; d >= 1; --d, rest /= 10)
                at[d] = static_cast<char>('0' + rest % 10);
        }
        at[digits + 1] = ' ';
        for (std::size_t k = 0; k < then.size(); ++k) at[digits + 2 + k] = then[k];
        covered_ |= ((std::uint64_t{1} << length) - 1) << (column_ - 1);
        if (column_ < low_) low_ = column_;
        column_ += length;
        if (column_ - 1 > high_) high_ = column_ - 1;
    }
    // Every print so far ended by column 40.
    bool fits() const { return fits_; }

  private:
    friend class Machine;
    friend class Screen;
    // 0..999 spelled out.
    struct SmallNumber {
        char digits[3];
        int length;
    };
    static constexpr std::array<SmallNumber, 1000> kSmallNumbers = [] {
        std::array<SmallNumber, 1000> t{};
        for (int v = 0; v < 1000; ++v) {
            t[v].length = v >= 100 ? 3 : v >= 10 ? 2 : 1;
            for (int k = t[v].length - 1, rest = v; k >= 0; --k, rest /= 10)
                t[v].digits[k] = static_cast<char>('0' + rest % 10);
        }
        return t;
    }();
    char line_[kTextColumns];
    std::uint64_t covered_ = 0;
    int column_ = 0, low_ = kTextColumns + 1, high_ = 0;
    bool fits_ = true;
};

// Prints into held rows made only when the rows are drawn: the thinking display keeps the
// latest trial position and lays its prints with beginRow when anything could see them,
// so the thousands of trial positions nobody sees format no number.
class RowMaker {
  public:
    virtual void makeRows() = 0;

  protected:
    ~RowMaker() = default;
};

}  // namespace bg
