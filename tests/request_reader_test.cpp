#include "request_reader.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "block_feed.hpp"
#include "case_names.hpp"
#include "float_bits.hpp"
#include "piece_feed.hpp"

namespace price {
namespace {

using testing::float_bits;
using testing::PieceFeed;

struct AreaCodeCase {
  std::string text;
  AreaCodeStatus status;
  std::int32_t value;
};

void PrintTo(const AreaCodeCase& c, std::ostream* out) {
  *out << ::testing::PrintToString(c.text) << " -> ";
  switch (c.status) {
    case AreaCodeStatus::read:
      *out << "read " << c.value;
      return;
    case AreaCodeStatus::too_large:
      *out << "too_large";
      return;
    case AreaCodeStatus::missing:
      *out << "missing";
      return;
  }
}

class AreaCodeTest : public ::testing::TestWithParam<AreaCodeCase> {};

TEST_P(AreaCodeTest, ReadsAreaCode) {
  const AreaCodeCase& c = GetParam();
  PieceFeed feed(c.text);
  RequestReader reader(feed);
  const AreaCodeRead read = reader.read_area_code();
  EXPECT_EQ(read.status, c.status);
  if (c.status == AreaCodeStatus::read) {
    EXPECT_EQ(read.value, c.value);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, AreaCodeTest,
    ::testing::Values(AreaCodeCase{"2,", AreaCodeStatus::read, 2},
                      AreaCodeCase{" \t\n\r\v\f3,", AreaCodeStatus::read, 3},
                      AreaCodeCase{"+4", AreaCodeStatus::read, 4},
                      AreaCodeCase{"-0", AreaCodeStatus::read, 0},
                      AreaCodeCase{"-1", AreaCodeStatus::read, -1},
                      AreaCodeCase{"0000000000000000000000000003", AreaCodeStatus::read, 3},
                      AreaCodeCase{"2147483647", AreaCodeStatus::read, 2147483647},
                      AreaCodeCase{"-2147483648", AreaCodeStatus::read,
                                   std::numeric_limits<std::int32_t>::min()},
                      AreaCodeCase{"2147483648", AreaCodeStatus::too_large, 0},
                      AreaCodeCase{"-2147483649", AreaCodeStatus::too_large, 0},
                      // The C library's reader wraps this one into 2.
                      AreaCodeCase{"4294967298", AreaCodeStatus::too_large, 0},
                      AreaCodeCase{"18446744073709551618", AreaCodeStatus::too_large, 0},
                      AreaCodeCase{"", AreaCodeStatus::missing, 0},
                      AreaCodeCase{"   ", AreaCodeStatus::missing, 0},
                      AreaCodeCase{"-", AreaCodeStatus::missing, 0},
                      AreaCodeCase{"+ 1", AreaCodeStatus::missing, 0},
                      AreaCodeCase{"--1", AreaCodeStatus::missing, 0},
                      AreaCodeCase{",1", AreaCodeStatus::missing, 0},
                      AreaCodeCase{"x1", AreaCodeStatus::missing, 0}),
    testing::NameFromText{});

struct QuantityCase {
  std::string text;  // what follows the area code
  QuantityStatus status;
  float value;
};

void PrintTo(const QuantityCase& c, std::ostream* out) {
  *out << ::testing::PrintToString(c.text) << " -> ";
  switch (c.status) {
    case QuantityStatus::read:
      *out << "read " << testing::float_text(c.value);
      return;
    case QuantityStatus::missing:
      *out << "missing";
      return;
  }
}

class QuantityTest : public ::testing::TestWithParam<QuantityCase> {};

// Reads the quantity after the area code from the feed, as the case says.
template <typename Feed>
void expect_quantity(Feed& feed, const QuantityCase& c, const std::string& how) {
  RequestReader reader(feed);
  ASSERT_EQ(reader.read_area_code().status, AreaCodeStatus::read) << how;
  const QuantityRead read = reader.read_quantity();
  EXPECT_EQ(read.status, c.status) << how;
  if (c.status == QuantityStatus::read) {
    EXPECT_EQ(float_bits(read.value), float_bits(c.value))
        << read.value << " != " << c.value << ", " << how;
  }
}

// Whatever the blocks the feed gives, one character each or the whole text,
// with or without a line end after it, or two reads cut anywhere (a number, or
// its exponent, may go on in the second): the same reading.
TEST_P(QuantityTest, ReadsQuantity) {
  const QuantityCase& c = GetParam();
  for (const std::string& request : {"1" + c.text, "1" + c.text + "\n"}) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}}) {
      PieceFeed feed(request, piece);
      expect_quantity(feed, c, "pieces of " + std::to_string(piece));
    }
    BlockFeed whole(request);
    expect_quantity(whole, c, "one block");
    for (std::size_t cut = 1; cut < request.size() && request.size() < 400; ++cut) {
      PieceFeed feed = PieceFeed::cut_at(request, cut);
      expect_quantity(feed, c, "cut after " + std::to_string(cut));
    }
  }
}

const std::string kZeros(300, '0');
// Exactly halfway between 1 and the next float: ties to even gives 1, anything
// above it, however far out, gives the next float.
const std::string kHalfway = "1.000000059604644775390625";
const float kAfterOne = std::nextafter(1.0F, 2.0F);
// 2^-150, exactly: halfway between zero and the smallest subnormal, in 105
// significant digits. Digits beyond it decide the rounding, up to the 109th.
const std::string kHalfSubnormal =
    "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094"
    "181060791015625e-46";
const std::string kJustAboveHalfSubnormal =
    "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094"
    "1810607910156250001e-46";

INSTANTIATE_TEST_SUITE_P(
    Table, QuantityTest,
    ::testing::Values(
        QuantityCase{",3.4", QuantityStatus::read, 3.4F},
        QuantityCase{", \t\n\r\v\f3.4", QuantityStatus::read, 3.4F},
        QuantityCase{",+3.4", QuantityStatus::read, 3.4F},
        QuantityCase{",-2", QuantityStatus::read, -2.0F},
        QuantityCase{",5.", QuantityStatus::read, 5.0F},
        QuantityCase{",.5", QuantityStatus::read, 0.5F},
        QuantityCase{",007.250", QuantityStatus::read, 7.25F},
        QuantityCase{",1.01", QuantityStatus::read, 1.01F},
        QuantityCase{",1E-2", QuantityStatus::read, 0.01F},
        QuantityCase{",25e+3x", QuantityStatus::read, 25e3F},
        QuantityCase{",25e1", QuantityStatus::read, 250.0F},
        QuantityCase{",.5e1", QuantityStatus::read, 5.0F},
        // An exponent without digits is not part of the number.
        QuantityCase{",1e", QuantityStatus::read, 1.0F},
        QuantityCase{",1.5e+x", QuantityStatus::read, 1.5F},
        QuantityCase{",2e-", QuantityStatus::read, 2.0F},
        QuantityCase{",3.4.5", QuantityStatus::read, 3.4F},
        QuantityCase{",3,4", QuantityStatus::read, 3.0F},
        QuantityCase{",4 5", QuantityStatus::read, 4.0F},
        // A zero, then junk: the decimal zero is the number.
        QuantityCase{",00x1", QuantityStatus::read, 0.0F},
        QuantityCase{",-0", QuantityStatus::read, -0.0F},
        QuantityCase{",0e999999999999999999999", QuantityStatus::read, 0.0F},
        // Beyond the float range: infinity; below it: zero, with the sign kept.
        QuantityCase{",3.4028235e38", QuantityStatus::read, FLT_MAX},
        QuantityCase{",3.4028236e38", QuantityStatus::read, HUGE_VALF},
        QuantityCase{",1e50", QuantityStatus::read, HUGE_VALF},
        QuantityCase{",-1e50", QuantityStatus::read, -HUGE_VALF},
        QuantityCase{",1e99999999999999999999999999", QuantityStatus::read, HUGE_VALF},
        QuantityCase{",1" + kZeros, QuantityStatus::read, HUGE_VALF},
        QuantityCase{",1.4e-45", QuantityStatus::read, std::numeric_limits<float>::denorm_min()},
        QuantityCase{",7e-46", QuantityStatus::read, 0.0F},
        QuantityCase{",1e-50", QuantityStatus::read, 0.0F},
        QuantityCase{",-1e-50", QuantityStatus::read, -0.0F},
        QuantityCase{",1e-99999999999999999999999999", QuantityStatus::read, 0.0F},
        // Long texts: positions are counted, cut digits still round.
        QuantityCase{",0." + kZeros + "1e300", QuantityStatus::read, 0.1F},
        QuantityCase{",1" + kZeros + "e-300", QuantityStatus::read, 1.0F},
        QuantityCase{"," + kHalfway, QuantityStatus::read, 1.0F},
        QuantityCase{"," + kHalfway + kZeros + "1", QuantityStatus::read, kAfterOne},
        QuantityCase{"," + kHalfway + kZeros + "0", QuantityStatus::read, 1.0F},
        QuantityCase{",0.01" + kHalfway.substr(2) + kZeros + "1e2", QuantityStatus::read,
                     kAfterOne},
        QuantityCase{"," + kHalfSubnormal, QuantityStatus::read, 0.0F},
        QuantityCase{"," + kJustAboveHalfSubnormal, QuantityStatus::read,
                     std::numeric_limits<float>::denorm_min()},
        // Not a decimal quantity, or not a quantity at all.
        QuantityCase{",0x1p3", QuantityStatus::missing, 0.0F},
        QuantityCase{",-0X10", QuantityStatus::missing, 0.0F},
        QuantityCase{",0x", QuantityStatus::missing, 0.0F},
        QuantityCase{",inf", QuantityStatus::missing, 0.0F},
        QuantityCase{",-Infinity", QuantityStatus::missing, 0.0F},
        QuantityCase{",nan", QuantityStatus::missing, 0.0F},
        QuantityCase{",NaN(1)", QuantityStatus::missing, 0.0F},
        QuantityCase{",.", QuantityStatus::missing, 0.0F},
        QuantityCase{",-", QuantityStatus::missing, 0.0F},
        QuantityCase{",e5", QuantityStatus::missing, 0.0F},
        QuantityCase{",", QuantityStatus::missing, 0.0F},
        QuantityCase{", ", QuantityStatus::missing, 0.0F},
        QuantityCase{" ,3", QuantityStatus::missing, 0.0F},
        QuantityCase{";3", QuantityStatus::missing, 0.0F},
        QuantityCase{"", QuantityStatus::missing, 0.0F}),
    testing::NameFromText{});

// A terminal user gets the reply when the line ends: the reader takes only the
// character that ends the number, never what follows it.
TEST(RequestReaderTest, StopsOneCharacterAfterTheNumber) {
  PieceFeed feed("2,3.4\nmore text");
  RequestReader reader(feed);
  ASSERT_EQ(reader.read_area_code().status, AreaCodeStatus::read);
  ASSERT_EQ(reader.read_quantity().status, QuantityStatus::read);
  EXPECT_EQ(feed.taken(), std::string("2,3.4\n").size());
}

TEST(RequestReaderTest, StopsOneCharacterAfterTheAreaCode) {
  PieceFeed feed("17,3.4");
  RequestReader reader(feed);
  EXPECT_EQ(reader.read_area_code().value, 17);
  EXPECT_EQ(feed.taken(), 3U);
}

}  // namespace
}  // namespace price
