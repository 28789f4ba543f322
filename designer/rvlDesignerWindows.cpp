/*
 * Keeps at most one designer window per report and exposes the open functions that
 * InstallDesignerWindows hands to the report hooks. Run creates the form, records it by report
 * address and removes the record when the form is destroyed. A modal run waits in a local event
 * loop until that destruction. InstallQtTranslation loads the toolkit's own translation once per
 * process.
 */
#include "rvlDesignerWindows.h"

#include "rvlConnEditor.h"

#include "rvlDesignerHooks.h"
#include <QApplication>
#include <QEventLoop>
#include <QLibraryInfo>
#include <QTranslator>
#include <QPointer>
#include <map>

#include "rvlDesignerForm.h"
#include "rvlReport.h"

namespace {
// The open designer windows by the report they edit.
std::map<const TrvlReport*, QPointer<TrvlDesignerForm>>& OpenWindows() {
  // QPointer turns null when its form is destroyed, so an entry whose erase has not happened yet
  // still reads as closed.
  static std::map<const TrvlReport*, QPointer<TrvlDesignerForm>> windows;
  return windows;
}

bool Run(TrvlReport& report, bool modal, bool preview) {
  // A second request on a report that already has a window opens nothing and answers false.
  if (DesignerWindowOpen(report)) return false;
  auto* form = new TrvlDesignerForm(report, preview);
  // With delete-on-close, closing the window destroys the form; that destruction both erases the
  // registry entry and ends a modal loop.
  form->setAttribute(Qt::WA_DeleteOnClose, true);
  OpenWindows()[&report] = form;
  // The lambda captures the report's address rather than the form, so the erase still finds the
  // key while the form is being destroyed.
  QObject::connect(form, &QObject::destroyed, [r = &report] { OpenWindows().erase(r); });
  if (!modal) {
    form->show();
    return false;
  }
  form->setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  QObject::connect(form, &QObject::destroyed, &loop, &QEventLoop::quit);
  form->show();
  // The loop blocks until the form is gone; report.Modified is then read from the report itself,
  // which must outlive the window.
  loop.exec();
  return report.Modified;
}
}  // namespace

bool OpenDesignerWindow(TrvlReport& report, bool modal, bool /*mdiChild*/) { return Run(report, modal, false); }

bool DesignerWindowOpen(const TrvlReport& report) {
  auto it = OpenWindows().find(&report);
  // A report counts as open only when it has an entry and that entry's pointer is still non-null.
  return it != OpenWindows().end() && it->second;
}

bool OpenPreviewDesignerWindow(TrvlReport& report) { return Run(report, true, true); }

void InstallDesignerWindows() {
  SetDesignerHooks({OpenDesignerWindow, DesignerWindowOpen, OpenPreviewDesignerWindow});
  // The "..." of the connection dialog: QtSql connection strings.
  SetConnectionEditHook([](std::string& text) { return EditSqlConnectionString(text, QApplication::activeWindow()); });
}

bool InstallQtTranslation() {
  static bool installed = false;
  // After one success the cached true is returned; without a QApplication it answers false and
  // installs nothing.
  if (installed || !qApp) return installed;
  // The translator is parented to qApp, so the application object deletes it.
  auto* translator = new QTranslator(qApp);
  if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    // A failed load leaves `installed` false, so a later call tries again.
    return false;
  }
  installed = QCoreApplication::installTranslator(translator);
  return installed;
}
