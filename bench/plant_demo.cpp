// SPDX-License-Identifier: GPL-3.0-or-later
// Publishes a simulated plant to a broker once a second until killed, for the overview's picture.
// Usage: plant_demo PORT INSTRUMENTS
#include <chrono>
#include <cstdlib>
#include <thread>

#include "FakePlant.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  ostrimo::bench::FakePlant plant({.instruments = std::atoi(argv[2])});
  if (!plant.Connect(std::atoi(argv[1]))) return 1;
  for (long round = 0;; ++round) {
    plant.Publish(round);
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
}
