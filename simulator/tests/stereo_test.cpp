// The stereo dialect on the device level: two-digit commands, replies only
// to queries, error replies that are sent for sets too, five-digit bypass
// lines, the hand control units.
#include <gtest/gtest.h>

#include "simulator/tests/device_harness.h"

namespace {

using namespace std::chrono_literals;
using qzsimtest::DeviceHarness;
using qzsimtest::ExpectReplies;

TEST(StereoTest, AnswersQueriesOnlyAndReportsErrorsAlways) {
  DeviceHarness boq("boq");
  ExpectReplies(boq, {
                         {"  ", ""},  // no probe on this line
                         {"70 01", "70 01 ORVIA BOQ 31/34 MOTOR FOCUS\r"},
                         {"70 02", "70 02 BOQ: V1.3\r"},
                         {"60 01", "60 01 ORVIA XJ16A MOTOR ZOOM\r"},
                         {"60 02", "60 02 ZOOM: V1.2\r"},
                         {"70 33 1000", ""},
                         {"70 32", "70 32 20000\r"},
                         {"70 39", "70 39 -793744\r"},  // lower threshold not set
                         {"70 37 100", ""},
                         {"70 39", "70 39 100\r"},
                         {"70 30 99999", "70 250 2\r"},
                         {"70 30", "70 250 2\r"},
                         {"70 77", "70 250 1\r"},
                         {"70 3x", "70 250 3\r"},
                         {"99 01", ""},  // nothing on the line answers
                         {"60 38", "60 38 8000\r"},
                         {"60 39", "60 39 630\r"},
                         {"60 30 500", "60 250 2\r"},
                         {"60 43", "60 43 0\r"},
                     });
  EXPECT_EQ(boq.Send("70 30 1200"), "");
  EXPECT_EQ(boq.Send("70 35"), "70 35 33\r");
  EXPECT_EQ(boq.Advance(30ms), "");
  ExpectReplies(boq, {{"70 35", "70 35 0\r"}, {"70 32", "70 32 1200\r"}});
  // A continuous move to the upper end, then its position stored as the upper threshold.
  EXPECT_EQ(boq.Send("70 10"), "");
  boq.Advance(1000ms);
  ExpectReplies(boq, {{"70 35", "70 35 0\r"}, {"70 32", "70 32 50000\r"}, {"70 13", ""}, {"70 11", ""}, {"70 12", ""}});
  const std::optional<std::int64_t> upper = boq.device().Value(70, "upper");
  EXPECT_EQ(upper, 50000);
}

TEST(StereoTest, BypassLinesAreAlwaysAnswered) {
  DeviceHarness boq("boq");
  ExpectReplies(boq, {
                         {"71001 ", "71 01 ORVIA BUJ FOCUS HAND UNIT\r"},
                         {"61001", "61 01 ORVIA BUJ ZOOM HAND UNIT\r"},
                         {"71040 1234", "71 40 1234\r"},
                         {"71045", "71 45 1234\r"},
                         {"71046", "71 46 2147483647\r"},  // an empty slot
                         {"71039 5", "71 250 1\r"},
                         {"61044 -7", "61 44 -7\r"},
                         {"61049", "61 49 -7\r"},
                         {"60042 1600", "60 42 1600\r"},  // the magnification in thousandths
                         {"60043", "60 43 1600\r"},
                         {"60042 100000", "60 250 2\r"},
                         {"60043", "60 43 1600\r"},
                         {"60041", "60 41 1000\r"},
                         {"60096", "60 96 0\r"},
                         {"60020", "60 20\r"},
                         {"60030 2000", "60 30 2000\r"},  // a move: the echo comes at once
                         {"60032", "60 32 1000\r"},
                         {"60030 9000", "60 250 2\r"},
                     });
  EXPECT_EQ(boq.Advance(30ms), "");
  EXPECT_EQ(boq.Send("60 32"), "60 32 2000\r");
}

}  // namespace
