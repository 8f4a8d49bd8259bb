// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Import of mass spectra in JCAMP-DX (.jdx): the ##PEAK TABLE=(XY..XY) and ##XYDATA=(XY..XY)
// forms of the first block. Profile data (XYDATA) keep the largest value within half an amu of
// each whole mass, as a sweep does; peak tables add the peaks that round to the same mass.
// Other forms (compressed (X++(Y..Y)) data, several blocks) are refused. Plain functions, any
// thread.

#include <string>

#include "analysis/GasLibrary.h"

namespace ostrimo::analysis {

inline constexpr std::size_t kMaxJcampPoints = 200000;

// A JCAMP-DX text as a library entry. name: the entry's name; empty takes the file's ##TITLE
// (characters a name may not hold become '_'). The sensitivity is the library's for that name,
// else 1. false with *error ("FILE:LINE: what") when the text is refused.
bool ParseJcamp(const std::string& text, const std::string& fileName, const std::string& name,
                const GasLibrary& library, GasEntry* entry, std::string* error);

// Reads the file (at most kMaxLibraryBytes) and parses it as above.
bool ImportJcampFile(const std::string& path, const std::string& name, const GasLibrary& library,
                     GasEntry* entry, std::string* error);

}  // namespace ostrimo::analysis
