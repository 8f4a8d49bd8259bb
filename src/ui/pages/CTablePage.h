// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A scrollable setup page made from a descriptor table: the binder makes its controls and does
// the state, gather and scatter; a validity line shows the first problem. A page class adds its
// table, the block it owns, what its apply asks for, and its own rules. GUI thread.

#include <functional>
#include <memory>
#include <span>

#include "config/SensorConfiguration.h"
#include "ui/pages/CScrollableSetupPage.h"
#include "ui/pages/PageBinder.h"

namespace ostrimo::ui {

class ValidityLabel;

// The configuration block a page owns.
struct BlockAccess {
  std::function<config::ConfigurationBlock&(config::SensorConfiguration&)> edit;
  std::function<const config::ConfigurationBlock&(const config::SensorConfiguration&)> read;
  explicit operator bool() const { return static_cast<bool>(edit); }
};

template <class Block>
BlockAccess BlockOf(Block config::SensorConfiguration::*block) {
  return {
      [block](config::SensorConfiguration& c) -> config::ConfigurationBlock& { return c.*block; },
      [block](const config::SensorConfiguration& c) -> const config::ConfigurationBlock& {
        return c.*block;
      }};
}

// What a page asks of its sensor window after an apply.
enum class ApplyEffect { None, RestartScan, RestartCommunications, SetPlot };

class CTablePage : public CScrollableSetupPage {
  Q_OBJECT
 public:
  // `checks` lists the page's validity rules in the order they are checked; without a list the
  // enabled edits are checked in table order.
  CTablePage(std::span<const ControlEntry> entries, BlockAccess block, ApplyEffect effect,
             QWidget* parent = nullptr, std::span<const ValidityCheck> checks = {});

  PageBinder& Binder() const { return *binder_; }
  // Whether the controls are made (their defaults are checked while they are being made).
  bool Made() const { return binder_ != nullptr; }
  // The page's control with that id (see PageBinder::Control).
  template <class T = QWidget>
  T* Control(int id) const {
    return binder_ ? binder_->Get<T>(id) : nullptr;
  }
  void UpdatePage() override;
  std::uint32_t GetPageState() override;
  int ComputeValidity() override;
  void ShowValidity(int messageId) override;
  ValidityLabel* Validity() const { return validity_; }
  // The values the page last applied (or took from a scatter or its defaults).
  const config::SensorConfiguration& Applied() const { return applied_; }

 protected:
  bool OnInitDialog() override;
  void resizeEvent(QResizeEvent* e) override;
  void Gather(config::SensorConfiguration& out) override;
  void GatherApplied(config::SensorConfiguration& out) override;
  bool Scatter(const config::SensorConfiguration& in) override;
  void RequestEffect() override;
  void OnBaselineTaken(BaselineReason reason) override;
  // Copies the page's applied fields; pages that gather more than their table override it.
  virtual void CopyApplied(const config::SensorConfiguration& from,
                           config::SensorConfiguration& to);
  // The validity of the listed checks (or of the table), for pages that add rules of their own.
  int TableValidity();
  // The applied values, for a page that commits one field on its own (see the operating page's
  // filament switch).
  config::SensorConfiguration& EditApplied() { return applied_; }

 private:
  std::span<const ControlEntry> entries_;
  BlockAccess block_;
  ApplyEffect effect_;
  std::span<const ValidityCheck> checks_;
  std::unique_ptr<PageBinder> binder_;
  ValidityLabel* validity_ = nullptr;
  config::SensorConfiguration applied_;
};

}  // namespace ostrimo::ui
