// SPDX-License-Identifier: GPL-3.0-or-later
// A configuration edited on every setup page that edits one, saved, and read back by a fresh
// start of the application: each page shows its edit again, and saving once more writes the
// same file.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <functional>
#include <map>

#include "GuiTestSupport.h"
#include "instrument/CPelcorDoc.h"
#include "platform/MessageCatalogue.h"
#include "support/EventLoop.h"
#include "support/FileBytes.h"
#include "ui/controls/Combos.h"
#include "ui/controls/ControlId.h"
#include "ui/pages/CComSetupPage.h"
#include "ui/pages/CConfigurationPage.h"
#include "ui/pages/CSetupPages.h"
#include "ui/pages/CalibrationIds.h"
#include "ui/pages/CommunicationsIds.h"
#include "ui/pages/ConfigFileDialogs.h"
#include "ui/pages/DiagnosticsIds.h"
#include "ui/pages/MassTableIds.h"
#include "ui/pages/OperatingIds.h"
#include "ui/pages/PageIds.h"
#include "ui/pages/PageStrings.h"
#include "ui/pages/ScanningIds.h"
#include "ui/shell/CChildFrame.h"
#include "ui/shell/CMainFrame.h"
#include "ui/shell/CPelcorApp.h"
#include "ui/shell/MainFrameIds.h"
#include "ui/view/CPelcorView.h"

using namespace ostrimo;
using namespace ostrimo::platform;
using ui::CPelcorView;
using ui::FindById;

using test::ReadAll;

namespace {

const QString kExample = QStringLiteral(OSTRIMO_SOURCE_DIR "/examples/mass-sweep.cfg");

// What two saves of the same configuration must have in common. Left out: the TimeStamp and
// DateTime attribute lines (when the configuration was gathered) and the whole Outputs element
// (the controller's read-back values, which change with every status reply).
QByteArray Comparable(QByteArray text) {
  static const QRegularExpression stamps("\r\n *(TimeStamp|DateTime)=\"[^\"]*\"");
  static const QRegularExpression outputs("<Outputs\r\n[^/]*/>");
  QString s = QString::fromLatin1(text);
  s.remove(stamps);
  s.remove(outputs);
  return s.toLatin1();
}

// Every attribute of a configuration file by its place: "Element/Child@Attribute" -> its text.
std::map<std::string, std::string> Attributes(const QByteArray& text) {
  std::map<std::string, std::string> out;
  std::vector<std::string> path;
  QXmlStreamReader xml(text);
  while (!xml.atEnd()) {
    const auto token = xml.readNext();
    if (token == QXmlStreamReader::StartElement) {
      path.push_back((path.empty() ? "" : path.back() + "/") + xml.name().toString().toStdString());
      for (const auto& a : xml.attributes()) {
        out[path.back() + "@" + a.name().toString().toStdString()] =
            a.value().toString().toStdString();
      }
    } else if (token == QXmlStreamReader::EndElement) {
      path.pop_back();
    }
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return out;
}

// One field of one page: how the user changes it, what the page shows afterwards, and the
// attribute line the saved file holds for it.
struct Edit {
  const char* what;
  int page;
  std::function<void(QWidget* page)> change;
  std::function<QString(QWidget* page)> shown;
  QString expectedShown;
  QByteArray savedLine;
};

template <class T>
T* In(QWidget* page, int id) {
  T* control = FindById<T>(page, id);
  EXPECT_NE(control, nullptr) << "control " << id;
  return control;
}

std::function<void(QWidget*)> Type(int id, const char* text) {
  return [id, text](QWidget* page) { In<QLineEdit>(page, id)->setText(text); };
}
std::function<QString(QWidget*)> TextOf(int id) {
  return [id](QWidget* page) { return In<QLineEdit>(page, id)->text(); };
}
std::function<void(QWidget*)> Pick(int id, const char* item) {
  return [id, item](QWidget* page) {
    auto* combo = In<QComboBox>(page, id);
    const int index = combo->findText(item);
    ASSERT_GE(index, 0) << item;
    combo->setCurrentIndex(index);
  };
}
std::function<QString(QWidget*)> ChoiceOf(int id) {
  return [id](QWidget* page) { return In<QComboBox>(page, id)->currentText(); };
}

class SavedConfigurationTest : public ::testing::Test {
 protected:
  SavedConfigurationTest() { test::ClearSettings(); }
  ~SavedConfigurationTest() override {
    app_.reset();
    test::ClearSettings();
  }
  // Starts the application on the simulated controller with file, as `ostrimo --simulate file`
  // does, and waits for the first sweep (which brings the controller's serial number).
  // Without simulate, no controller answers: the window shows what the file holds.
  void Start(const QString& file, bool simulate = true) {
    ui::DocTemplate t;
    t.createView = [simulate](std::unique_ptr<instrument::CPelcorDoc> doc,
                              data::SoundPlayer* sound) {
      return new CPelcorView(std::move(doc), sound, ui::ViewOptions{simulate});
    };
    t.initialUpdate = [](QWidget* view, const std::string& f) {
      return static_cast<CPelcorView*>(view)->OnInitialUpdate(f);
    };
    app_ = std::make_unique<ui::CPelcorApp>(std::move(t));
    ASSERT_TRUE(app_->InitInstance(file.toStdString()));
    if (!simulate) {
      test::ProcessEvents();
      return;
    }
    ASSERT_TRUE(test::WaitFor([&] { return View()->Sweeps() >= 1; }, 30000))
        << "no sweep from the simulated controller";
  }
  CPelcorView* View() {
    return static_cast<CPelcorView*>(app_->MainFrame()->ChildFrames().at(0)->View());
  }
  ui::CSetupPage* Page(int id) {
    ui::CSetupPages* pages = View()->SetupPages();
    for (int i = 0; i < pages->PageCount(); ++i) {
      if (pages->PageAt(i)->PageId() == id) return pages->PageAt(i);
    }
    ADD_FAILURE() << "no page " << id;
    return nullptr;
  }
  int RequestSave() {
    int saved = -1;
    SendMessage(Page(ui::page::kConfiguration), UWM_REQUEST_SAVE, reinterpret_cast<WParam>(&saved));
    return saved;
  }
  // The first problem any page reports, as "page: message id", or empty.
  std::string Problems() {
    std::string out;
    ui::CSetupPages* pages = View()->SetupPages();
    for (int i = 0; i < pages->PageCount(); ++i) {
      if (const int problem = pages->PageAt(i)->ComputeValidity()) {
        out += std::to_string(pages->PageAt(i)->PageId()) + ": " + std::to_string(problem) + " ";
      }
    }
    return out;
  }

  QTemporaryDir dir_;
  std::unique_ptr<ui::CPelcorApp> app_;
};

}  // namespace

TEST_F(SavedConfigurationTest, EveryPageShowsItsEditAfterASaveAndAFreshStart) {
  namespace page = ui::page;
  const QString path = dir_.filePath("unit.cfg");
  const QString dataFile = dir_.filePath("sweeps.csv");
  ASSERT_TRUE(QFile::copy(kExample, path));
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

  const Edit edits[] = {
      {"description", page::kConfiguration,
       [](QWidget* p) {
         In<QPlainTextEdit>(p, ui::CConfigurationPage::kDescription)
             ->setPlainText("Chamber B after the bake-out");
       },
       [](QWidget* p) {
         return In<QPlainTextEdit>(p, ui::CConfigurationPage::kDescription)->toPlainText();
       },
       "Chamber B after the bake-out", "      Description=\"Chamber B after the bake-out\"\r\n"},
      {"link kind", page::kCommunications,
       [](QWidget* p) {
         auto* kind = In<ui::CIDCombo>(p, ui::kIdConnectionType);
         kind->setCurrentIndex(kind->findData(ui::kSlowLocalPort));
       },
       [](QWidget* p) {
         return QString::number(In<ui::CIDCombo>(p, ui::kIdConnectionType)->SelectedData());
       },
       QString::number(ui::kSlowLocalPort), "      CommunicationsType=\"2\"\r\n"},
      {"data file", page::kRecordData,
       [&dataFile](QWidget* p) {
         In<QRadioButton>(p, 1202)->click();  // one file
         In<QLineEdit>(p, 1204)->setText(dataFile);
       },
       TextOf(1204), dataFile, "      FileName=\"" + dataFile.toUtf8() + "\"\r\n"},
      {"high mass", page::kScanning, Type(ui::scanning::kHighMass, "80"),
       TextOf(ui::scanning::kHighMass), "80", "      HighMass=\"80\"\r\n"},
      {"focus 1", page::kOperating, Type(ui::operating::kFocus1, "-30"),
       TextOf(ui::operating::kFocus1), "-30", "      Focus1=\"-30\"\r\n"},
      {"low mass resolution", page::kCalibration, Type(ui::calibration::kLowResolution, "1750"),
       TextOf(ui::calibration::kLowResolution), "1750", "      LowCalResolution=\"1750\"\r\n"},
      {"RF settle time", page::kDiagnostics, Type(ui::diagnostics::kIdRfSettleTime, "60"),
       TextOf(ui::diagnostics::kIdRfSettleTime), "60", "      RFSettleTime=\"60\"\r\n"},
      {"samples", page::kMassTable, Type(ui::masstable::kSamples, "250"),
       TextOf(ui::masstable::kSamples), "250", "      Samples=\"250\"\r\n"},
      {"background colour", page::kPlot, Pick(1152, "Navy"), ChoiceOf(1152), "Navy",
       "      BkColor=\"Navy\"\r\n"},
      {"date picture", page::kPrinting, Pick(1196, "dd-MMM-yyyy"), ChoiceOf(1196), "dd-MMM-yyyy",
       "      DateFormat=\"dd-MMM-yyyy\"\r\n"},
  };

  Start(path);
  ASSERT_EQ(Problems(), "");
  // The diagnostics fields open to the first unlock word typed on the calibration page.
  In<QLineEdit>(Page(page::kCalibration), ui::calibration::kUnlock)->setText("quelby");
  View()->SetupPages()->SelectPageById(page::kDiagnostics, 0);
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.what);
    QWidget* p = Page(e.page);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(e.shown(p), e.expectedShown);  // an edit, not the value the file has already
    e.change(p);
    EXPECT_EQ(e.shown(p), e.expectedShown);
  }
  test::ProcessEvents();
  EXPECT_EQ(Problems(), "");

  test::MessageBoxRecorder boxes(ui::kAnswerNo);
  ASSERT_EQ(RequestSave(), 1);
  EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
  const QByteArray first = ReadAll(path);
  for (const Edit& e : edits) EXPECT_TRUE(first.contains(e.savedLine)) << e.savedLine.data();

  app_.reset();
  Start(path);
  EXPECT_EQ(Problems(), "");
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.what);
    EXPECT_EQ(e.shown(Page(e.page)), e.expectedShown);
  }
  ASSERT_EQ(RequestSave(), 1);
  EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
  const QByteArray second = ReadAll(path);
  EXPECT_EQ(Comparable(second).toStdString(), Comparable(first).toStdString());
  // The rule leaves out only those lines: the file still names the unit and its read-backs
  // still differ only inside the element left out.
  EXPECT_TRUE(Comparable(first).contains("      Model=\"200\"\r\n"));
  EXPECT_FALSE(Comparable(first).contains("TimeStamp"));
  EXPECT_FALSE(Comparable(first).contains("<Outputs"));
}

// Each example loads into pages that accept every value it holds, so saving it at once writes
// the same values back.
TEST_F(SavedConfigurationTest, EveryExampleSavesWhatItRead) {
  // Rewritten by every save: the file's own name and when it was saved. The controller's
  // read-backs are no page's.
  const auto leftOut = [](const std::string& place) {
    return place.ends_with("@Filename") || place.ends_with("@TimeStamp") ||
           place.ends_with("@DateTime") || place.find("/Outputs@") != std::string::npos;
  };
  const QDir examples(QStringLiteral(OSTRIMO_SOURCE_DIR "/examples"));
  const QStringList names = examples.entryList({"*.cfg"}, QDir::Files, QDir::Name);
  ASSERT_FALSE(names.isEmpty());
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    const QString path = dir_.filePath(name);
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(examples.filePath(name), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const auto read = Attributes(ReadAll(path));
    ASSERT_FALSE(read.empty());

    app_.reset();
    // Yes: the save goes ahead although the file's serial port may be missing on this machine.
    test::MessageBoxRecorder boxes(ui::kAnswerYes);
    Start(path, false);
    std::string problems = Problems();
    const std::string noPort = std::to_string(ui::page::kCommunications) + ": " +
                               std::to_string(ui::kValidityPortUnusable) + " ";
    if (const auto at = problems.find(noPort); at != std::string::npos)
      problems.erase(at, noPort.size());
    EXPECT_EQ(problems, "");
    ASSERT_EQ(RequestSave(), 1);
    const auto saved = Attributes(ReadAll(path));
    for (const auto& [place, value] : read) {
      if (leftOut(place)) continue;
      const auto found = saved.find(place);
      if (found == saved.end()) {
        ADD_FAILURE() << place << " not saved";
      } else {
        EXPECT_EQ(found->second, value) << place;
      }
    }
  }
}

// The simulated controller is this session's choice, not the file's: saving, from the File menu
// too, keeps the port the file names.
TEST_F(SavedConfigurationTest, SavingASimulatedSessionKeepsTheFilesPort) {
  const QString path = dir_.filePath("sweep.cfg");
  ASSERT_TRUE(QFile::copy(kExample, path));
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  const auto port = [](const QString& file) {
    for (const auto& [place, value] : Attributes(ReadAll(file))) {
      if (place.ends_with("/CommunicationParameters@Port")) return value;
    }
    return std::string("(none)");
  };
  const std::string filePort = port(path);
  ASSERT_EQ(filePort, "/dev/ttyUSB0");
  test::MessageBoxRecorder boxes(ui::kAnswerYes);
  Start(path);
  ui::CMainFrame* frame = app_->MainFrame();
  QAction* save = frame->Action(ui::kCmdFileSaveConfiguration);
  QAction* saveAs = frame->Action(ui::kCmdFileSaveConfigurationAs);
  ASSERT_NE(save, nullptr);
  ASSERT_NE(saveAs, nullptr);
  frame->MdiArea()->setActiveSubWindow(frame->ChildFrames().at(0));
  ASSERT_TRUE(save->isEnabled());
  auto* description = FindById<QPlainTextEdit>(Page(ui::page::kConfiguration),
                                               ui::CConfigurationPage::kDescription);
  description->setPlainText("saved from the menu");
  save->trigger();
  EXPECT_TRUE(ReadAll(path).contains("saved from the menu"));
  EXPECT_EQ(port(path), filePort);
  const QString other = dir_.filePath("other.cfg");
  ui::SetSaveConfigurationHandler([&](QWidget*, const QString&) { return other; });
  saveAs->trigger();
  ui::SetSaveConfigurationHandler({});
  EXPECT_EQ(port(other), filePort);
  EXPECT_EQ(FindById<QLineEdit>(Page(ui::page::kConfiguration), ui::CConfigurationPage::kFileName)
                ->text(),
            other);
}
