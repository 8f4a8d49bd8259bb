#pragma once
// SoundPlayer: plays the leak-checking tone, a one-second 8-bit stereo sine at 22050 frames per
// second, restarted from its beginning for every pass. One per application, set up once at
// start; without a working sound device it says so once in the log and stays silent.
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

  // Opens the default output with the given rate and length; a failing step is traced as a
  // comment to log and leaves the player silent. Returns whether the player is ready.
  bool Setup(QObject* log, int sampleRate, int frames);
  bool Ready() const { return ready_; }

  // Fills the buffer with the tone and plays it once from its start; nothing unless ready.
  void PlayTone(int frequency);

  // The bytes of the last tone, for inspection.
  const QByteArray& Buffer() const { return samples_; }

 private:
  std::unique_ptr<QAudioSink> sink_;
  QByteArray samples_;
  QBuffer device_;
  int frames_ = 0;
  bool ready_ = false;
};

}  // namespace ostrimo::data
