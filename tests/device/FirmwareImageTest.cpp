// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <chrono>
#include <fstream>
#include <future>

#include "device/FirmwareImage.h"
#include "platform/Format.h"
#include "support/TraceCapture.h"

using namespace ostrimo;
using namespace ostrimo::device;

namespace {

// A section dump of n bytes (byte i is i * 7 + 3) as the object-file tool prints it: groups of
// four bytes, short lines padded, the ASCII rendering in its column.
std::string DumpOf(std::uint32_t n) {
  std::string text = "boot.elf:     file format elf32-littlearm\n\nContents of section .text:\n";
  for (std::uint32_t at = 0; at < n; at += 16) {
    std::string hex, ascii;
    for (std::uint32_t i = at; i < at + 16; ++i) {
      const auto b = static_cast<std::uint8_t>(i * 7 + 3);
      hex += i < n ? ostrimo::platform::Format("%02x", b) : "  ";
      if (i % 4 == 3) hex += ' ';
      if (i < n) ascii += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.';
    }
    text += ostrimo::platform::Format(" %04x ", at) + hex + " " + ascii + "\n";
  }
  return text;
}

std::string WriteFile(const QTemporaryDir& dir, const char* name, const std::string& text) {
  const std::string path = dir.filePath(name).toStdString();
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

}  // namespace

TEST(FirmwareImage, EmbeddedImageParsesWithGapsLeftErased) {
  test::TraceCapture capture;
  FirmwareImage image;
  ASSERT_EQ(ParseFirmwareImage(kEmbeddedFirmware, image, nullptr), 0u);
  // Sections end at 0x5FFF; the first line of .vectors is " 0000 b63df889 a8447621 ...".
  EXPECT_EQ(image.length, 0x6000u);
  EXPECT_EQ(image.bytes[0], 0xb6);
  EXPECT_EQ(image.bytes[3], 0x89);
  EXPECT_EQ(image.bytes[4], 0xa8);
  for (std::size_t a : {0x4E00u, 0x4FFFu, 0x5800u, 0x5BFFu, 0x6000u, 0x7FFFu}) {
    EXPECT_EQ(image.bytes[a], 0xFF) << std::hex << a;
  }
  EXPECT_EQ(capture.Messages(),
            std::vector<std::string>{"ostrimo-demo.elf:     file format elf32-littlearm"});
}

TEST(FirmwareImage, DataLinesHeadingsAndTheLastAddress) {
  test::TraceCapture capture;
  FirmwareImage image;
  const std::string text =
      "x.elf:  file format elf32-littlearm   \n"
      "\n"
      "Contents of section .text:\n"
      " 0010 01020304 0a0b0c0d  ........\n"
      " 0020 ff\r\n";
  ASSERT_EQ(ParseFirmwareText(text, image, nullptr), 0u);
  EXPECT_EQ(image.length, 0x21u);  // the last data line wrote address 0x20
  EXPECT_EQ(image.bytes[0x10], 0x01);
  EXPECT_EQ(image.bytes[0x17], 0x0d);
  EXPECT_EQ(image.bytes[0x18], 0xFF);  // the ASCII column is not data
  EXPECT_EQ(image.bytes[0x0f], 0xFF);
  EXPECT_EQ(capture.Messages(), std::vector<std::string>{"x.elf:  file format elf32-littlearm"});

  ASSERT_EQ(ParseFirmwareText("Contents of section .text:\n", image, nullptr), 0u);
  EXPECT_EQ(image.length, 1u);  // no data lines at all
}

TEST(FirmwareImage, DataBeyond32KIsRefused) {
  struct Case {
    const char* line;
    bool refused;
  } cases[] = {
      // k values at address a are refused when a >= 0x7FFF - (k + 1).
      {" 7fec 01", false},  // 0x7FEC < 0x7FFD
      {" 7ffd 01", true},
      {" 7fee 01020304 05060708 090a0b0c 0d0e0f10", true},  // k = 16: limit 0x7FEE
      {" 7fed 01020304 05060708 090a0b0c 0d0e0f10", false},
      {" ffffffff 01", true},
  };
  for (const auto& c : cases) {
    test::TraceCapture capture;
    FirmwareImage image;
    const std::string text = std::string(" 0000 aa\n") + c.line + "\n";
    const auto rc = ParseFirmwareText(text, image, nullptr);
    if (c.refused) {
      EXPECT_EQ(rc, 11u) << c.line;
      EXPECT_EQ(capture.Messages(),
                (std::vector<std::string>{"Executable image too large line 2", c.line}));
    } else {
      EXPECT_EQ(rc, 0u) << c.line;
    }
  }
}

// Only the lines a dump is made of are read; any other line refuses the whole text, so that
// hex-looking words of some other file are never taken for code.
TEST(FirmwareImage, EveryLineMustBelongToASectionDump) {
  struct Case {
    const char* line;
    bool accepted;
  } cases[] = {
      {" 0000 b63df889 a8447621 842f9017 7f37d2f6  .=...Dv!./...7..", true},
      {" 0020 41424344 20         ABCD", true},  // short line, padded, ASCII in its column
      {" 0030 41424344", true},                  // no ASCII column
      {"Contents of section .vectors:", true},
      {"ostrimo-demo.elf:     file format elf32-littlearm", true},
      {" 0030", false},                      // address without bytes
      {"0000 b63df889", false},              // not indented
      {" 0000 b63df889 a844762", false},     // half a byte
      {" 0000 b63df8 a8447621", false},      // a short group before another
      {" 0000 b63df889a8447621", false},     // more than four bytes to a group
      {" 0000 41424344  ABCE", false},       // ASCII column does not match
      {" 0000 2e2e2e2e ....", false},        // ASCII column one blank away
      {" 0000 41 42 43", false},             // bytes one by one
      {" 000000000 41424344  ABCD", false},  // address of nine digits
      {"Contents of section", false},
      {"Dear Sir,", false},
      {"Add 2 more chairs, please.", false},
      {" 0000 b63df889\x1b[2J", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    test::TraceCapture capture;
    FirmwareImage image;
    const auto rc = ParseFirmwareText(std::string(" 0100 aa\n") + c.line + "\n", image, nullptr);
    if (c.accepted) {
      EXPECT_EQ(rc, 0u);
    } else {
      EXPECT_EQ(rc, platform::kErrorInvalidImage);
      const auto messages = capture.Messages();
      ASSERT_EQ(messages.size(), 2u);
      EXPECT_EQ(messages[0], "Firmware image refused: line 2 is not part of a section dump");
      EXPECT_EQ(messages[1].find('\x1b'), std::string::npos);  // no escape reaches a terminal
    }
  }
}

// A short letter whose first word reads as the address 0xADD once made a 2782-byte image that
// went to the controller.
TEST(FirmwareImage, ALetterIsNotFlashed) {
  QTemporaryDir dir;
  const std::string letter =
      WriteFile(dir, "letter.txt", "Add 2 more chairs, please.\nBest regards, Bob\n");
  test::TraceCapture capture;
  FirmwareImage image;
  EXPECT_EQ(ParseFirmwareImage(letter, image, nullptr), platform::kErrorInvalidImage);
  EXPECT_EQ(capture.Messages(), (std::vector<std::string>{
                                    "Firmware image refused: line 1 is not part of a section dump",
                                    "Add 2 more chairs, please."}));
}

// The boot record is the first 2560 bytes of every image; a shorter image cannot be sent.
TEST(FirmwareImage, AnImageMustHoldTheWholeBootRecord) {
  struct Case {
    std::uint32_t length;
    bool usable;
  } cases[] = {{1, false}, {2559, false}, {2560, true}, {2561, true}};
  QTemporaryDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    test::TraceCapture capture;
    FirmwareImage image;
    const std::string path = WriteFile(dir, "image.dump", DumpOf(c.length));
    const auto rc = ParseFirmwareImage(path, image, nullptr);
    EXPECT_EQ(image.length, c.length);
    EXPECT_EQ(image.bytes[c.length - 1], static_cast<std::uint8_t>((c.length - 1) * 7 + 3));
    if (c.usable) {
      EXPECT_EQ(rc, 0u);
    } else {
      EXPECT_EQ(rc, platform::kErrorInvalidImage);
      EXPECT_EQ(capture.Messages().back(),
                platform::Format("Firmware image refused: it holds %u bytes, less than the "
                                 "2560-byte boot record",
                                 c.length));
    }
  }
}

// A FIFO is refused at once instead of waiting for a writer that never comes; so is a folder.
TEST(FirmwareImage, MissingOrNonRegularDumpSendsNothing) {
  test::TraceCapture capture;
  FirmwareImage image;
  EXPECT_EQ(ParseFirmwareImage("/nonexistent/firmware.dump", image, nullptr), 2u);
  EXPECT_EQ(capture.Since(), (std::vector<std::string>{"Unable to open firmware (1)",
                                                       "The system cannot find the file "
                                                       "specified."}));
  QTemporaryDir dir;
  const std::string fifo = dir.filePath("firmware.dump").toStdString();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, dir.path().toStdString()}) {
    SCOPED_TRACE(path);
    auto parse = std::async(std::launch::async, [&path] {
      FirmwareImage parsed;
      return ParseFirmwareImage(path, parsed, nullptr);
    });
    if (parse.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      // Let a reader that hangs in open() go, then fail.
      ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
      FAIL() << "reading the dump waits on " << path;
    }
    EXPECT_EQ(parse.get(), platform::kErrorInvalidImage);
    EXPECT_EQ(capture.Since(), std::vector<std::string>{"Firmware image refused: \"" + path +
                                                        "\" is not a regular file"});
  }
}
