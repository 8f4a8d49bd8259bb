// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <ctime>

#include "device/DeviceStrings.h"
#include "trace/TraceEvent.h"

using namespace ostrimo::trace;

namespace {
// Checks how trace events become text: the columns of a line, the colour and error flag of each
// kind, cloning, numbering, and how messages are formatted, looked up, cut and escaped. The tests
// build events directly, without a queue, and overwrite sequence, thread and time where a whole
// line must be predictable. This helper makes such times in the local zone, matching the local
// clock text they expect.
std::time_t LocalTime(int h, int m, int s) {
  std::tm t{};
  // Years count from 1900 and months from 0, so this is 31 January 2024; the expected texts show
  // just the clock time.
  t.tm_year = 124;
  t.tm_mon = 0;
  t.tm_mday = 31;
  t.tm_hour = h;
  t.tm_min = m;
  t.tm_sec = s;
  // A negative value lets mktime work out daylight saving itself, so the given hour is not
  // shifted.
  t.tm_isdst = -1;
  return std::mktime(&t);
}
}  // namespace

TEST(TraceEvent, LineOfTheDocumentedExample) {
  TraceFormatComment e(kNoCode, "Port %s", "open");
  e.sequence = 7;
  e.thread = 0x5a4;
  e.time = LocalTime(14, 3, 9);
  // The sequence is padded to three digits and the thread to eight hex digits. Without a code its
  // column is filled with blanks, as wide as " 012  " in the next test.
  EXPECT_EQ(e.Line(), "007|      000005a4 14:03:09  Port open");
  EXPECT_EQ(e.CodeText(), "");
  EXPECT_EQ(e.ThreadText(), "000005a4 ");
  EXPECT_EQ(e.Text(), "14:03:09  Port open");
}

TEST(TraceEvent, CodeColumnAndWideSequence) {
  TraceError e(12, "bad");
  e.sequence = 1000;
  e.thread = 0xabcdef12;
  e.time = LocalTime(0, 0, 5);
  // Three digits are a minimum for the sequence: 1000 is not cut and moves the rest of the line
  // one place right.
  EXPECT_EQ(e.Line(), "1000| 012  abcdef12 00:00:05  bad");
  EXPECT_EQ(e.CodeText(), "012");
}

TEST(TraceEvent, KindsAndColours) {
  struct Case {
    std::unique_ptr<TraceEvent> e;
    Rgb colour;
    bool error;
  };
  Case cases[] = {
      {std::make_unique<TraceComment>(kNoCode, "a"), {0, 128, 0}, false},
      {std::make_unique<TraceFormatComment>(kNoCode, "%d", 1), {0, 128, 0}, false},
      {std::make_unique<TraceData>(kNoCode, "a"), {0, 0, 128}, false},
      {std::make_unique<TraceFormatData>(kNoCode, "%d", 1), {0, 0, 128}, false},
      {std::make_unique<TraceError>(kNoCode, "a"), {225, 0, 0}, true},
      {std::make_unique<TraceFormatError>(kNoCode, "%d", 1), {225, 0, 0}, true},
      {std::make_unique<TraceFormatMessage>(kNoCode, 5u), {225, 0, 0}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.e->Colour(), c.colour);
    EXPECT_EQ(c.e->IsError(), c.error);
    EXPECT_EQ(c.e->LineCount(), 1);
    auto copy = c.e->Clone();
    EXPECT_EQ(copy->Kind(), c.e->Kind());
    // Line includes sequence, thread and time, so a clone must copy them rather than draw a new
    // number.
    EXPECT_EQ(copy->Line(), c.e->Line());
  }
}

TEST(TraceEvent, SequenceNumbersRiseByOneAcrossEvents) {
  TraceComment a(kNoCode, "a");
  TraceComment b(kNoCode, "b");
  // Holds only while no other event is made between the two.
  EXPECT_EQ(b.sequence, a.sequence + 1);
}

TEST(TraceEvent, FormatsFromTheStringTable) {
  TraceFormatData e(kNoCode, StringId{ostrimo::device::kIdTraceReplyError}, 12, 15,
                    "read_sweep_data");
  EXPECT_EQ(e.Message(), "<= [12] ERROR: cmd = 15 (read_sweep_data)");
  TraceFormatComment missing(kNoCode, StringId{999999}, 1);
  // An id without a table entry gives an empty message, and the argument is dropped.
  EXPECT_EQ(missing.Message(), "");
}

TEST(TraceEvent, SystemTextsOwnTextsAndUnknownCodes) {
  EXPECT_EQ(TraceFormatMessage(kNoCode, 1460u).Message(),
            "This operation returned because the timeout period expired.");
  // Our own texts are marked by a leading 0xCB byte, which is not shown.
  EXPECT_EQ(TraceFormatMessage(kNoCode, 23u).Message(),
            "Data error: the reply frame failed its checksum.");
  // A code with no known text is shown in decimal and as eight hex digits.
  EXPECT_EQ(TraceFormatMessage(kNoCode, 654321u).Message(), "Unknown error 654321 (0x0009fbf1)");
}

TEST(TraceEvent, FormattedTextsAreCutAt2048Characters) {
  std::string big(5000, 'y');
  TraceFormatComment e(kNoCode, "%s", big.c_str());
  // The limit applies to the expanded result; the format itself is just two characters.
  EXPECT_EQ(e.Message().size(), 2048u);
  TraceComment plain(kNoCode, big);  // plain texts are kept as given
  EXPECT_EQ(plain.Message().size(), 5000u);
}

// Outside text with control characters (a configuration value with a line feed, a dump line
// with terminal escapes) is shown escaped: one event stays one line and drives no terminal.
TEST(TraceEvent, ControlCharactersFromOutsideAreShownEscaped) {
  // Unescaped, the line feed would start a second line that looks like a genuine event.
  const std::string forged = "x\n001|      00000001 12:00:00  Firmware download complete";
  const std::string escaped = "x\\n001|      00000001 12:00:00  Firmware download complete";
  struct Case {
    std::unique_ptr<TraceEvent> e;
    std::string message;
  };
  // Line feed, carriage return and tab get their short escapes, other control bytes and 0x7f
  // become \x with two hex digits. Bytes from 0x80 up pass unchanged, so UTF-8 text survives.
  Case cases[] = {
      {std::make_unique<TraceFormatComment>(kNoCode, "Description \"%s\"", forged.c_str()),
       "Description \"" + escaped + "\""},
      {std::make_unique<TraceComment>(kNoCode, "\x1b]0;owned\x07\x1b[2J dump.elf: file format"),
       "\\x1b]0;owned\\x07\\x1b[2J dump.elf: file format"},
      {std::make_unique<TraceFormatError>(kNoCode, "Failed to open \"%s\"", "a\r\tb\x7f"),
       "Failed to open \"a\\r\\tb\\x7f\""},
      {std::make_unique<TraceError>(kNoCode, "stream \"\x01\x1f\""), "stream \"\\x01\\x1f\""},
      {std::make_unique<TraceFormatData>(kNoCode, "%s", "=> [1] 0a 0d 1b ok"),
       "=> [1] 0a 0d 1b ok"},  // a packet dump keeps its hex
      {std::make_unique<TraceData>(kNoCode, "caf\xc3\xa9 \xcb"), "caf\xc3\xa9 \xcb"},
  };
  for (const auto& c : cases) {
    const std::string line = c.e->Line();
    // Only the tail is compared, since the columns before it vary from run to run.
    EXPECT_EQ(line.substr(line.size() - c.message.size()), c.message);
    for (const char ch : line) {
      // Where char is signed, 0xc3 would be negative and count as below 0x20 without the cast.
      EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) << line;
    }
  }
}
