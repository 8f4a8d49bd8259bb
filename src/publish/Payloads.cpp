// SPDX-License-Identifier: GPL-3.0-or-later
#include "publish/Payloads.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <charconv>
#include <cmath>

namespace ostrimo::publish {

namespace {

// Turns plain values into the texts that travel over MQTT: compact JSON for descriptions, spectra
// and events, and short text for single numbers and times. The JSON builders share the helpers
// below for strings and floats, and the functions keep no state.
QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// The double whose shortest text is the float's shortest text, so a value measured as 1.23e-07
// travels as "1.23e-07" rather than as the float's exact binary value "1.2300000190734863e-07".
// It reads back as the same float. Not-a-number and infinities (no JSON form) become null.
QJsonValue FloatValue(float v) {
  if (!std::isfinite(v)) return QJsonValue();
  char text[32];
  // to_chars writes no terminating zero, so end marks the text for from_chars. Should parsing
  // fail, d keeps the plain widened value.
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  double d = v;
  std::from_chars(text, end, d);
  return d;
}

}  // namespace

QByteArray MetaJson(const Meta& m) {
  QJsonArray channels;
  for (const auto& c : m.channels) {
    channels.append(
        QJsonObject{{"n", c.number}, {"mass", c.mass}, {"description", Q(c.description)}});
  }
  // ParseMeta looks up these same keys; one renamed only here would read as empty or 0 there.
  const QJsonObject o{
      {"serial", m.serialNumber},
      {"model", Q(m.model)},
      {"firmware", Q(m.firmware)},
      {"programVersion", Q(m.programVersion)},
      {"mode", Q(m.mode)},
      {"massRange", QJsonObject{{"low", m.lowMass}, {"high", m.highMass}}},
      {"pointsPerAmu", m.pointsPerAmu},
      {"detector", Q(m.detector)},
      {"units", Q(m.units)},
      {"configuration",
       QJsonObject{{"file", Q(m.configurationFile)}, {"sha256", Q(m.configurationSha256)}}},
      {"channels", channels},
  };
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray SpectrumJson(const Spectrum& s) {
  QJsonArray values;
  // An unmeasurable point stays in the array as null, because a value's mass follows from its
  // position: firstMass + index * step.
  for (float v : s.values) values.append(FloatValue(v));
  const QJsonObject o{
      {"time", UtcText(s.timeMs)}, {"seq", static_cast<qint64>(s.sequence)},
      {"firstMass", s.firstMass},  {"step", s.step},
      {"unit", Q(s.unit)},         {"values", values},
  };
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray EventJson(std::uint64_t sequence, std::int64_t timeMs, const std::string& kind,
                     const QJsonObject& fields) {
  // Works on a copy, and insert replaces an existing key, which is how the three entries below
  // win.
  QJsonObject o = fields;
  o.insert("seq", static_cast<qint64>(sequence));
  o.insert("time", UtcText(timeMs));
  o.insert("kind", Q(kind));
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray NumberText(double value) {
  // Six significant digits: 1234567 becomes "1.23457e+06".
  return QByteArray::number(value, 'g', 6);
}

QString UtcText(std::int64_t timeMs) {
  return QDateTime::fromMSecsSinceEpoch(timeMs, Qt::UTC).toString(Qt::ISODateWithMs);
}

std::string FileSha256(const std::string& path) {
  QFile file(Q(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  // Hashes from the open file, so the content need not be held in memory as a whole.
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&file)) return {};
  return hash.result().toHex().toStdString();
}

}  // namespace ostrimo::publish
