// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The first setup page of a sensor window, where its configuration meets its file: the unit's
// model and serial number, the file name, a description, the window's caption and the internal
// date, and Open, Save and Save As. It loads the file of the last session when the window
// starts, keeps the window's title, and marks the configuration as differing from its file
// once changes have been applied on any page. GUI thread.

#include <QString>
#include <functional>
#include <string>

#include "platform/FileIdentity.h"
#include "ui/pages/CSetupPage.h"
#include "ui/pages/PageFields.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace ostrimo::config {
struct LoadProblem;
}

namespace ostrimo::ui {

class ValidityLabel;

class CConfigurationPage : public CSetupPage {
  Q_OBJECT
 public:
  static constexpr int kTemplateId = 137;
  // Control ids.
  static constexpr int kModel = 1159;
  static constexpr int kSerial = 1160;
  static constexpr int kFileName = 1065;
  static constexpr int kDescription = 1066;
  static constexpr int kCaption = 1068;
  static constexpr int kInternalDate = 1067;
  static constexpr int kOpen = 1069;
  static constexpr int kSave = 1011;
  static constexpr int kSaveAs = 1012;
  static constexpr int kWarning = 1199;

  explicit CConfigurationPage(QWidget* parent = nullptr);

  // Called with every configuration read from a file, before it reaches the pages (the sensor
  // view puts in what its session replaces, such as the simulated controller's port).
  using LoadHook = std::function<void(config::SensorConfiguration&)>;
  void SetLoadHook(LoadHook hook) { loadHook_ = std::move(hook); }
  // Fills a configuration about to be gathered for saving with what no page holds (the blocks
  // of the file loaded last), so that a save keeps them.
  void SetSaveBase(LoadHook base) { saveBase_ = std::move(base); }

  // The buttons: Open asks to save a changed configuration first; Save and SaveAs return 1 when
  // the file was written.
  void Open();
  int Save();
  int SaveAs();

  // The configuration page, among those in scope's top-level window other than except, whose
  // loaded file is the file path leads to (the same file by device and inode, whatever its
  // name); null when none has it.
  static CConfigurationPage* HolderOf(const QWidget* scope, const std::string& path,
                                      const CConfigurationPage* except = nullptr);

  bool FileLoaded() const { return fileLoaded_; }
  bool FileOk() const { return fileOk_; }
  bool DiffersFromFile() const { return differs_; }
  QString WarningText() const;
  QString FileName() const;

  void UpdatePage() override;
  std::uint32_t GetPageState() override;
  int ComputeValidity() override;
  int IsModified() override;
  void ShowValidity(int messageId) override;

 protected:
  bool OnInitDialog() override;
  void Gather(config::SensorConfiguration& out) override;
  bool Scatter(const config::SensorConfiguration& in) override;
  bool OnMessage(platform::MessageEvent& m) override;

 private:
  void MakeControls();
  void BindFields();
  void LoadAtStartUp(int* result);
  // Loads name and shows the outcome (warning box, flags, the new configuration for the
  // instrument); the File Name box then holds the name as the load left it. 1 when it loaded.
  int LoadAndShow(const std::string& name);
  // Reads name into a fresh configuration and scatters it to all pages; empties name when the
  // file could not be opened. 1 on success.
  int LoadFile(std::string& name, config::LoadProblem& problem);
  int SaveToFileName();
  // False when the user chose not to save a configuration that some page holds invalid.
  bool AcceptInvalidPages();
  void ModelInfo(unsigned serial, unsigned model);
  void CaptionRequest();
  void CaptionEdited();
  void SetCaption(const std::string& caption);
  void ShowWarning(const QString& text);
  // Takes the page's current state as its baseline, clearing its own modified flag.
  void TakeBaseline();
  QString FrameTitle() const;

  QLineEdit* model_ = nullptr;
  QLineEdit* serial_ = nullptr;
  QLineEdit* fileName_ = nullptr;
  QPlainTextEdit* description_ = nullptr;
  QLineEdit* caption_ = nullptr;
  QLineEdit* internalDate_ = nullptr;
  QPushButton* open_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* saveAs_ = nullptr;
  QPlainTextEdit* warning_ = nullptr;
  ValidityLabel* validity_ = nullptr;
  PageFields fields_;

  bool fileLoaded_ = true;
  // The file last loaded or saved, as it was then: Save never writes through a replacement.
  platform::FileIdentity identity_;
  bool fileOk_ = true;
  bool differs_ = false;
  bool rebaselining_ = false;
  QString initialTitle_;
  bool captionRequested_ = false;
  LoadHook loadHook_;
  LoadHook saveBase_;
  // The port the last file loaded names, and what the load hook put in its place for this
  // session (the simulated controller): a save writes the file's port back unless the user
  // chose another one.
  std::string filePort_;
  std::string sessionPort_;
};

}  // namespace ostrimo::ui
