#include "app/GuiMain.h"

#include <QApplication>
#include <cstdio>

#include "config/ConfigurationReader.h"
#include "instrument/CPelcorDoc.h"
#include "ui/controls/UserPrompts.h"
#include "ui/shell/CPelcorApp.h"
#include "ui/view/CPelcorView.h"

namespace ostrimo::app {

int RunGui(int argc, char** argv, const GuiOptions& options) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Ostrimo");
  QApplication::setApplicationDisplayName("Ostrimo");
  QApplication::setApplicationVersion("1.0.47");
  config::SetParseErrorReporter([](const std::string& message) {
    ui::MessageBox(QApplication::activeWindow(), message, ui::BoxButtons::Ok, ui::BoxIcon::Error);
  });

  ui::DocTemplate docTemplate;
  const ui::ViewOptions viewOptions{options.simulate};
  docTemplate.createView = [viewOptions](std::unique_ptr<instrument::CPelcorDoc> doc,
                                         data::SoundPlayer* sound) {
    return new ui::CPelcorView(std::move(doc), sound, viewOptions);
  };
  docTemplate.initialUpdate = [](QWidget* view, const std::string& file) {
    return static_cast<ui::CPelcorView*>(view)->OnInitialUpdate(file);
  };
  int code = 1;
  {
    ui::CPelcorApp app(std::move(docTemplate));
    if (!app.InitInstance(options.file)) {
      std::fprintf(stderr, "ostrimo: cannot open the configuration %s\n", options.file.c_str());
    } else {
      code = QApplication::exec();
    }
  }
  config::SetParseErrorReporter(nullptr);
  return code;
}

}  // namespace ostrimo::app
