// The certificate tool's whole job against a private CUPS server (started by
// run-cups-check.sh): a fresh name table, "导入数据" of a workbook, "预览打印",
// the preview's print button, the print dialog with the queue chosen, OK.
// The script then reads the job that arrived in the spool.
//
//   tool_print_check <queue> <work folder> <workbook.xls>
//
// Prints one line per page the preview showed ("page N NAME") and "printed"
// when the print command returned; exit code 0 when everything ran.
// With LUMENO_SCREENSHOT_DIR set, pictures of the main window, the preview
// and the print dialog are saved there.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <string>
#include <vector>

#include "lumenoMainForm.h"
#include "lumenoNameTable.h"
#include "rvlClassRegistry.h"
#include "rvlCupsPrintSystem.h"
#include "rvlEngine.h"
#include "rvlFonts.h"
#include "rvlPage.h"
#include "rvlPreviewForm.h"
#include "rvlPreviewPages.h"
#include "rvlPrintDialog.h"
#include "rvlPrinter.h"
#include "rvlReport.h"
#include "rvlViews.h"
#include "rvs_languages.h"

namespace {

class Messages : public TMessageBoxHook {
 public:
  void ShowMessageBox(const std::string& text, TMessageBoxKind) override {
    std::printf("message: %s\n", text.c_str());
  }
};

void Shot(QWidget* w, const char* name) {
  const QByteArray dir = qgetenv("LUMENO_SCREENSHOT_DIR");
  if (dir.isEmpty() || !w) return;
  w->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromUtf8(name)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: tool_print_check QUEUE FOLDER WORKBOOK\n");
    return 2;
  }
  const QString queue = QString::fromLocal8Bit(argv[1]);
  const std::string workbook = argv[3];
  QApplication app(argc, argv);
  TrvlFontService::Instance().InstallDefaultTable();
  RegisterAll();
  RegisterBuiltInLanguages();
  InstallEngine();
  InstallPrinting(CreateCupsPrintSystem(PaperTable()));
  InstallPrintDialogs();
  InstallPreviewWindows();
  QDir::setCurrent(QString::fromLocal8Bit(argv[2]));
  lumeno::CreateNameDatabase("zhengshu.mdb");

  Messages messages;
  TForm1 form(&messages);
  form.TemplatePath = QStringLiteral(LUMENO_SOURCE_DIR "/app/zhengshu.rvt");
  form.show();
  form.OpenDialog1->SetExecutor([&workbook](TOpenDialog& d) {
    d.FileName = QString::fromStdString(workbook);
    return true;
  });
  form.Button4->click();
  Shot(&form, "main-window.png");

  bool printed = false, chosen = false;
  // The print dialog: the queue chosen by name, then OK.
  QTimer dialogs;
  QObject::connect(&dialogs, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = dynamic_cast<TrvlPrintDialog*>(w);
      if (!dialog || !dialog->isVisible()) continue;
      const int at = dialog->PrintersCB->findText(queue, Qt::MatchStartsWith);
      if (at >= 0) {
        dialog->PrintersCB->setCurrentIndex(at);
        chosen = true;
      }
      Shot(dialog, "print-dialog.png");
      dialog->OKB->click();
    }
  });
  dialogs.start(50);
  // The preview: once built, its pages are listed and printed.
  QTimer previews;
  QObject::connect(&previews, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* preview = dynamic_cast<TrvlPreviewForm*>(w);
      if (!preview || !preview->isVisible() || preview->Preview->Building() || preview->Preview->PageCount() == 0)
        continue;
      previews.stop();
      TrvlCustomPreviewPages& pages = form.rvlReport1->PreviewPages();
      for (int i = 0; i < pages.Count(); ++i)
        if (TrvlReportPage* page = pages.GetPage(i))
          if (auto* memo = dynamic_cast<TrvlMemoView*>(page->FindObject("Memo2")))
            std::printf("page %d %s\n", i + 1, memo->Text().c_str());
      if (!qgetenv("LUMENO_SCREENSHOT_DIR").isEmpty()) {
        preview->resize(1200, 860);
        preview->Preview->SetZoomMode(zmWholePage);
        QApplication::processEvents();
        Shot(preview, "preview.png");
      }
      preview->PrintB->click();
      printed = true;
      preview->close();
    }
  });
  previews.start(50);
  form.Button1->click();
  std::printf("%s%s\n", printed ? "printed" : "not printed", chosen ? " to the chosen queue" : "");
  return printed && chosen ? 0 : 1;
}
