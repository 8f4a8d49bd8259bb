#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

#include "device/FirmwareImage.h"
#include "support/TraceCapture.h"

using namespace ostrimo;
using namespace ostrimo::device;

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
      " 0020 ff\r\n"
      " 0030\n";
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
      {" 7fee 0102030405060708090a0b0c0d0e0f10", true},  // k = 16: limit 0x7FEE
      {" 7fed 0102030405060708090a0b0c0d0e0f10", false},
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

TEST(FirmwareImage, MissingOrUnreadableDumpSendsNothing) {
  test::TraceCapture capture;
  FirmwareImage image;
  EXPECT_EQ(ParseFirmwareImage("/nonexistent/firmware.dump", image, nullptr), 2u);
  QTemporaryDir dir;
  EXPECT_EQ(ParseFirmwareImage(dir.path().toStdString(), image, nullptr) != 0, true);
  auto messages = capture.Messages();
  ASSERT_GE(messages.size(), 4u);
  EXPECT_EQ(messages[0], "Unable to open firmware (1)");
  EXPECT_EQ(messages[1], "The system cannot find the file specified.");
  EXPECT_EQ(messages[2], "Unable to open firmware (2)");
}
