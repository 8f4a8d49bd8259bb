// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "MQTT Publishing" dialog: the user's own settings of publishing to a broker (group "MQTT"
// of the settings store). OK checks them where the problem can still be put right (URL, files,
// the password file's owner and mode) and stores them; the password itself is read only to check
// the file and is never shown or kept. GUI thread.

#include <QDialog>
#include <memory>

#include "publish/PublishSettings.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QSettings;
class QWidget;

namespace ostrimo::ui {

// The dialog's control ids.
inline constexpr int kIdPublishingDialog = 150;
inline constexpr int kIdPublishOn = 2401;
inline constexpr int kIdPublishBroker = 2402;
inline constexpr int kIdPublishSite = 2403;
inline constexpr int kIdPublishInstrument = 2404;
inline constexpr int kIdPublishUser = 2405;
inline constexpr int kIdPublishPasswordFile = 2406;
inline constexpr int kIdPublishCaFile = 2407;
inline constexpr int kIdPublishCertificate = 2408;
inline constexpr int kIdPublishKey = 2409;
inline constexpr int kIdPublishInsecure = 2410;
inline constexpr int kIdPublishProblem = 2411;  // what keeps OK from storing, in words
inline constexpr int kIdPublishOk = 1;
inline constexpr int kIdPublishCancel = 2;

class PublishingDialog : public QDialog {
  Q_OBJECT
 public:
  // Shows what the settings store holds.
  explicit PublishingDialog(QWidget* parent = nullptr);

  // What the fields hold now.
  publish::PublishSettings Values() const;
  // The problem shown under the fields; empty while there is none.
  QString Problem() const;

  // Stores the values when they are usable (or publishing is switched off) and closes; otherwise
  // shows the problem, puts the cursor in the field to correct and stays open.
  void accept() override;

 private:
  QLineEdit* FileField(int id, const QString& title, const QString& filter);
  void Show(const publish::PublishSettings& values);
  void EnableFields();
  // The first problem of the values in words and the field to correct; empty when none.
  std::pair<QString, QWidget*> Check(const publish::PublishSettings& values) const;

  QCheckBox* on_;
  QWidget* fields_;
  QLineEdit* broker_;
  QLineEdit* site_;
  QLineEdit* instrument_;
  QLineEdit* user_;
  QLineEdit* passwordFile_;
  QLineEdit* caFile_;
  QLineEdit* certificate_;
  QLineEdit* key_;
  QCheckBox* insecure_;
  QLabel* problem_;
};

// Opens the dialog over parent (modal); true when new settings were stored.
bool RunPublishingDialog(QWidget* parent);

}  // namespace ostrimo::ui
