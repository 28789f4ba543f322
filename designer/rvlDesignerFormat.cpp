// The designer window's format toolbars (text and frame), whose controls all
// go through one handler that changes every selected object not marked
// rfDontModify and whose state follows the selection; the align palette;
// find and replace over text objects.
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <memory>

#include "rvlSyntaxMemo.h"
#include "rvlBand.h"
#include "rvlDesignerForm.h"
#include "rvlFrame.h"
#include "rvlFrameEditor.h"
#include "rvlHighlightEditor.h"
#include "rvlImages.h"
#include "rvlMessageBox.h"
#include "rvlObjectInspector.h"
#include "rvlPage.h"
#include "rvlPropertyRows.h"
#include "rvlReport.h"
#include "rvlRes.h"
#include "rvlSettings.h"
#include "rvlStyles.h"
#include "rvlViews.h"
#include "rvs_floattext.h"

namespace {

std::string Res(const std::string& key) { return TrvlResources::Instance().Get(key); }
QString QRes(const std::string& key) { return QString::fromStdString(Res(key)); }
QString QRes(int key) { return QString::fromStdString(TrvlResources::Instance().Get(key)); }

// Find and replace: the question before one replacement (mrYes, mrNo,
// mrCancel or mrAll) and the message when nothing more is found.
int AskReplace(const QString& what) {
  // The %s in the question is replaced by the searched text; the message box result is returned as
  // it is.
  QString question = QRes("dsReplace");
  question.replace(QStringLiteral("%s"), what);
  return ShowMessageBox(TrvlMsgKind::mkConfirmation, Res("mbConfirm"), question.toStdString(),
                        mbYes | mbNo | mbCancel | mbAll);
}

void ShowNotFound(const QString& what) {
  QString message = QRes("dsTextNotFound");
  message.replace(QStringLiteral("%s"), what);
  ShowMessageBox(TrvlMsgKind::mkInformation, Res("mbInfo"), message.toStdString(), mbOK);
}

// Tags of the format controls.
enum : int {
  // ApplyFormat indexes its tables by the distance from tgBold, tgAlignLeft, tgAlignTop and
  // tgFrameTop. It also clears a text style by the number ranges up to tgFontColor and from
  // tgFrameTop to tgFrameWidth, so the numbering within each group carries meaning.
  tgFontName = 0, tgFontSize = 1, tgBold = 2, tgItalic = 3, tgUnderline = 4, tgFontColor = 5,
  tgAlignLeft = 7, tgAlignCenter = 8, tgAlignRight = 9, tgAlignBlock = 10,
  tgAlignTop = 11, tgAlignMiddle = 12, tgAlignBottom = 13,
  tgFrameTop = 20, tgFrameBottom = 21, tgFrameLeft = 22, tgFrameRight = 23, tgFrameAll = 24, tgFrameNone = 25,
  tgFillColor = 26, tgFrameColor = 27, tgFrameStyle = 28, tgFrameWidth = 29, tgRotation = 30, tgSetToGrid = 31,
  tgShadow = 32, tgStyle = 33, tgFontDialog = 43,
};

// False for a null component, which is what UpdateControls passes when zero or several objects are
// selected.
bool HasProperty(const TrvlComponent* c, const char* name) {
  return c && c->ClassInfo() && c->ClassInfo()->FindProperty(name);
}

// Text with the search text in it (case ignored unless asked for).
bool Contains(const QString& text, const QString& what, bool caseSensitive) {
  return text.contains(what, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

}  // namespace

// ------------------------------------------------------------- toolbars

void TrvlDesignerForm::CreateFormatToolbars() {
  const TrvlImageList& images = TrvlImageLists::Instance().List(TrvlImageListKind::Designer);
  // Makes a tool button whose tag is stored in its data and passed to ApplyFormat when it is
  // triggered. Triggers are ignored while UpdateControls is setting the controls.
  auto button = [&](QToolBar* bar, const char* name, int image, int tag, bool checkable, const char* hint) {
    auto* a = new QAction(QIcon(QPixmap::fromImage(images.Image(image))), QRes(hint), this);
    a->setObjectName(QString::fromLatin1(name));
    a->setCheckable(checkable);
    a->setData(tag);
    bar->addAction(a);
    connect(a, &QAction::triggered, this, [this, tag] {
      if (!updatingControls_) Guard([&] { ApplyFormat(tag); });
    });
    return a;
  };

  // The format toolbars start a new row at the top.
  addToolBarBreak(Qt::TopToolBarArea);
  QToolBar* text = addToolBar(QRes(2390));
  text->setObjectName(QStringLiteral("TextTB"));
  fontNameBox_ = new QComboBox(text);
  fontNameBox_->setObjectName(QStringLiteral("FontNameCB"));
  // Typed names are applied but not added to the list.
  fontNameBox_->setEditable(true);
  fontNameBox_->setInsertPolicy(QComboBox::NoInsert);
  fontNameBox_->setMinimumWidth(150);
  text->addWidget(fontNameBox_);
  // The box must exist before FillFontList fills it.
  FillFontList();
  // A chosen font first moves to the recent list at the top, then is applied from the box's text.
  connect(fontNameBox_, &QComboBox::activated, this, [this](int index) {
    if (updatingControls_) return;
    Guard([&] {
      ChooseRecentFont(index);
      ApplyFormat(tgFontName);
    });
  });
  fontSizeBox_ = new QComboBox(text);
  fontSizeBox_->setObjectName(QStringLiteral("FontSizeCB"));
  fontSizeBox_->setEditable(true);
  fontSizeBox_->setInsertPolicy(QComboBox::NoInsert);
  // The usual sizes; any positive whole number typed in is also accepted by ApplyFormat.
  for (int s : {5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
    fontSizeBox_->addItem(QString::number(s));
  fontSizeBox_->setMinimumWidth(50);
  text->addWidget(fontSizeBox_);
  connect(fontSizeBox_, &QComboBox::activated, this, [this] {
    if (!updatingControls_) Guard([&] { ApplyFormat(tgFontSize); });
  });
  // The form filters the line edits of both boxes.
  for (QComboBox* box : {fontNameBox_, fontSizeBox_}) box->lineEdit()->installEventFilter(this);
  button(text, "BoldB", ilDsgBold, tgBold, true, "dsBold");
  button(text, "ItalicB", ilDsgItalic, tgItalic, true, "dsItalic");
  button(text, "UnderlineB", ilDsgUnderline, tgUnderline, true, "dsUnderline");
  button(text, "FontColorB", ilDsgFontColor, tgFontColor, false, "dsFontColor");
  button(text, "FontB", ilDsgFont, tgFontDialog, false, "dsFont");
  text->addSeparator();
  styleBox_ = new QComboBox(text);
  styleBox_->setObjectName(QStringLiteral("StyleCB"));
  styleBox_->setMinimumWidth(100);
  text->addWidget(styleBox_);
  connect(styleBox_, &QComboBox::activated, this, [this] {
    if (!updatingControls_) Guard([&] { ApplyFormat(tgStyle); });
  });
  QAction* rotation = button(text, "RotationB", ilDsgRotation, tgRotation, false, "dsRotation");
  auto* angles = new QMenu(this);
  angles->setObjectName(QStringLiteral("RotationMenu"));
  for (int angle : {0, 45, 90, 180, 270})
    connect(angles->addAction(QString::number(angle) + QChar(0x00B0)), &QAction::triggered, this, [this, angle] {
      CurrentRotation = angle;
      Guard([&] { ApplyFormat(tgRotation); });
    });
  rotation->setMenu(angles);
  QAction* highlight = text->addAction(QIcon(QPixmap::fromImage(images.Image(ilDsgHighlight))),
                                       QString::fromStdString(TrvlResources::Instance().Get(4600)));
  highlight->setObjectName(QStringLiteral("HighlightB"));
  // Highlight opens its own editor instead of going through ApplyFormat.
  connect(highlight, &QAction::triggered, this, [this] { Guard([this] { EditHighlight(); }); });
  text->addSeparator();
  // Action groups are exclusive by default, so one horizontal and one vertical alignment button
  // stay checked at a time.
  auto* horizontal = new QActionGroup(this);
  auto* vertical = new QActionGroup(this);
  horizontal->addAction(button(text, "TextAlignLeftB", ilDsgTextLeft, tgAlignLeft, true, "dsAlignLeft"));
  horizontal->addAction(button(text, "TextAlignCenterB", ilDsgTextCenter, tgAlignCenter, true, "dsAlignCenter"));
  horizontal->addAction(button(text, "TextAlignRightB", ilDsgTextRight, tgAlignRight, true, "dsAlignRight"));
  horizontal->addAction(button(text, "TextAlignBlockB", ilDsgTextJustify, tgAlignBlock, true, "dsAlignBlock"));
  text->addSeparator();
  vertical->addAction(button(text, "TextAlignTopB", ilDsgVAlignTop, tgAlignTop, true, "dsAlignTop"));
  vertical->addAction(button(text, "TextAlignMiddleB", ilDsgVAlignCenter, tgAlignMiddle, true, "dsAlignMiddle"));
  vertical->addAction(button(text, "TextAlignBottomB", ilDsgVAlignBottom, tgAlignBottom, true, "dsAlignBottom"));

  QToolBar* frame = addToolBar(QRes(2391));
  frame->setObjectName(QStringLiteral("FrameTB"));
  button(frame, "FrameTopB", ilDsgFrameTop, tgFrameTop, true, "dsFrameTop");
  button(frame, "FrameBottomB", ilDsgFrameBottom, tgFrameBottom, true, "dsFrameBottom");
  button(frame, "FrameLeftB", ilDsgFrameLeft, tgFrameLeft, true, "dsFrameLeft");
  button(frame, "FrameRightB", ilDsgFrameRight, tgFrameRight, true, "dsFrameRight");
  frame->addSeparator();
  button(frame, "FrameAllB", ilDsgFrameAll, tgFrameAll, false, "dsFrameAll");
  button(frame, "FrameNoB", ilDsgFrameNone, tgFrameNone, false, "dsFrameNone");
  button(frame, "ShadowB", ilDsgShadow, tgShadow, true, "dsShadow");
  // The frame editor for everything the buttons above set one at a time.
  QAction* frameEditor = frame->addAction(QString::fromStdString(TrvlResources::Instance().Get(5200)));
  frameEditor->setObjectName(QStringLiteral("FrameEditB"));
  frameEditor->setToolTip(frameEditor->text());
  connect(frameEditor, &QAction::triggered, this, [this] { Guard([this] { EditFrame(); }); });
  frame->addSeparator();
  button(frame, "FillColorB", ilDsgFillColor, tgFillColor, false, "dsFillColor");
  button(frame, "FrameColorB", ilDsgFrameColor, tgFrameColor, false, "dsFrameColor");
  QAction* style = button(frame, "FrameStyleB", ilDsgFrameStyle, tgFrameStyle, false, "dsFrameStyle");
  auto* styles = new QMenu(this);
  styles->setObjectName(QStringLiteral("FrameStyleMenu"));
  // ApplyFormat casts the item's index, not its name, to TrvlFrameStyle, so this order decides the
  // style each item sets.
  static const char* const kStyles[] = {"fsSolid", "fsDash", "fsDot", "fsDashDot", "fsDashDotDot", "fsDouble"};
  for (int i = 0; i < 6; ++i)
    connect(styles->addAction(QString::fromLatin1(kStyles[i])), &QAction::triggered, this, [this, i] {
      CurrentFrameStyle = i;
      Guard([&] { ApplyFormat(tgFrameStyle); });
    });
  style->setMenu(styles);
  frameWidthBox_ = new QComboBox(frame);
  frameWidthBox_->setObjectName(QStringLiteral("FrameWidthCB"));
  frameWidthBox_->setEditable(true);
  frameWidthBox_->setInsertPolicy(QComboBox::NoInsert);
  // Preset widths; ApplyFormat reads the text with ReadLocalFloat after removing blanks.
  for (const char* w : {"0,1", "0,5", "1", "1,5", "2", "3", "4", "5", "6", "7", "8", "9", "10"})
    frameWidthBox_->addItem(QString::fromLatin1(w));
  // Room for a width such as 3.77953 (one millimetre) in full.
  frameWidthBox_->setMinimumContentsLength(8);
  frameWidthBox_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  frame->addWidget(frameWidthBox_);
  frameWidthBox_->lineEdit()->installEventFilter(this);
  connect(frameWidthBox_, &QComboBox::activated, this, [this] {
    if (!updatingControls_) Guard([&] { ApplyFormat(tgFrameWidth); });
  });
  button(frame, "SetToGridB", ilDsgSetToGrid, tgSetToGrid, false, "dsSetToGrid");

  QToolBar* align = addToolBar(QRes(2392));
  align->setObjectName(QStringLiteral("AlignTB"));
  // Each align palette button calls Align with its command.
  auto palette = [&](const char* name, int image, TrvlAlignCommand command, const char* hint) {
    auto* a = new QAction(QIcon(QPixmap::fromImage(images.Image(image))), QRes(hint), this);
    a->setObjectName(QString::fromLatin1(name));
    align->addAction(a);
    connect(a, &QAction::triggered, this, [this, command] { Guard([&] { Align(command); }); });
  };
  palette("AlignLeftsB", ilDsgAlignLeft, acLefts, "dsAlignLefts");
  palette("AlignHorzCentersB", ilDsgAlignHCenter, acHorzCenters, "dsAlignHorzCenters");
  palette("AlignRightsB", ilDsgAlignRight, acRights, "dsAlignRights");
  palette("AlignTopsB", ilDsgAlignTop, acTops, "dsAlignTops");
  palette("AlignVertCentersB", ilDsgAlignVCenter, acVertCenters, "dsAlignVertCenters");
  palette("AlignBottomsB", ilDsgAlignBottom, acBottoms, "dsAlignBottoms");
  palette("SpaceHorzB", ilDsgSpaceHorz, acSpaceHorz, "dsSpaceHorz");
  palette("SpaceVertB", ilDsgSpaceVert, acSpaceVert, "dsSpaceVert");
  palette("CenterHorzB", ilDsgCenterInBand, acCenterHorz, "dsCenterHorz");
  // Both centre commands share one image.
  palette("CenterVertB", ilDsgCenterInBand, acCenterVert, "dsCenterVert");
  palette("SameWidthB", ilDsgSameWidth, acSameWidth, "dsSameWidth");
  palette("SameHeightB", ilDsgSameHeight, acSameHeight, "dsSameHeight");
}

// ----------------------------------------------------------- recent fonts

namespace {
// Settings section of the recent fonts, kept in slots Font0..Font4 with a type each.
constexpr const char* kRecentSection = "MRUFont";
constexpr int kMaxRecentFonts = 5;
// Type written for every used recent-font slot.
constexpr int kTrueType = 4;

// Null when the default settings branch cannot be opened, so recent fonts are just skipped.
std::unique_ptr<TrvlSettingsStore> RecentFontStore() {
  try {
    return TrvlSettingsStore::Open(std::string(TrvlSettingsStore::kDefaultBranch));
  } catch (const std::exception&) {
    return nullptr;  // no settings: no recent fonts
  }
}
}  // namespace

// The font list: up to five recently used fonts on top (those still
// installed), then every font family, each shown in its own face.
void TrvlDesignerForm::FillFontList() {
  const QStringList families = QFontDatabase::families();
  recentFonts_.clear();
  if (std::unique_ptr<TrvlSettingsStore> store = RecentFontStore()) {
    // Slots are read from the last down and each is put at the front, so slot 0 ends first: Font0
    // = Arial and Font1 = Times give [Arial, Times].
    for (int n = kMaxRecentFonts - 1; n >= 0; --n) {
      const std::string key = "Font" + std::to_string(n);
      const std::string name = store->ReadString(kRecentSection, key);
      if (!name.empty() && families.contains(QString::fromStdString(name))) {
        recentFonts_.insert(recentFonts_.begin(), name);
      } else if (store->SectionExists(kRecentSection)) {
        // Empty or not installed: written back as unused.
        store->WriteString(kRecentSection, key, "");
        store->WriteInteger(kRecentSection, "FontType" + std::to_string(n), 0);
      }
    }
    store->Flush();
  }
  fontNameBox_->clear();
  for (const std::string& name : recentFonts_) fontNameBox_->addItem(QString::fromStdString(name));
  fontNameBox_->addItems(families);
  // Every item, recent ones too, is drawn in its own face through FontRole.
  for (int i = 0; i < fontNameBox_->count(); ++i)
    fontNameBox_->setItemData(i, QFont(fontNameBox_->itemText(i)), Qt::FontRole);
}

// Makes the font at index the first recent font, in both the box and the stored slots.
void TrvlDesignerForm::ChooseRecentFont(int index) {
  if (index < 0 || index >= fontNameBox_->count()) return;
  const QString name = fontNameBox_->itemText(index);
  const int recent = static_cast<int>(recentFonts_.size());
  // The first recent font is already on top.
  if (index == 0 && recent > 0) return;
  // A font from the full list is copied to the top, one of the recent ones moved there.
  if (index < recent) {
    fontNameBox_->removeItem(index);
    recentFonts_.erase(recentFonts_.begin() + index);
  }
  // For a font from the full list, its entry there stays and a copy goes on top.
  fontNameBox_->insertItem(0, name);
  fontNameBox_->setItemData(0, QFont(name), Qt::FontRole);
  recentFonts_.insert(recentFonts_.begin(), name.toStdString());
  // Past five, the oldest recent font, now at index 5, is removed. Recent [A,B,C,D,E] and F chosen
  // give [F,A,B,C,D].
  if (static_cast<int>(recentFonts_.size()) > kMaxRecentFonts) {
    fontNameBox_->removeItem(kMaxRecentFonts);
    recentFonts_.resize(kMaxRecentFonts);
  }
  // The box points at the top copy, whose text ApplyFormat then reads.
  fontNameBox_->setCurrentIndex(0);
  std::unique_ptr<TrvlSettingsStore> store = RecentFontStore();
  if (!store) return;
  // All five slots are rewritten, so emptied slots are cleared.
  for (int n = 0; n < kMaxRecentFonts; ++n) {
    const bool used = n < static_cast<int>(recentFonts_.size());
    store->WriteString(kRecentSection, "Font" + std::to_string(n), used ? recentFonts_[static_cast<size_t>(n)] : "");
    store->WriteInteger(kRecentSection, "FontType" + std::to_string(n), used ? kTrueType : 0);
  }
  store->Flush();
}

// --------------------------------------------------------------- the handler

bool TrvlDesignerForm::PickColor(long long& color) {
  // An installed ColorPicker replaces the built-in colour dialog.
  return ColorPicker ? ColorPicker(color) : AskColor(this, color);
}

// Applies the control with this tag to each selected object that is not marked rfDontModify.
// Nothing is done when the selection is empty, or when a dialog is cancelled or the input cannot
// be read.
void TrvlDesignerForm::ApplyFormat(int tag) {
  if (!page_) return;
  std::vector<TrvlComponent*> targets;
  for (TrvlComponent* c : SelectedViews())
    if (!(c->Restrictions & rfDontModify)) targets.push_back(c);
  if (targets.empty()) return;
  auto checked = [this](const char* name) { return Action(name) && Action(name)->isChecked(); };
  if (tag == tgFontColor || tag == tgFillColor || tag == tgFrameColor) {
    // Preset with the primary object's colour of that kind.
    if (auto* v = dynamic_cast<TrvlView*>(targets[0]))
      CurrentColor = tag == tgFontColor ? v->Font().Color() : tag == tgFillColor ? v->Color : v->Frame.Color();
    // A cancelled colour dialog changes nothing.
    if (!PickColor(CurrentColor)) return;
  }
  TrvlFont chosenFont;
  if (tag == tgFontDialog) {
    // The font dialog starts from the first target's font; an installed FontPicker replaces the
    // inspector's dialog.
    chosenFont.Assign(targets[0]->Font());
    if (!(FontPicker ? FontPicker(chosenFont) : inspector_->AskFont(chosenFont))) return;
  }
  double frameWidth = 0;
  if (tag == tgFrameWidth) {
    std::string text = frameWidthBox_->currentText().toStdString();
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    // A width that cannot be read, or a negative one, is ignored.
    if (!ReadLocalFloat(text, frameWidth) || frameWidth < 0) return;
  }
  // The size is read for every tag but checked only for tgFontSize; text such as "12pt" reads as 0
  // and is ignored.
  const int size = fontSizeBox_->currentText().trimmed().toInt();
  if (tag == tgFontSize && size <= 0) return;
  const std::string fontName = fontNameBox_->currentText().trimmed().toStdString();
  if (tag == tgFontName && fontName.empty()) return;
  // Tables indexed by the tag's distance from the first tag of its group.
  static const uint32_t kFrameBits[] = {ftTop, ftBottom, ftLeft, ftRight};
  static const uint32_t kStyleBits[] = {fsBold, fsItalic, fsUnderline};
  static const int kHAlign[] = {haLeft, haCenter, haRight, haBlock};
  static const int kVAlign[] = {vaTop, vaCenter, vaBottom};
  static const char* const kFrameButtons[] = {"FrameTopB", "FrameBottomB", "FrameLeftB", "FrameRightB"};
  static const char* const kStyleButtons[] = {"BoldB", "ItalicB", "UnderlineB"};
  bool changed = false;
  for (TrvlComponent* c : targets) {
    auto* view = dynamic_cast<TrvlView*>(c);
    auto* memo = dynamic_cast<TrvlCustomMemoView*>(c);
    // touched is whether this target took the change; objects without the needed kind do not
    // count.
    bool touched = true;
    switch (tag) {
      case tgFontName: c->Font().SetName(fontName); break;
      case tgFontSize: c->Font().SetSize(size); break;
      case tgBold: case tgItalic: case tgUnderline: {
        const uint32_t bit = kStyleBits[tag - tgBold];
        const uint32_t st = c->Font().Style();
        // The button's checked state after the click sets or clears the bit in every target alike,
        // so a mixed selection ends up the same.
        c->Font().SetStyle(checked(kStyleButtons[tag - tgBold]) ? st | bit : st & ~bit);
        break;
      }
      case tgFontColor: c->Font().SetColor(CurrentColor); break;
      case tgFontDialog: c->SetFont(chosenFont); break;
      case tgAlignLeft: case tgAlignCenter: case tgAlignRight: case tgAlignBlock:
        if (memo) memo->HAlign = kHAlign[tag - tgAlignLeft];
        touched = memo != nullptr;
        break;
      case tgAlignTop: case tgAlignMiddle: case tgAlignBottom:
        if (memo) memo->VAlign = kVAlign[tag - tgAlignTop];
        touched = memo != nullptr;
        break;
      case tgFrameTop: case tgFrameBottom: case tgFrameLeft: case tgFrameRight:
        if (view) {
          const uint32_t bit = kFrameBits[tag - tgFrameTop];
          const uint32_t t = view->Frame.Typ();
          view->Frame.SetTyp(checked(kFrameButtons[tag - tgFrameTop]) ? t | bit : t & ~bit);
        }
        touched = view != nullptr;
        break;
      case tgFrameAll: case tgFrameNone:
        if (view) view->Frame.SetTyp(tag == tgFrameAll ? 15u : 0u);
        touched = view != nullptr;
        break;
      case tgFillColor:
        if (view) view->Color = static_cast<TColor>(CurrentColor);
        touched = view != nullptr;
        break;
      case tgFrameColor:
        if (view) view->Frame.SetColor(static_cast<TColor>(CurrentColor));
        touched = view != nullptr;
        break;
      case tgFrameStyle:
        if (view) view->Frame.SetStyle(static_cast<TrvlFrameStyle>(CurrentFrameStyle));
        touched = view != nullptr;
        break;
      case tgFrameWidth:
        if (view) view->Frame.SetWidth(frameWidth);
        touched = view != nullptr;
        break;
      case tgShadow:
        if (view) view->Frame.SetDropShadow(checked("ShadowB"));
        touched = view != nullptr;
        break;
      case tgRotation:
        if (memo) memo->SetRotation(CurrentRotation);
        touched = memo != nullptr;
        break;
      case tgStyle:
        if (memo) {
          // The first item means no style; a style gives its look at once.
          const int index = styleBox_->currentIndex();
          // Index 0 is the no-style item; a name the report does not know also leaves the object
          // with no style.
          TrvlStyleItem* item = index > 0 ? report_.Styles().Find(styleBox_->currentText().toStdString()) : nullptr;
          memo->Style = item ? item->Name() : std::string();
          if (item) memo->ApplyStyle(item->Color, item->Font, item->Frame());
        }
        touched = memo != nullptr;
        break;
      case tgSetToGrid: {
        // A grid step of zero or less counts as 1.
        const double gx = workspace_->GridX() > 0 ? workspace_->GridX() : 1;
        const double gy = workspace_->GridY() > 0 ? workspace_->GridY() : 1;
        auto snap = [](double v, double g) { return std::round(v / g) * g; };
        c->SetLeft(snap(c->Left(), gx));
        c->SetTop(snap(c->Top(), gy));
        // Sizes snap too but never to zero: width 3 on grid 8 rounds to 0 and becomes 8.
        c->SetWidth(snap(c->Width(), gx) == 0 ? gx : snap(c->Width(), gx));
        c->SetHeight(snap(c->Height(), gy) == 0 ? gy : snap(c->Height(), gy));
        break;
      }
      default: touched = false; break;
    }
    // A look set by hand replaces the text object's style.
    if (touched && memo && (tag <= tgFontColor || (tag >= tgFrameTop && tag <= tgFrameWidth) || tag == tgShadow))
      memo->Style.clear();
    // The form counts as changed if any target was touched.
    changed = changed || touched;
    // The next text object drawn takes the look given by hand last.
    if (touched && memo) {
      // The sample takes the latest look given by hand, for the next text object inserted.
      sample_->Color = memo->Color;
      sample_->SetFont(memo->Font());
      sample_->Frame = memo->Frame;
      sample_->HAlign = memo->HAlign;
      sample_->VAlign = memo->VAlign;
    }
  }
  // Focus goes back to the page so keys act on the objects again.
  scrollBox_->setFocus();
  if (!changed) return;
  workspace_->AdjustBands(true);
  SetModified(true);
  // Controls are refreshed to show the new state of the selection.
  UpdateControls();
}

void TrvlDesignerForm::UpdateControls() {
  if (!fontNameBox_) return;
  // The Done guard clears the flag on every way out of the method, exceptions included.
  updatingControls_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{updatingControls_};
  const std::vector<TrvlComponent*> views = SelectedViews();
  // Values are shown only for a single selected object; with several, the groups are enabled but
  // show no state.
  TrvlComponent* one = views.size() == 1 ? views[0] : nullptr;
  const bool several = views.size() > 1;
  auto* memo = dynamic_cast<TrvlCustomMemoView*>(one);
  auto* view = dynamic_cast<TrvlView*>(one);
  const bool shown = page_ != nullptr;
  // Several selected objects enable every group without checking kinds; ApplyFormat then skips the
  // objects a change does not suit.
  const bool fontOn = shown && (several || HasProperty(one, "Font"));
  const bool alignOn = shown && (several || memo);
  const bool lineOrShape = dynamic_cast<TrvlCustomLineView*>(one) || dynamic_cast<TrvlShapeView*>(one);
  // The side and shadow buttons leave out lines and shapes; colour, style and width of the frame
  // still apply to them.
  const bool frameOn = shown && (several || (view && HasProperty(one, "Frame") && !lineOrShape));
  const bool frameMoreOn = shown && (several || (view && HasProperty(one, "Frame")));
  const bool fillOn = shown && (several || HasProperty(one, "Color"));
  // A checkable button is shown checked only when it is also enabled.
  auto set = [this](const char* name, bool enabled, bool down) {
    QAction* a = Action(name);
    if (!a) return;
    a->setEnabled(enabled);
    if (a->isCheckable()) a->setChecked(enabled && down);
  };
  const uint32_t style = one ? one->Font().Style() : 0;
  fontNameBox_->setEnabled(fontOn);
  fontSizeBox_->setEnabled(fontOn);
  fontNameBox_->setEditText(one && fontOn ? QString::fromStdString(one->Font().Name()) : QString());
  fontSizeBox_->setEditText(one && fontOn ? QString::number(one->Font().Size()) : QString());
  set("BoldB", fontOn, style & fsBold);
  set("ItalicB", fontOn, style & fsItalic);
  set("UnderlineB", fontOn, style & fsUnderline);
  set("FontColorB", fontOn, false);
  set("FontB", fontOn, false);
  // -1 when there is not one text object, so no alignment button is checked.
  const int h = memo ? memo->HAlign : -1, v = memo ? memo->VAlign : -1;
  set("TextAlignLeftB", alignOn, h == haLeft);
  set("TextAlignCenterB", alignOn, h == haCenter);
  set("TextAlignRightB", alignOn, h == haRight);
  set("TextAlignBlockB", alignOn, h == haBlock);
  // The style box: no style, then the report's styles.
  const bool styleOn = alignOn && dynamic_cast<TrvlReportPage*>(page_) != nullptr;
  // The list is filled again each time, so it follows the report's current styles.
  styleBox_->clear();
  styleBox_->addItem(QRes("dsNoStyle"));
  for (const std::string& name : report_.Styles().GetList()) styleBox_->addItem(QString::fromStdString(name));
  styleBox_->setEnabled(styleOn);
  // A style the report no longer has shows as no style (findText gives -1, raised to 0).
  styleBox_->setCurrentIndex(memo && !memo->Style.empty()
                                 ? std::max(0, styleBox_->findText(QString::fromStdString(memo->Style)))
                                 : 0);
  set("RotationB", styleOn, false);
  set("HighlightB", styleOn, false);
  set("TextAlignTopB", alignOn, v == vaTop);
  set("TextAlignMiddleB", alignOn, v == vaCenter);
  set("TextAlignBottomB", alignOn, v == vaBottom);
  const uint32_t typ = view ? view->Frame.Typ() : 0;
  set("FrameTopB", frameOn, typ & ftTop);
  set("FrameBottomB", frameOn, typ & ftBottom);
  set("FrameLeftB", frameOn, typ & ftLeft);
  set("FrameRightB", frameOn, typ & ftRight);
  set("FrameAllB", frameOn, false);
  set("FrameNoB", frameOn, false);
  set("ShadowB", frameOn, view && view->Frame.DropShadow());
  set("FrameColorB", frameMoreOn, false);
  set("FrameStyleB", frameMoreOn, false);
  frameWidthBox_->setEnabled(frameMoreOn);
  frameWidthBox_->setEditText(view && frameMoreOn ? QString::fromStdString(FloatToText(view->Frame.Width())) : QString());
  set("FillColorB", fillOn, false);
  set("SetToGridB", !views.empty(), false);
  // Aligning and sizing need two objects, spacing needs three, and centring needs one.
  const bool two = views.size() >= 2;
  for (const char* name : {"AlignLeftsB", "AlignHorzCentersB", "AlignRightsB", "AlignTopsB", "AlignVertCentersB",
                           "AlignBottomsB", "SameWidthB", "SameHeightB"})
    set(name, two, false);
  set("SpaceHorzB", views.size() >= 3, false);
  set("SpaceVertB", views.size() >= 3, false);
  set("CenterHorzB", !views.empty(), false);
  set("CenterVertB", !views.empty(), false);
}

// ------------------------------------------------------------------ align

void TrvlDesignerForm::Align(TrvlAlignCommand command) {
  if (!page_) return;
  std::vector<TrvlComponent*> sel = SelectedViews();
  const bool centring = command == acCenterHorz || command == acCenterVert;
  const bool spacing = command == acSpaceHorz || command == acSpaceVert;
  // Too few objects for the command means nothing happens.
  if (sel.empty() || (!centring && sel.size() < 2) || (spacing && sel.size() < 3)) return;
  const bool sizing = command == acSameWidth || command == acSameHeight;
  // Sizing commands skip objects marked rfDontSize; all others skip those marked rfDontMove.
  auto fixed = [&](TrvlComponent* c) { return (c->Restrictions & (sizing ? rfDontSize : rfDontMove)) != 0; };
  // The first selected object is the reference.
  TrvlComponent* ref = sel[0];
  if (spacing) {
    const bool horz = command == acSpaceHorz;
    auto pos = [horz](TrvlComponent* c) { return horz ? c->Left() : c->Top(); };
    // Objects are ordered by rounded position; ties keep their selection order.
    std::stable_sort(sel.begin(), sel.end(),
                     [&](TrvlComponent* a, TrvlComponent* b) { return std::lround(pos(a)) < std::lround(pos(b)); });
    // Lefts 0, 30 and 100 give a step of 50, so the middle one moves to 0 + 50 = 50. Each object
    // is placed from its neighbour's actual position, so a fixed object restarts the spacing from
    // where it stands.
    const double step = (pos(sel.back()) - pos(sel.front())) / static_cast<double>(sel.size() - 1);
    for (size_t i = 1; i + 1 < sel.size(); ++i) {
      if (fixed(sel[i])) continue;
      const double at = pos(sel[i - 1]) + step;
      if (horz) sel[i]->SetLeft(at);
      else sel[i]->SetTop(at);
    }
  } else {
    for (TrvlComponent* c : sel) {
      // The reference stays put except when centring, which moves it too.
      if ((c == ref && !centring) || fixed(c)) continue;
      switch (command) {
        case acLefts: c->SetLeft(ref->Left()); break;
        case acRights: c->SetLeft(ref->Left() + ref->Width() - c->Width()); break;
        case acHorzCenters: c->SetLeft(ref->Left() + ref->Width() / 2 - c->Width() / 2); break;
        // Tops compare absolute positions, because objects may sit in different bands. Ref AbsTop
        // 120, object AbsTop 50 and Top 10 give a new Top of 80.
        case acTops: c->SetTop(ref->AbsTop() - c->AbsTop() + c->Top()); break;
        case acBottoms:
          c->SetTop(ref->AbsTop() + ref->Height() - (c->AbsTop() + c->Height()) + c->Top());
          break;
        case acVertCenters: c->SetTop(ref->Top() + ref->Height() / 2 - c->Height() / 2); break;
        case acCenterHorz: case acCenterVert: {
          if (!dynamic_cast<TrvlView*>(c)) break;
          auto* band = dynamic_cast<TrvlBand*>(c->Parent());
          const double horz = command == acCenterHorz;
          // The room is the parent band's size, or else the workspace size divided by its scale.
          const double room = band ? (horz ? band->Width() : band->Height())
                                   : (horz ? workspace_->width() : workspace_->height()) / workspace_->Scale();
          if (horz) c->SetLeft((room - c->Width()) / 2);
          else c->SetTop((room - c->Height()) / 2);
          break;
        }
        case acSameWidth: c->SetWidth(ref->Width()); break;
        case acSameHeight: c->SetHeight(ref->Height()); break;
        default: break;
      }
    }
  }
  workspace_->AdjustBands(true);
  SetModified(true);
}

// ------------------------------------------------------- find and replace

bool TrvlDesignerForm::AskFind(bool replace) {
  // An installed FindDialog replaces the built-in one and fills the same fields.
  if (FindDialog) return FindDialog(findText_, replaceText_, findCase_, replace);
  QDialog dialog(this);
  dialog.setWindowTitle(QString::fromStdString(TrvlResources::Instance().Get(replace ? 2382 : 2380)));
  auto* form = new QFormLayout(&dialog);
  auto* what = new QLineEdit(QString::fromStdString(findText_), &dialog);
  form->addRow(QRes("dsFindWhat"), what);
  // The replacement box exists only in the layout that shows it (a box
  // outside the layout would sit on top of the first label).
  QLineEdit* with = nullptr;
  if (replace) {
    with = new QLineEdit(QString::fromStdString(replaceText_), &dialog);
    form->addRow(QRes("dsReplaceWith"), with);
  }
  auto* caseBox = new QCheckBox(QRes("dsCaseSensitive"), &dialog);
  caseBox->setChecked(findCase_);
  form->addRow(caseBox);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  form->addRow(buttons);
  // Cancelled or empty search text leaves the stored values as they were.
  if (dialog.exec() != QDialog::Accepted || what->text().isEmpty()) return false;
  findText_ = what->text().toStdString();
  if (with) replaceText_ = with->text().toStdString();
  findCase_ = caseBox->isChecked();
  return true;
}

void TrvlDesignerForm::Find(bool replace) {
  if (!AskFind(replace)) return;
  replaceMode_ = replace;
  // A new search starts from the first object or position.
  findIndex_ = 0;
  searched_ = true;
  UpdateActions();
  FindNext();
}

void TrvlDesignerForm::FindNext() {
  if (!searched_ || findText_.empty()) return;
  // Without a page the script is searched.
  if (!page_) {
    FindInCode();
    return;
  }
  const QString what = QString::fromStdString(findText_);
  const QString with = QString::fromStdString(replaceText_);
  const Qt::CaseSensitivity cs = findCase_ ? Qt::CaseSensitive : Qt::CaseInsensitive;
  bool found = false, all = false, changed = false;
  // One pass over the page's objects: a replacement that holds the searched
  // text is never searched again, so Replace All always ends.
  for (size_t i = static_cast<size_t>(findIndex_); i < Objects.size(); ++i) {
    auto* memo = dynamic_cast<TrvlCustomMemoView*>(Objects[i]);
    if (!memo) continue;
    QString text = QString::fromStdString(memo->Text());
    if (!Contains(text, what, findCase_)) continue;
    found = true;
    findIndex_ = static_cast<int>(i) + 1;
    Select({memo});
    if (!replaceMode_) break;
    // After All is answered once, the remaining matches are replaced without asking.
    const int answer = all ? mrAll : AskReplace(what);
    if (answer == mrCancel) break;
    if (answer == mrAll) all = true;
    if (answer == mrYes || answer == mrAll) {
      // A text object marked rfDontModify is still selected but never changed.
      if (!(memo->Restrictions & rfDontModify)) {
        text.replace(what, with, cs);
        memo->SetText(text.toStdString());
        changed = true;
      }
    }
    // Without All, each call stops at the first match.
    if (!all) break;
  }
  if (changed) SetModified(true);
  if (!found) {
    // After nothing is found, the next search starts from the top again.
    findIndex_ = 0;
    ShowNotFound(what);
  }
}

// The code page: the next occurrence in the script from the last one on
// (findIndex_ holds the character position), replaced after asking.
void TrvlDesignerForm::FindInCode() {
  const QString what = QString::fromStdString(findText_);
  const QString with = QString::fromStdString(replaceText_);
  bool found = false, all = false;
  while (codeEditor_->FindText(what, findCase_, findIndex_)) {
    found = true;
    if (!replaceMode_) break;
    const int answer = all ? mrAll : AskReplace(what);
    if (answer == mrCancel) break;
    if (answer == mrAll) all = true;
    if (answer == mrYes || answer == mrAll) {
      // The search goes on after the replacement, so Replace All ends.
      codeEditor_->InsertText(with);
      // The position is moved by the length difference: "ab" replaced by "xyz" moves it by 1.
      findIndex_ += static_cast<int>(with.size() - what.size());
    }
    if (!all) break;
  }
  if (!found) {
    findIndex_ = 0;
    ShowNotFound(what);
  }
}

void TrvlDesignerForm::EditHighlight() {
  if (!page_) return;
  std::vector<TrvlMemoView*> targets;
  for (TrvlComponent* c : SelectedViews())
    if (auto* m = dynamic_cast<TrvlMemoView*>(c); m && !(c->Restrictions & rfDontModify)) targets.push_back(m);
  if (targets.empty()) return;
  // The primary text object's highlight, edited, goes to every other one.
  TrvlMemoView& primary = *targets.front();
  // The editor works on the first target directly; the others copy its condition, colour and font
  // afterwards.
  TrvlHighlightEditorForm editor(primary, &report_, this);
  editor.Panel()->ColorPicker = [this](long long& color) { return PickColor(color); };
  if (!editor.Execute()) return;
  for (TrvlMemoView* m : targets) {
    if (m == &primary) continue;
    m->Highlight.Condition = primary.Highlight.Condition;
    m->Highlight.Color = primary.Highlight.Color;
    m->Highlight.Font.Assign(primary.Highlight.Font);
  }
  SetModified(true);
}

void TrvlDesignerForm::EditFrame() {
  if (!page_) return;
  std::vector<TrvlView*> targets;
  for (TrvlComponent* c : SelectedViews())
    if (auto* v = dynamic_cast<TrvlView*>(c); v && !(c->Restrictions & rfDontModify)) targets.push_back(v);
  if (targets.empty()) return;
  TrvlFrameEditorForm editor(this);
  editor.ColorPicker = [this](long long& color) { return PickColor(color); };
  // The editor starts from the first target's frame.
  editor.Frame = targets.front()->Frame;
  if (!editor.Execute()) return;
  bool changed = false;
  for (TrvlView* v : targets) {
    // Targets whose frame already equals the result are left alone, so only a real difference
    // marks the form as modified.
    if (v->Frame == editor.Frame) continue;
    v->Frame = editor.Frame;
    changed = true;
  }
  if (changed) SetModified(true);
}
