// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/SoundPlayer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <cstring>
#include <string>

#include "data/ToneFrequency.h"
#include "trace/TraceLog.h"

namespace ostrimo::data {

namespace {

// Qt's reason for a sink that did not open.
const char* SinkErrorText(QAudio::Error error) {
  switch (error) {
    case QAudio::OpenError:
      return "the device could not be opened (QAudio::OpenError)";
    case QAudio::IOError:
      return "the device failed to read or write (QAudio::IOError)";
    case QAudio::UnderrunError:
      return "the device ran out of data (QAudio::UnderrunError)";
    case QAudio::FatalError:
      return "the audio device is unusable (QAudio::FatalError)";
    case QAudio::NoError:
      break;
  }
  return "no reason given";
}

}  // namespace

SoundPlayer::SoundPlayer() = default;

// Members are destroyed in reverse order of declaration, so device_ and samples_ would go before
// sink_. The sink is therefore stopped and released here, while the buffer it reads from still
// exists.
SoundPlayer::~SoundPlayer() {
  if (sink_) sink_->stop();
  sink_.reset();
}

void SoundPlayer::Setup(QObject* log, int sampleRate, int frames) {
  log_ = log;
  sampleRate_ = sampleRate;
  // A negative length becomes 0, because PlayTone casts frames_ to std::size_t, where a negative
  // number would turn into a huge one.
  frames_ = frames > 0 ? frames : 0;
  configured_ = true;
}

bool SoundPlayer::Open() {
  // Set before the first step that can fail, so that PlayTone does not try again after a failure
  // and the log gets the reason once.
  tried_ = true;
  ready_ = false;
  const int sampleRate = sampleRate_;
  auto fail = [log = log_](const std::string& reason) {
    trace::Log<trace::TraceFormatComment>(
        log, "Audio output could not be opened: %s; continuing without sound", reason.c_str());
    return false;
  };
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull()) return fail("there is no audio output device");
  QAudioFormat format;
  format.setSampleRate(sampleRate);
  format.setChannelCount(kToneChannels);
  format.setSampleFormat(QAudioFormat::UInt8);
  if (!device.isFormatSupported(format)) {
    // QString::arg rather than std::string's operator+, which GCC 12 at -O3 misreads as an
    // overlapping copy (-Wrestrict).
    return fail(
        QStringLiteral("\"%1\" does not play 8-bit %2-channel sound at %3 samples per second")
            .arg(device.description())
            .arg(kToneChannels)
            .arg(sampleRate)
            .toStdString());
  }
  sink_ = std::make_unique<QAudioSink>(device, format);
  if (const QAudio::Error error = sink_->error(); error != QAudio::NoError) {
    sink_.reset();
    return fail(SinkErrorText(error));
  }
  // One byte per sample: 22050 frames of 2 channels make 44100 bytes. PlayTone copies a ToneBuffer
  // of the same frame count into this space without checking the size.
  samples_.resize(static_cast<qsizetype>(frames_) * kToneChannels);
  device_.setBuffer(&samples_);
  // Set last, since PlayTone takes it as proof that sink_ exists and samples_ has its size.
  ready_ = true;
  return true;
}

void SoundPlayer::PlayTone(int frequency) {
  if (configured_ && !tried_) Open();
  if (!ready_) return;
  // A tone still playing is cut and the new one starts from the beginning of the buffer.
  sink_->stop();
  // Closed while its bytes are replaced; opening it again puts the read position back at 0.
  device_.close();
  const auto tone = ToneBuffer(frequency, static_cast<std::size_t>(frames_));
  std::memcpy(samples_.data(), tone.data(), tone.size());
  device_.open(QIODevice::ReadOnly);
  sink_->start(&device_);
}

}  // namespace ostrimo::data
