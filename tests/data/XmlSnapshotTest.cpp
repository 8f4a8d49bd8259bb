// SPDX-License-Identifier: GPL-3.0-or-later
// The XML texts of a sweep: the stream item's tags and the snapshot file.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "config/SensorConfiguration.h"
#include "data/SampleArray.h"
#include "data/XmlDataItem.h"
#include "data/XmlSnapshot.h"

namespace ostrimo::data {
namespace {

// Sample is deliberately not 0: StartTag() must show 17, while the snapshot text made from the
// same fields must show 0.
XmlDataFields Fields() {
  XmlDataFields f;
  f.LowMass = 1;
  f.HighMass = 100;
  f.SamplesPerAMU = 10;
  f.Units = "Torr";
  f.PiraniPressure = 1.2e-3f;
  f.TotalPressure = 3.5e-7f;
  f.FilamentStatus = 3;
  f.Sample = 17;
  return f;
}

// One positive, one zero and one negative value, so the expected texts cover exponent notation, a
// plain "0" and a sign.
SampleArray Three() {
  SampleArray a;
  a.Resize(3);
  a[0] = 1e-9f;
  a[1] = 0;
  a[2] = -2.5e-12f;
  return a;
}

TEST(XmlDataItem, TagsAndSampleLines) {
  const SampleArray s = Three();
  // Only elements 0 and 2 go in, so SampleText(1) is the text of s[2]: the index counts the item's
  // own values, not those of the sweep.
  XmlDataItem item(Fields(), {s[0], s[2]});
  EXPECT_EQ(item.StartTag(),
            "<Data LowMass=\"1\" HighMass=\"100\" SamplesPerAMU=\"10\" Units=\"Torr\" "
            "PiraniPressure=\"0.0012\" TotalPressure=\"3.5e-07\" FilamentStatus=\"3\" "
            "Sample=\"17\">\n");
  EXPECT_EQ(item.SampleText(0), "<Sample Value=\"1e-09\"/>\n");
  EXPECT_EQ(item.SampleText(1), "<Sample Value=\"-2.5e-12\"/>\n");
  EXPECT_EQ(XmlDataItem::EndTag(), "</Data>\n");

  // A units text from a file cannot break the element.
  auto odd = Fields();
  odd.Units = "a\"b<c>&";
  const std::string tag = XmlDataItem(odd, {}).StartTag();
  // The tag is parsed back rather than compared as text, so any valid escaping of the quote, the
  // angle brackets and the ampersand passes. The end tag is added to make a complete document.
  QXmlStreamReader reader(QByteArray::fromStdString(tag + XmlDataItem::EndTag()));
  ASSERT_TRUE(reader.readNextStartElement());
  EXPECT_EQ(reader.attributes().value("Units").toString().toStdString(), "a\"b<c>&");
}

TEST(XmlDataItem, ChunkOfTheSweep) {
  SampleArray s;
  s.Resize(10);
  for (int i = 0; i < 10; ++i) s[i] = static_cast<float>(i);
  config::SensorConfiguration c;
  c.scanParameters.LowMass = 2;
  c.operatingParameters.PressureUnits = "Pascal";
  c.outputs.FilamentStatus = 6;
  // Start 7 and count 3 take the last three of the ten values. As s[i] equals i, the values 7, 8,
  // 9 also show which positions were copied.
  const auto item = XmlDataItem::FromChunk(c, s, 7, 3);
  EXPECT_EQ(item.FirstSample(), 7);
  EXPECT_EQ(item.Values(), (std::vector<float>{7, 8, 9}));
  EXPECT_EQ(item.Fields().Units, "Pascal");
  EXPECT_EQ(item.Fields().FilamentStatus, 6);
  EXPECT_EQ(item.Fields().LowMass, 2);
}

TEST(XmlSnapshot, TextWithCrLf) {
  // The snapshot differs from the stream item in its line ends, CR LF instead of LF, and in the
  // Sample attribute, which is 0 although Fields() holds 17.
  EXPECT_EQ(XmlSnapshotText(Fields(), Three()),
            "<?xml version=\"1.0\" encoding=\"us-ascii\"?>\r\n"
            "<Data LowMass=\"1\" HighMass=\"100\" SamplesPerAMU=\"10\" Units=\"Torr\" "
            "PiraniPressure=\"0.0012\" TotalPressure=\"3.5e-07\" FilamentStatus=\"3\" "
            "Sample=\"0\">\r\n"
            "<Sample Value=\"1e-09\"/>\r\n"
            "<Sample Value=\"0\"/>\r\n"
            "<Sample Value=\"-2.5e-12\"/>\r\n"
            "</Data>\r\n");
}

TEST(XmlSnapshot, AThousandPointSweepGivesAThousandSampleLines) {
  QTemporaryDir dir;
  SampleArray s;
  s.Resize(1000);
  for (int i = 0; i < 1000; ++i) s[i] = static_cast<float>(i) * 1e-10f;
  const std::string path = dir.filePath("sweep.xml").toStdString();
  // 0 means success; a failed write gives a nonzero code, as the last check of this test shows.
  ASSERT_EQ(WriteXmlSnapshot(path, Fields(), s), 0u);
  QFile f(QString::fromStdString(path));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  int samples = 0;
  // Splitting at the line feed leaves the carriage return at the end of each piece, which is why
  // the check below expects "/>\r".
  for (const QByteArray& line : text.split('\n')) {
    if (line.startsWith("<Sample ")) {
      ++samples;
      EXPECT_TRUE(line.endsWith("/>\r")) << line.toStdString();
    }
  }
  EXPECT_EQ(samples, 1000);
  // 1003 line ends: the declaration, the start tag, 1000 samples and the end tag.
  EXPECT_EQ(text.count("\r\n"), 1003);
  QXmlStreamReader reader(text);
  int parsed = 0;
  while (!reader.atEnd()) {
    if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == u"Sample") {
      // parsed doubles as the index into the sweep, so this checks the order too. The float
      // comparison tolerates the rounding of the decimal text.
      EXPECT_FLOAT_EQ(reader.attributes().value("Value").toFloat(), s[parsed]);
      ++parsed;
    }
  }
  EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
  EXPECT_EQ(parsed, 1000);

  // The parent folders do not exist, so the file cannot be created and the error must come back to
  // the caller.
  EXPECT_NE(WriteXmlSnapshot(dir.filePath("no/such/dir.xml").toStdString(), Fields(), s), 0u);
}

}  // namespace
}  // namespace ostrimo::data
