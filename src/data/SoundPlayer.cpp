#include "data/SoundPlayer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <cstring>

#include "data/ToneFrequency.h"
#include "trace/TraceLog.h"

namespace ostrimo::data {

namespace {

// The set-up texts name the steps of the original sound interface; each failing step of ours is
// reported with the text of the step it stands for.
constexpr const char* kNoDevice =
    "Error creating DirectSound8:primary sound device, continue without sound features";
constexpr const char* kFormatRefused =
    "Error SetFormat pri buffer, continue without sound features";
constexpr const char* kSinkFailed = "Error SetFormat sec buffer 1, continue without sound features";

}  // namespace

SoundPlayer::SoundPlayer() = default;

SoundPlayer::~SoundPlayer() {
  if (sink_) sink_->stop();
  sink_.reset();
}

bool SoundPlayer::Setup(QObject* log, int sampleRate, int frames) {
  ready_ = false;
  auto fail = [log](const char* text) {
    trace::Log<trace::TraceComment>(log, text);
    return false;
  };
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull()) return fail(kNoDevice);
  QAudioFormat format;
  format.setSampleRate(sampleRate);
  format.setChannelCount(kToneChannels);
  format.setSampleFormat(QAudioFormat::UInt8);
  if (!device.isFormatSupported(format)) return fail(kFormatRefused);
  sink_ = std::make_unique<QAudioSink>(device, format);
  if (sink_->error() != QAudio::NoError) {
    sink_.reset();
    return fail(kSinkFailed);
  }
  frames_ = frames > 0 ? frames : 0;
  samples_.resize(static_cast<qsizetype>(frames_) * kToneChannels);
  device_.setBuffer(&samples_);
  ready_ = true;
  return true;
}

void SoundPlayer::PlayTone(int frequency) {
  if (!ready_) return;
  // A tone still playing is cut and the new one starts from the beginning of the buffer.
  sink_->stop();
  device_.close();
  const auto tone = ToneBuffer(frequency, static_cast<std::size_t>(frames_));
  std::memcpy(samples_.data(), tone.data(), tone.size());
  device_.open(QIODevice::ReadOnly);
  sink_->start(&device_);
}

}  // namespace ostrimo::data
