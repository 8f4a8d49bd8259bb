// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Gas composition from one spectrum: the measured peak heights at integer masses are fitted,
// without negative amounts, by the library's fragment patterns scaled with their ionisation
// probabilities; the result gives per gas a partial pressure in the spectrum's own unit with its
// standard uncertainty, the peaks the fit leaves unexplained and the gases the measured masses
// cannot tell apart. The model and its statistics are described in docs/gas-library.md.
// A fitter is built once per library and mass list and then fits any number of spectra; its
// objects are plain values used on one thread at a time.

#include <Eigen/Dense>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/GasLibrary.h"

namespace ostrimo::config {
class SensorConfiguration;
}

namespace ostrimo::analysis {

// Peak heights at integer masses, in the unit of the samples.
struct MeasuredPeaks {
  std::vector<int> masses;
  std::vector<double> heights;
};

// A mass sweep: per integer mass from lowMass to highMass the largest sample less than half an
// amu from it (point i lies at lowMass + (i - c) / samplesPerAmu, c = (samplesPerAmu - 1) / 2).
MeasuredPeaks PeaksFromSweep(const float* samples, std::size_t count, int lowMass, int highMass,
                             int samplesPerAmu);
// A mass table: the enabled rows' masses, each with its value of the last complete pass.
MeasuredPeaks PeaksFromMassTable(const float* samples, std::size_t count,
                                 const std::vector<int>& enabledMasses);
// Either, as the configuration's scan mode says; empty for the calibration mode.
MeasuredPeaks PeaksFromConfiguration(const config::SensorConfiguration& c, const float* samples,
                                     std::size_t count);

struct FitOptions {
  std::vector<std::string> gases;  // the gases to fit; empty: every enabled gas of the library
  double k = 3;                    // a peak is unexplained above k times its uncertainty
  // Detector transmission at a mass relative to mass 28; empty: 1 everywhere.
  std::function<double(int mass)> transmission;
  // Cosine of the angle between two gases' weighted columns above which the masses cannot tell
  // them apart (0.98: 11.5 degrees).
  double collinearCosine = 0.98;
};

struct GasAmount {
  std::string name;
  double pressure = 0;     // in the unit of the peaks, never negative
  double uncertainty = 0;  // standard uncertainty, same unit
};

struct CompositionResult {
  std::vector<GasAmount> gases;  // in the order of FitOptions::gases (or the library's)
  double residual = 0;           // |measured - fitted| over the masses, in the unit of the peaks
  std::vector<int> unexplained;  // masses whose peak the fit leaves unexplained
  // Groups of gases the measured masses cannot tell apart (two or more names each), and gases
  // without a fragment on the measured masses (groups of one).
  std::vector<std::vector<std::string>> indistinguishable;
  std::string warning;  // a sentence naming them; empty when there is none
  std::string problem;  // why there is no fit (no peaks, no gases); empty otherwise
};

class CompositionFitter {
 public:
  CompositionFitter(const GasLibrary& library, std::vector<int> masses, FitOptions options = {});

  // heights: one per mass given to the constructor.
  CompositionResult Fit(const std::vector<double>& heights) const;
  const std::vector<std::string>& GasNames() const { return names_; }
  const std::vector<int>& Masses() const { return masses_; }
  // The model's column of each gas: the reading per unit pressure at each mass.
  const Eigen::MatrixXd& Model() const { return model_; }
  // Problems with the chosen gases (unknown names); the fit leaves them out.
  const std::vector<std::string>& Problems() const { return problems_; }

 private:
  std::vector<std::pair<int, int>> Confused(const std::vector<int>& active,
                                            const Eigen::MatrixXd& inverse,
                                            const CompositionResult& r) const;
  void Indistinguishable(const Eigen::MatrixXd& weighted,
                         const std::vector<std::pair<int, int>>& confused,
                         CompositionResult& r) const;
  std::vector<int> Unexplained(const Eigen::VectorXd& residual, const Eigen::VectorXd& weights,
                               double floor) const;

  std::vector<int> masses_;
  std::vector<std::string> names_;
  Eigen::MatrixXd model_;
  FitOptions options_;
  std::vector<std::string> problems_;
};

// The reading at mass per unit pressure of gas, for an instrument calibrated to read the N2
// pressure at mass 28: S * T(m) * (I(m) / sum I) / (I_N2(28) / sum I_N2). n2BasePeakFraction is
// the last factor's denominator (1 when the library has no N2).
double ModelValue(const GasEntry& gas, int mass, double transmission, double n2BasePeakFraction);
double N2BasePeakFraction(const GasLibrary& library);

}  // namespace ostrimo::analysis
