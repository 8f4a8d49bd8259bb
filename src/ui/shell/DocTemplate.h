// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The document type of the application: its strings, and how a sensor window's view is made
// and started for a new document. The program that links the sensor view fills it in.
// GUI thread.

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ostrimo::instrument {
class CPelcorDoc;
}
namespace ostrimo::data {
class SoundPlayer;
}

namespace ostrimo::ui {

struct DocTemplate {
  // String 129: "\nOstrimo1\nOstrimo2\nOstrimo XML Files (*.xml)\n.xml\nOstrimo.Document\n..."
  std::string strings;
  // Makes the view of a new document; the view owns the document. sound is the application's
  // sound player (it may not be set up yet, or never be).
  std::function<QWidget*(std::unique_ptr<instrument::CPelcorDoc>, data::SoundPlayer* sound)>
      createView;
  // The view's initial update, once it sits in its frame; file names a configuration to load
  // (empty: the last one used). False when the window cannot be used.
  std::function<bool(QWidget* view, const std::string& file)> initialUpdate;
  // The state the view returns its window to once it gives back the room it took for its setup
  // pages; none while it has not changed the window's state. May be left empty.
  std::function<std::optional<Qt::WindowStates>(const QWidget* view)> restoreState;
  // Replaces that state while the view holds one, and says whether it did. May be left empty.
  std::function<bool(QWidget* view, Qt::WindowStates state)> replaceRestoreState;
  // The user's publishing settings were changed: the view publishes as they now are. May be left
  // empty.
  std::function<void(QWidget* view)> publishingChanged;

  // The field of the strings at that position (0 window title, 1 document name, ...).
  std::string Field(int index) const;
};

}  // namespace ostrimo::ui
