// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A plant of simulated instruments on one MQTT connection: each second every instrument
// publishes what the publisher of a real one sends (status and description when they change,
// both pressures, its mass table channels with their alarms, a 1,000-point spectrum), made with
// the publisher's own topic and payload functions. For the overview's benchmarks and pictures.
// Publish() may be called from any one thread; the library's own thread writes.

#include <mosquitto.h>

#include <QDateTime>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Format.h"
#include "publish/Payloads.h"
#include "publish/Topics.h"

namespace ostrimo::bench {

class FakePlant {
 public:
  struct Options {
    int instruments = 200;
    int channels = 4;
    int spectrumPoints = 1000;
    std::vector<std::string> sites{"hall1", "hall2", "line3"};
  };

  explicit FakePlant(Options options) : options_(std::move(options)) {
    mosquitto_lib_init();
    m_ = mosquitto_new(nullptr, true, nullptr);
  }
  ~FakePlant() {
    mosquitto_disconnect(m_);
    mosquitto_loop_stop(m_, true);
    mosquitto_destroy(m_);
  }

  bool Connect(int port) {
    if (mosquitto_connect(m_, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS) return false;
    return mosquitto_loop_start(m_) == MOSQ_ERR_SUCCESS;
  }

  static std::string Site(const Options& o, int k) { return o.sites[k % o.sites.size()]; }
  static std::string Name(int k) { return publish::InstrumentNameOf(1001 + k); }

  // What instrument k does: most scan; a few stand still, one in ten has a channel in alarm.
  static publish::InstrumentState StateOf(int k) {
    switch (k % 8) {
      case 2:
        return publish::InstrumentState::Stopped;
      case 5:
        return publish::InstrumentState::Offline;
      case 6:
        return publish::InstrumentState::Error;
      case 7:
        return publish::InstrumentState::Online;
      default:
        return publish::InstrumentState::Scanning;
    }
  }

  // One second of the plant (round counts the seconds).
  void Publish(long round) {
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    for (int k = 0; k < options_.instruments; ++k) {
      const std::string root = publish::TopicRoot(Site(options_, k), Name(k));
      // An instrument that has gone leaves its last values behind.
      if (round > 0 && StateOf(k) == publish::InstrumentState::Offline) continue;
      if (round == 0) {
        Retained(root + "meta", publish::MetaJson(MetaOf(k)));
        Retained(root + "status", publish::StateText(StateOf(k)));
      }
      const double phase = round / 60.0 + k;
      const double total = 2e-7 * (1 + 0.3 * std::sin(phase)) * (1 + k % 5);
      Retained(root + "pressure/total", publish::NumberText(total));
      Retained(root + "pressure/pirani", publish::NumberText(0.02 + 0.005 * std::cos(phase)));
      for (int c = 1; c <= options_.channels; ++c) {
        const std::string channel = platform::Format("%smasstable/%d/", root.c_str(), c);
        Retained(channel + "value", publish::NumberText(total * 0.1 * c));
        const bool alarm = k % 10 == 3 && c == 2;
        if (round == 0)
          Retained(channel + "alarm", publish::AlarmText(alarm ? publish::AlarmState::HighAlarm
                                                               : publish::AlarmState::Ok));
      }
      if (StateOf(k) == publish::InstrumentState::Scanning) {
        const QByteArray spectrum = publish::SpectrumJson(SpectrumOf(k, round, now, total));
        mosquitto_publish(m_, nullptr, (root + "spectrum").c_str(),
                          static_cast<int>(spectrum.size()), spectrum.constData(), 0, false);
      }
    }
  }

 private:
  void Retained(const std::string& topic, const QByteArray& payload) {
    mosquitto_publish(m_, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                      payload.constData(), 0, true);
  }

  publish::Meta MetaOf(int k) const {
    publish::Meta m;
    m.serialNumber = 1001 + k;
    m.model = "RGA-200";
    m.mode = "Mass sweep";
    m.lowMass = 1;
    m.highMass = 100;
    m.pointsPerAmu = 10;
    m.units = "Pa";
    const double masses[] = {28, 44, 18, 40, 32, 2};
    const char* gases[] = {"N2", "CO2", "H2O", "Ar", "O2", "H2"};
    for (int c = 1; c <= options_.channels; ++c)
      m.channels.push_back({c, masses[(c - 1) % 6], gases[(c - 1) % 6]});
    return m;
  }

  // Air-like peaks over a floor, moving a little from sweep to sweep.
  publish::Spectrum SpectrumOf(int k, long round, std::int64_t now, double total) const {
    publish::Spectrum s;
    s.timeMs = now;
    s.sequence = static_cast<std::uint64_t>(round + 1);
    s.firstMass = 1;
    s.step = 0.1;
    s.unit = "Pa";
    s.values.resize(static_cast<std::size_t>(options_.spectrumPoints));
    const struct {
      double mass, share;
    } peaks[] = {{2, 0.02}, {14, 0.05}, {18, 0.3}, {28, 1}, {32, 0.2}, {40, 0.03}, {44, 0.05}};
    for (std::size_t i = 0; i < s.values.size(); ++i) {
      const double mass = s.firstMass + s.step * static_cast<double>(i);
      double v = total * 1e-4 * (1 + 0.2 * std::sin(i * 0.37 + round + k));
      for (const auto& p : peaks)
        v += total * p.share * std::exp(-std::pow((mass - p.mass) / 0.25, 2));
      s.values[i] = static_cast<float>(v);
    }
    return s;
  }

  Options options_;
  mosquitto* m_ = nullptr;
};

}  // namespace ostrimo::bench
