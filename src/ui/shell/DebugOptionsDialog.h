// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Debug Options dialog: edits the debug switches and the log limit (in thousands) kept in
// the settings store, and forces a scan start on the active sensor window. OK stores; Cancel
// changes nothing. GUI thread.

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace ostrimo::ui {
class ScaledSpinButton;
}

namespace ostrimo::ui {

// The dialog's control ids.
inline constexpr int kIdDebugOptionsDialog = 143;
inline constexpr int kIdDebugLogLimit = 1143;  // thousands of log entries
inline constexpr int kIdDebugLogLimitSpin = 1144;
inline constexpr int kIdDebugConfigurationRead = 1100;
inline constexpr int kIdDebugDataPackets = 1110;
inline constexpr int kIdDebugRawPackets = 1118;
inline constexpr int kIdDebugDatapoints = 1138;
inline constexpr int kIdDebugExtendedGraph = 1139;
inline constexpr int kIdDebugXml = 1183;
inline constexpr int kIdDebugStartScan = 1116;
inline constexpr int kIdDebugOperatingParameters = 1117;
inline constexpr int kIdDebugOk = 1;
inline constexpr int kIdDebugCancel = 2;

class DebugOptionsDialog : public QDialog {
  Q_OBJECT
 public:
  // broadcastRoot: the window whose descendants hear UWM_CONFIGURE_GRAPH_UI after OK;
  // activeView: the sensor view the force operations go to, or null.
  DebugOptionsDialog(QWidget* parent, QWidget* broadcastRoot, QObject* activeView);

  void accept() override;

 private:
  void Load();

  QPointer<QWidget> broadcastRoot_;
  QPointer<QObject> activeView_;
  QLineEdit* limit_;
  ui::ScaledSpinButton* limitSpin_;
  QCheckBox* configurationRead_;
  QCheckBox* dataPackets_;
  QCheckBox* rawPackets_;
  QCheckBox* datapoints_;
  QCheckBox* extendedGraph_;
  QCheckBox* xml_;
  QPushButton* startScan_;
  QPushButton* operatingParameters_;
};

// Opens the dialog for a window inside the main frame (modal); returns the dialog's result.
int RunDebugOptions(QWidget* from);

}  // namespace ostrimo::ui
