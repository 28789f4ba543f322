#include "lumenoMainForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <exception>

#include "lumenoDataFolder.h"
#include "lumenoGlyphWarning.h"
#include "lumenoQtMessages.h"
#include "rvlDBSet.h"
#include "rvlDesignerHooks.h"
#include "rvlFonts.h"
#include "rvlGlyphCheck.h"
#include "rvlReport.h"
#include "rvlRes.h"

namespace {
// The window's client area, designed at 96 dots per inch.
constexpr int kClientWidth = 347;
constexpr int kClientHeight = 182;
}  // namespace

QFont TForm1::FormFont() {
  QFont font(QString::fromStdString(TrvlFontService::Instance().ResolvedFamily("宋体")));
  font.setPixelSize(12);  // a height of -12: the characters are 12 pixels high
  return font;
}

TForm1::TForm1(TMessageBoxHook* messages, QWidget* parent, const std::optional<TrvlConnectionSettings>& where)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  if (!messages) ownMessages_ = std::make_unique<TQtMessageBoxes>(this);
  messages_ = messages ? messages : ownMessages_.get();
  setWindowTitle(QStringLiteral("LumenoV1.0"));
  setFixedSize(kClientWidth, kClientHeight);
  setFont(FormFont());

  Adoquery1 = where ? lumeno::CreateNameQuery(*where) : lumeno::CreateNameQuery();
  names_ = std::make_unique<lumeno::TNameTableController>(*Adoquery1, *messages_);
  OpenQuery();

  DBGrid1 = new TDBGrid(*Adoquery1, {{lumeno::kNameField, QStringLiteral("姓名"), 64}}, this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setGeometry(8, 16, 105, 161);
  Button5 = MakeButton(QStringLiteral("清除数据"), 144, 40, &TForm1::Button5Click);
  Button4 = MakeButton(QStringLiteral("导入数据"), 232, 40, &TForm1::Button4Click);
  Button3 = MakeButton(QStringLiteral("统计数据"), 144, 72, &TForm1::Button3Click);
  Button2 = MakeButton(QStringLiteral("设计报表"), 232, 72, &TForm1::Button2Click);
  Button1 = MakeButton(QStringLiteral("预览打印"), 144, 104, &TForm1::Button1Click);
  btn1 = MakeButton(QStringLiteral("退出软件"), 232, 104, &TForm1::btn1Click);
  Button5->setObjectName(QStringLiteral("Button5"));
  Button4->setObjectName(QStringLiteral("Button4"));
  Button3->setObjectName(QStringLiteral("Button3"));
  Button2->setObjectName(QStringLiteral("Button2"));
  Button1->setObjectName(QStringLiteral("Button1"));
  btn1->setObjectName(QStringLiteral("btn1"));
  QWidget::setTabOrder(DBGrid1, Button5);
  QWidget::setTabOrder(Button5, Button4);
  QWidget::setTabOrder(Button4, Button3);
  QWidget::setTabOrder(Button3, Button2);
  QWidget::setTabOrder(Button2, Button1);
  QWidget::setTabOrder(Button1, btn1);

  Label1 = new QLabel(QStringLiteral("Lumeno 开发组制作\n2026年12月完成"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(144, 144, 138, 24);
  QPalette blue = Label1->palette();
  blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
  Label1->setPalette(blue);

  OpenDialog1 = std::make_unique<TOpenDialog>(this);
  OpenDialog1->Filter = QStringLiteral("*.XLS|*.xls");
  OpenDialog1->DefaultExt = QStringLiteral("*.xls");
  CreateReport();
  CentreOnDesktop();
}

TForm1::~TForm1() {
  // The report reads the query through its data source; the grid listens to
  // the query: both go first.
  rvlReport1.reset();
  rvlDBDataset1.reset();
  delete DBGrid1;
  DBGrid1 = nullptr;
}

// The report and its data source as the window holds them: the data source
// "rvlDBDataset1" on the name query, and the report's settings.
void TForm1::CreateReport() {
  const lumeno::TTemplateLocation found =
      lumeno::FindTemplate(QDir::currentPath().toStdString(), QCoreApplication::applicationDirPath().toStdString());
  TemplatePath = QString::fromStdString(found.Path);
  TemplateSavePath = QString::fromStdString(found.SavePath);
  rvlDBDataset1 = std::make_unique<TrvlDBDataset>();
  rvlDBDataset1->SetName("rvlDBDataset1");
  rvlDBDataset1->SetUserName("rvlDBDataset1");
  rvlDBDataset1->CloseDataSource = false;
  rvlDBDataset1->BCDToCurrency = false;
  rvlDBDataset1->DataSource = [this] { return Adoquery1.get(); };
  rvlReport1 = std::make_unique<TrvlReport>();
  TrvlReport& r = *rvlReport1;
  r.Version = "4.8.27";
  r.DotMatrixReport = false;
  r.IniFile = "\\Software\\Ravelsoft";
  r.PreviewOptions.Buttons = kDefaultPreviewButtons;
  r.PreviewOptions.Zoom = 1.0;
  r.PrintOptions.Printer = TrvlResources::Instance().Get("prDefault");
  r.PrintOptions.PrintOnSheet = 0;
  r.ScriptLanguage = "PascalScript";
  r.ScriptText = "begin\r\n\r\nend.";
  r.AddDataSet(rvlDBDataset1.get());
}

void TForm1::LoadTemplate() {
  // Once the designer has saved the user's copy, that copy is the template.
  if (!TemplateSavePath.isEmpty() && QFileInfo(TemplateSavePath).isFile()) {
    TemplatePath = TemplateSavePath;
    TemplateSavePath.clear();
  }
  TrvlReport& r = *rvlReport1;
  r.Clear();
  r.LoadFromFile(TemplatePath.toStdString(), false);
  if (!TemplateSavePath.isEmpty()) r.SetFileName(TemplateSavePath.toStdString());
  // The data source belongs to the window: a template names it, and one
  // that does not still finds it in the list.
  r.AddDataSet(rvlDBDataset1.get());
}

QPushButton* TForm1::MakeButton(const QString& caption, int left, int top, void (TForm1::*handler)()) {
  auto* b = new QPushButton(caption, this);
  b->setGeometry(left, top, 75, 25);
  b->setAutoDefault(false);
  connect(b, &QPushButton::clicked, this, [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
  return b;
}

void TForm1::Guarded(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& e) {
    messages_->ShowMessageBox(e.what(), TMessageBoxKind::mkError);
  } catch (...) {
    messages_->ShowMessageBox("Unknown error", TMessageBoxKind::mkError);
  }
}

void TForm1::OpenQuery() {
  try {
    Adoquery1->Open();
  } catch (const std::exception& e) {
    // Shown once the message loop runs, over the window; each command tries
    // to open the table again and shows the same failure while it lasts.
    std::string message = e.what();
    QTimer::singleShot(0, this, [this, message] { messages_->ShowMessageBox(message, TMessageBoxKind::mkError); });
  }
}

void TForm1::CentreOnDesktop() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect desktop = screen->geometry();
  move(desktop.center() - QPoint(kClientWidth / 2, kClientHeight / 2));
}

// Preview and print: the template (see lumeno::FindTemplate), built from
// the name table and shown in the preview window, from which the user prints.
// Characters no installed font draws are listed first: the user prints
// anyway or goes back to correct the names.
void TForm1::Button1Click() {
  LoadTemplate();
  bool built = false;
  const std::vector<TrvlMissingGlyph> missing = lumeno::BuildAndCheckGlyphs(*rvlReport1, built);
  const TrvlResources& res = TrvlResources::Instance();
  if (!missing.empty() &&
      !messages_->AskWarning(lumeno::MissingGlyphWarning(missing), res.Get("clPrintAnyway"), res.Get("clCancel")))
    return;
  rvlReport1->ShowBuiltReport();
}

// Design: the same template opened in the designer, modally.
void TForm1::Button2Click() {
  LoadTemplate();
  if (!DesignerAvailable()) {
    messages_->ShowMessageBox(TrvlResources::Instance().Get("clDesignerNotAvailable"), TMessageBoxKind::mkInformation);
    return;
  }
  rvlReport1->OpenDesigner(true, false);
}

void TForm1::Button3Click() { names_->Count(); }

void TForm1::Button4Click() {
  if (!OpenDialog1->Execute()) return;
  names_->Import(OpenDialog1->FileName.toStdString());
}

void TForm1::Button5Click() { names_->Clear(); }

void TForm1::btn1Click() { close(); }
