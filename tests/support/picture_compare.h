#pragma once
// Pictures compared so that a failure says what differs: how many pixels, the first few
// with their colours, and the text rows around the first as each picture shows them.
//   EXPECT_TRUE(test::samePicture(got, want));

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "display/host.h"
#include "display/screen_reader.h"
#include "display/text_grid.h"

namespace bg::test {

// "" when the pictures agree in pixel rows top to bottom - 1; otherwise what differs.
inline std::string pictureDifference(const Picture& actual, const Picture& expected, int top = 0,
                                     int bottom = kScreenHeight) {
    constexpr int kNamed = 8;  // differing pixels named one by one
    int count = 0, firstY = -1, lastY = -1;
    std::ostringstream first;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            const int a = actual[y * kScreenWidth + x], e = expected[y * kScreenWidth + x];
            if (a == e) continue;
            if (count < kNamed)
                first << (count ? ", " : "") << "(" << x << "," << y << ") is " << a << " not "
                      << e;
            if (firstY < 0) firstY = y;
            lastY = y;
            ++count;
        }
    if (!count) return "";

    std::ostringstream out;
    out << count << (count == 1 ? " pixel differs" : " pixels differ") << ", in pixel rows "
        << firstY << " to " << lastY << " (text rows " << firstY / 8 + 1 << " to " << lastY / 8 + 1
        << "); " << (count > kNamed ? "the first: " : "") << first.str()
        << "\ntext rows around the first, as the picture shows them and as expected:\n";
    const int row = firstY / 8 + 1;
    for (int r = std::max(1, row - 1); r <= std::min(kTextRows, row + 1); ++r) {
        const std::string shows = rowText(actual, r), wants = rowText(expected, r);
        out << (r < 10 ? " " : "") << r << " |" << shows << "|\n";
        if (wants == shows)
            out << "   (the same)\n";
        else
            out << "   |" << wants << "|\n";
    }
    return out.str();
}

inline testing::AssertionResult samePicture(const Picture& actual, const Picture& expected,
                                            int top = 0, int bottom = kScreenHeight) {
    const std::string difference = pictureDifference(actual, expected, top, bottom);
    if (difference.empty()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << difference;
}

}  // namespace bg::test
