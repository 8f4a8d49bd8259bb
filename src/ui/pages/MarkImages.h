// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tab marks of the setup pages, our own artwork: image 1 a red tick (modified), image 2
// empty (clean), image 3 a frowning face (invalid); image 0 is not used. GUI thread.

#include <QIcon>
#include <array>

namespace ostrimo::ui {

inline constexpr int kImageTick = 1;
inline constexpr int kImageEmpty = 2;
inline constexpr int kImageFrown = 3;

const std::array<QIcon, 4>& MarkImages();

}  // namespace ostrimo::ui
