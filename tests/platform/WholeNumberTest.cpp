// SPDX-License-Identifier: GPL-3.0-or-later
// Conversions of outside doubles to whole numbers: refused unless the result fits.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/WholeNumber.h"

namespace ostrimo::platform {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

TEST(WholeNumber, TruncationFitsOrIsRefused) {
  struct Case {
    double v;
    std::optional<int> asInt;
    std::optional<std::uint32_t> asU32;
    std::optional<std::int64_t> asI64;
  } cases[] = {
      {0.0, 0, 0u, 0},
      {-0.9, 0, 0u, 0},
      {2.9, 2, 2u, 2},
      {-2.9, -2, std::nullopt, -2},
      {2147483647.9, 2147483647, 2147483647u, 2147483647},
      {2147483648.0, std::nullopt, 2147483648u, 2147483648LL},
      {-2147483648.9, -2147483648, std::nullopt, -2147483648LL},
      {-2147483649.0, std::nullopt, std::nullopt, -2147483649LL},
      {4294967295.5, std::nullopt, 4294967295u, 4294967295LL},
      {4294967296.0, std::nullopt, std::nullopt, 4294967296LL},
      {9223372036854775808.0, std::nullopt, std::nullopt, std::nullopt},
      {-9223372036854775808.0, std::nullopt, std::nullopt,
       std::numeric_limits<std::int64_t>::min()},
      {1e300, std::nullopt, std::nullopt, std::nullopt},
      {-1e300, std::nullopt, std::nullopt, std::nullopt},
      {kInf, std::nullopt, std::nullopt, std::nullopt},
      {-kInf, std::nullopt, std::nullopt, std::nullopt},
      {kNan, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TruncateTo<int>(c.v), c.asInt) << c.v;
    EXPECT_EQ(TruncateTo<std::uint32_t>(c.v), c.asU32) << c.v;
    EXPECT_EQ(TruncateTo<std::int64_t>(c.v), c.asI64) << c.v;
  }
}

TEST(WholeNumber, ClampedTruncationHoldsAtTheEnds) {
  EXPECT_EQ(TruncateClamped<int>(1e300), std::numeric_limits<int>::max());
  EXPECT_EQ(TruncateClamped<int>(-kInf), std::numeric_limits<int>::min());
  EXPECT_EQ(TruncateClamped<int>(kNan), 0);
  EXPECT_EQ(TruncateClamped<int>(-7.5), -7);
  EXPECT_EQ(TruncateClamped<std::int64_t>(1e19), std::numeric_limits<std::int64_t>::max());
}

TEST(WholeNumber, DecimalDigitsAloneAreTaken) {
  struct Case {
    const char* text;
    std::optional<long> asLong;
    std::optional<std::uint32_t> asU32;
  } cases[] = {
      {"3", 3, 3u},
      {"010", 10, 10u},  // decimal, never octal
      {"4294967295", 4294967295L, 4294967295u},
      {"4294967296", 4294967296L, std::nullopt},
      {"9223372036854775808", std::nullopt, std::nullopt},
      {"0x10", std::nullopt, std::nullopt},
      {"0.5", std::nullopt, std::nullopt},
      {"1e3", std::nullopt, std::nullopt},
      {"-1", std::nullopt, std::nullopt},
      {"+1", std::nullopt, std::nullopt},
      {" 1", std::nullopt, std::nullopt},
      {"3x", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseDecimalDigits<long>(c.text), c.asLong) << c.text;
    EXPECT_EQ(ParseDecimalDigits<std::uint32_t>(c.text), c.asU32) << c.text;
  }
}

}  // namespace
}  // namespace ostrimo::platform
