#pragma once
// String ids of the data layer's texts that other layers also show (platform/strings/data.inc).
// Any thread.

namespace ostrimo::data {

// The refused XML stream service name.
inline constexpr int kIdStreamNameRefused = 8510;

}  // namespace ostrimo::data
