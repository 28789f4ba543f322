#include "lumenoMainForm.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <exception>

#include "lumenoQtMessages.h"
#include "rvlFonts.h"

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
  CentreOnDesktop();
}

TForm1::~TForm1() {
  // The grid listens to the query: it goes first.
  delete DBGrid1;
  DBGrid1 = nullptr;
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

// The report commands arrive with the report object; until then the buttons
// do nothing.
void TForm1::Button1Click() {}
void TForm1::Button2Click() {}

void TForm1::Button3Click() { names_->Count(); }

void TForm1::Button4Click() {
  if (!OpenDialog1->Execute()) return;
  names_->Import(OpenDialog1->FileName.toStdString());
}

void TForm1::Button5Click() { names_->Clear(); }

void TForm1::btn1Click() { close(); }
