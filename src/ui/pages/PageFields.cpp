// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pages/PageFields.h"

namespace ostrimo::ui {

// Runs each page-wide operation as one walk over the field list, skipping a field whose function
// for that operation is empty. State() hashes into a fresh PageState, so the same control values
// absorbed in the same order give the same number, and reordering the list changes it.
void PageFields::AbsorbState(PageState& state) const {
  for (const PageField& f : fields_) {
    if (f.absorb) f.absorb(state);
  }
}

std::uint32_t PageFields::State() const {
  PageState state;
  AbsorbState(state);
  return state.Value();
}

void PageFields::Gather(config::SensorConfiguration& out) const {
  for (const PageField& f : fields_) {
    if (f.gather) f.gather(out);
  }
}

void PageFields::Scatter(const config::SensorConfiguration& in) const {
  for (const PageField& f : fields_) {
    if (f.scatter) f.scatter(in);
  }
}

void PageFields::CopyFields(const config::SensorConfiguration& from,
                            config::SensorConfiguration& to) const {
  for (const PageField& f : fields_) {
    // A field without gather is not written from its control, so its value in the target
    // configuration is left alone here too.
    if (f.gather && f.copy) f.copy(from, to);
  }
}

int PageFields::FirstInvalid() const {
  for (const PageField& f : fields_) {
    if (!f.validity) continue;
    if (const int message = f.validity()) return message;
  }
  return 0;
}

}  // namespace ostrimo::ui
