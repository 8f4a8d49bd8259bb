// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SoundPlayer: plays the leak-checking tone, a one-second 8-bit stereo sine at 22050 frames per
// second, restarted from its beginning for every pass. One per application, set up once at
// start; the sound device is opened with the first tone, so that a program that plays none (a
// headless service, a configuration without a tone) never touches the audio system. Without a
// working sound device it says so once in the log and stays silent.
// Lives on the GUI thread; destroy it before the application object (the audio back end's own
// thread must not outlive the sink).

#include <QBuffer>
#include <QByteArray>
#include <memory>

class QAudioSink;

namespace ostrimo::data {

class SoundPlayer {
 public:
  SoundPlayer();
  ~SoundPlayer();
  SoundPlayer(const SoundPlayer&) = delete;
  SoundPlayer& operator=(const SoundPlayer&) = delete;

  // Takes the rate and length of the tone and where to trace; the device waits for a tone.
  void Setup(QObject* log, int sampleRate, int frames);
  // The default output has been opened (with the first tone) and plays.
  bool Ready() const { return ready_; }
  // Whether the audio system has been asked for a device at all.
  bool DeviceTried() const { return tried_; }

  // Fills the buffer with the tone and plays it once from its start. The first tone opens the
  // default output; a failing step is traced as a comment and leaves the player silent.
  void PlayTone(int frequency);

  // The bytes of the last tone, for inspection.
  const QByteArray& Buffer() const { return samples_; }

 private:
  bool Open();

  QObject* log_ = nullptr;
  int sampleRate_ = 0;
  bool configured_ = false;
  bool tried_ = false;
  std::unique_ptr<QAudioSink> sink_;
  QByteArray samples_;
  QBuffer device_;
  int frames_ = 0;
  bool ready_ = false;
};

}  // namespace ostrimo::data
