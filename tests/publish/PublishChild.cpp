// SPDX-License-Identifier: GPL-3.0-or-later
// A program that publishes one instrument's status and then waits to be killed: the test of the
// broker's Last Will ends it with SIGKILL, so nothing of it can say goodbye.
// Usage: test_publish_child BROKER_URL SITE INSTRUMENT
#include <unistd.h>

#include <cstdio>
#include <string>

#include "publish/MqttPublisher.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  using namespace ostrimo::publish;
  MqttPublisher publisher;
  std::string error;
  const PublishSettings settings{.brokerUrl = argv[1], .site = argv[2], .instrument = argv[3]};
  if (!publisher.Start(settings, 1, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  publisher.PublishStatus(InstrumentState::Online);
  for (;;) ::pause();
}
