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
  CTablePage(std::span<const ControlEntry> entries, BlockAccess block, ApplyEffect effect,
             QWidget* parent = nullptr);

  PageBinder& Binder() const { return *binder_; }
  void UpdatePage() override;
  std::uint32_t GetPageState() override;
  int ComputeValidity() override;
  void ShowValidity(int messageId) override;

 protected:
  bool OnInitDialog() override;
  void Gather(config::SensorConfiguration& out) override;
  bool Scatter(const config::SensorConfiguration& in) override;
  void RequestEffect() override;

 private:
  std::span<const ControlEntry> entries_;
  BlockAccess block_;
  ApplyEffect effect_;
  std::unique_ptr<PageBinder> binder_;
  ValidityLabel* validity_ = nullptr;
};

}  // namespace ostrimo::ui
