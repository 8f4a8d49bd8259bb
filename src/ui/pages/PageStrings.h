#pragma once
// String ids of the window texts (platform/strings/ui.inc): the document type, the log page and
// the setup framework. The tab titles sit with the page ids in PageIds.h. Constants only; no
// thread.

namespace ostrimo::ui {

// The document type's strings, fields separated by '\n'.
inline constexpr int kIdDocumentStrings = 129;
// The log page's save dialog and its failure box.
inline constexpr int kIdLogFileFilter = 131;
inline constexpr int kIdSaveLogTitle = 133;
inline constexpr int kIdLogOpenFailed = 134;
// The validation message of a page that has no validity rule of its own.
inline constexpr int kValidityMethodMissing = 5024;

}  // namespace ostrimo::ui
