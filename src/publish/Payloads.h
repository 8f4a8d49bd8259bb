// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the publisher's topics carry, and the texts made of it (JSON through QJsonDocument,
// numbers in the C locale). Plain values and pure functions; any thread.

#include <QByteArray>
#include <QJsonObject>
#include <cstdint>
#include <string>
#include <vector>

#include "publish/Topics.h"

namespace ostrimo::publish {

// The retained description of the instrument and what it runs.
struct Meta {
  struct Channel {
    int number = 0;  // from 1, as in masstable/<n>/
    double mass = 0;
    std::string description{};
  };
  int serialNumber = 0;
  std::string model{}, firmware{}, programVersion{}, mode{};
  int lowMass = 0, highMass = 0, pointsPerAmu = 0;
  std::string detector{}, units{};
  std::string configurationFile{}, configurationSha256{};
  std::vector<Channel> channels{};
};

// One complete sweep.
struct Spectrum {
  std::int64_t timeMs = 0;  // start of the sweep, milliseconds since 1970 (UTC)
  std::uint64_t sequence = 0;
  double firstMass = 0;
  double step = 0;  // mass units between points
  std::string unit{};
  std::vector<float> values{};
};

// One row's value of a mass table pass.
struct MassTableValue {
  double value = 0;
  AlarmState alarm = AlarmState::Ok;
};

QByteArray MetaJson(const Meta& meta);
QByteArray SpectrumJson(const Spectrum& spectrum);
// fields, then "seq", "time" and "kind" (which win over fields of the same names).
QByteArray EventJson(std::uint64_t sequence, std::int64_t timeMs, const std::string& kind,
                     const QJsonObject& fields);
// A plain number ("1.5e-06").
QByteArray NumberText(double value);
// "2026-01-31T13:05:07.250Z".
QString UtcText(std::int64_t timeMs);
// The lower-case hexadecimal SHA-256 of a file's bytes, empty when it cannot be read.
std::string FileSha256(const std::string& path);

}  // namespace ostrimo::publish
