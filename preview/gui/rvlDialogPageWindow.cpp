/*
 * Shows a dialog page as a modal Qt dialog with one widget per supported control, built fresh on
 * each ShowModal. Widgets write user input into their controls and fire the control's script
 * event. After every event, Refresh copies all control values back into the widgets under a signal
 * blocker, so those writes never feed back into the controls. Close and Focus may be called before
 * the window is shown: Close then makes ShowModal skip exec, and Focus is kept until showEvent.
 * The page must outlive the window, because widgets_ keeps raw pointers to its controls.
 */
#include "rvlDialogPageWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>
#include <vector>

#include "rvlDialogControls.h"
#include "rvlMessageBox.h"
#include "rvlPage.h"
#include "rvlQtCanvas.h"
#include "rvlReport.h"
#include "rvs_exception.h"
#include "rvs_object.h"

namespace {

// The result reject() closes with when no enabled Cancel button exists.
constexpr int kCancel = 2;

QString Q(const std::string& s) { return QString::fromStdString(s); }

QFont ToQFont(const TrvlFont& f) {
  QFont font(Q(f.Name()));
  // A size of zero or less falls back to 8 points.
  font.setPointSizeF(f.Size() > 0 ? f.Size() : 8);
  const uint32_t style = f.Style();
  // Style bits map as 1 bold, 2 italic, 4 underline, 8 strike-out, and any combination applies.
  font.setBold(style & 1);
  font.setItalic(style & 2);
  font.setUnderline(style & 4);
  font.setStrikeOut(style & 8);
  return font;
}

// Controls in the order Tab visits them: those with a tab order first, by
// that order, then the rest in page order.
std::vector<TrvlDialogControl*> TabOrdered(const TrvlDialogPage& page) {
  std::vector<TrvlDialogControl*> controls;
  for (TrvlComponent* c : page.AllObjects())
    if (auto* control = dynamic_cast<TrvlDialogControl*>(c)) controls.push_back(control);
  // stable_sort keeps page order among equal keys, so untabbed controls stay in page order after
  // all tabbed ones; for example tab orders 1, -1, 0 come out as 0, 1, -1.
  std::stable_sort(controls.begin(), controls.end(), [](const TrvlDialogControl* a, const TrvlDialogControl* b) {
    const unsigned x = static_cast<unsigned>(a->TabOrder), y = static_cast<unsigned>(b->TabOrder);
    return x < y;  // -1 becomes the largest
  });
  return controls;
}

class TrvlDialogPageWindow : public QDialog, public TrvlDialogWindow {
 public:
  // Sizes and places the window from the page's design properties; the widgets are made later by
  // Build.
  explicit TrvlDialogPageWindow(TrvlDialogPage& page) : QDialog(nullptr), page_(page) {
    setObjectName(Q(page.Name()));
    // The designed size is the window's; Qt sizes the client area.
    const int w = page.ClientWidth > 0 ? page.ClientWidth : static_cast<int>(page.Width());
    const int h = page.ClientHeight > 0 ? page.ClientHeight : static_cast<int>(page.Height());
    resize(std::max(w, 50), std::max(h, 30));
    if (page.BorderStyle == 0) setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // Style 0 drops the frame, and styles 1 and 3 pin the window to the size just set.
    if (page.BorderStyle == 1 || page.BorderStyle == 3) setFixedSize(size());
    // Position 0 keeps the designed Left and Top; any other value centres the window on the
    // primary screen's available area.
    if (page.Position == 0) move(static_cast<int>(page.Left()), static_cast<int>(page.Top()));
    else if (QScreen* screen = QGuiApplication::primaryScreen())
      move(screen->availableGeometry().center() - rect().center());
  }

  // Build runs first and resets closing_ to 0, so only a Close made during OnShow can skip exec.
  // OnHide fires on both paths.
  int ShowModal() override {
    Build();
    Fire(page_.OnShow, &page_);
    // OnShow may already have set the page's ModalResult.
    const int result = closing_ != 0 ? closing_ : exec();
    Fire(page_.OnHide, &page_);
    return result;
  }

  // Before the window is shown, this only records the result, which ShowModal then returns without
  // running exec.
  void Close(int result) override {
    closing_ = result;
    if (isVisible()) done(result);
  }

  // Focus is set now and also kept for showEvent, because a widget that is not yet shown cannot
  // hold focus.
  void Focus(const TrvlComponent& control) override {
    for (auto& [c, w] : widgets_)
      if (c == &control && w) {
        w->setFocus();
        focusOnShow_ = w;  // a window not shown yet gives its first control the focus
      }
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QDialog::showEvent(event);
    if (focusOnShow_) focusOnShow_->setFocus();
    focusOnShow_ = nullptr;
  }

  // Esc and the window's close button press the Cancel button when there is
  // one, and otherwise close with Cancel.
  void reject() override {
    // Buttons are searched in tab order, so the first enabled Cancel button wins. Its click fires
    // OnClick and closes only when its ModalResult is non-zero, so a Cancel button with
    // ModalResult 0 leaves the dialog open.
    for (auto& [c, w] : widgets_)
      if (auto* button = dynamic_cast<TrvlDialogButton*>(c); button && button->Cancel && button->Enabled && w) {
        static_cast<QPushButton*>(w.data())->click();
        return;
      }
    done(kCancel);
  }

 private:
  // This may be null when the page's report is not a TrvlReport, and Fire then does nothing.
  TrvlReport* Report() const { return dynamic_cast<TrvlReport*>(page_.Report()); }

  // Runs a script event with the object as Sender; a script error is shown,
  // never thrown through the event loop.
  void Fire(const std::string& procedure, TrvsObject* sender) {
    TrvlReport* report = Report();
    if (procedure.empty() || !report) return;
    try {
      report->DoParamEvent(procedure, {ObjectToVariant(sender)}, true);
    } catch (const Exception& e) {
      ShowMessageBox(TrvlMsgKind::mkError, "", e.Message());
    }
    // Refresh runs even after a script error, so whatever the script changed before failing is
    // shown.
    Refresh();
  }

  void Build() {
    // Deleting through QPointer is harmless when a widget is already gone, because data() is then
    // null.
    for (auto& entry : widgets_) delete entry.second.data();
    widgets_.clear();
    closing_ = 0;
    focusOnShow_ = nullptr;
    setWindowTitle(Q(page_.Caption));
    setFont(ToQFont(page_.Font()));
    QPalette palette = QDialog::palette();
    // The window colour is replaced only when the page colour differs from clBtnFace; otherwise
    // the default palette stays.
    if (page_.Color != clBtnFace) palette.setColor(QPalette::Window, ToQColor(static_cast<TColor>(page_.Color)));
    setPalette(palette);
    // Widgets are created in tab order because Qt's default focus chain follows creation order, so
    // Tab visits them in TabOrdered order.
    for (TrvlDialogControl* control : TabOrdered(page_)) {
      QWidget* w = Make(*control);
      // A control with no matching widget type is skipped and gets no entry in widgets_.
      if (!w) continue;
      // Absolute coordinates are used because every widget is a direct child of the dialog,
      // whatever the control's parent on the page.
      w->setGeometry(static_cast<int>(control->AbsLeft()), static_cast<int>(control->AbsTop()),
                     static_cast<int>(control->Width()), static_cast<int>(control->Height()));
      if (!control->ParentFont()) w->setFont(ToQFont(control->Font()));
      w->setObjectName(Q(control->Name()));
      if (control->ShowHint || page_.ShowHint) w->setToolTip(Q(control->Hint));
      widgets_.emplace_back(control, w);
    }
    Refresh();
  }

  QWidget* Make(TrvlDialogControl& control) {
    if (dynamic_cast<TrvlDialogLabel*>(&control)) return new QLabel(this);
    if (auto* edit = dynamic_cast<TrvlDialogEdit*>(&control)) {
      auto* w = new QLineEdit(this);
      // textEdited fires only for user typing, not for setText, so refreshing the value never runs
      // OnChange.
      connect(w, &QLineEdit::textEdited, this, [this, edit](const QString& text) {
        edit->Text = text.toStdString();
        Fire(edit->OnChange, edit);
      });
      return w;
    }
    if (auto* button = dynamic_cast<TrvlDialogButton*>(&control)) {
      auto* w = new QPushButton(this);
      // Disabling auto-default leaves the Default property, applied in Refresh, as the only source
      // of the Enter-key button.
      w->setAutoDefault(false);
      connect(w, &QPushButton::clicked, this, [this, button] {
        // The result is read before the script runs, so a ModalResult changed inside OnClick takes
        // effect on the next click. The QPointer tells whether the dialog still exists after the
        // script.
        QPointer<QDialog> self(this);
        const int result = button->ModalResult;
        Fire(button->OnClick, button);
        if (self && isVisible() && result != 0) done(result);
      });
      return w;
    }
    if (auto* check = dynamic_cast<TrvlDialogCheckBox*>(&control)) {
      auto* w = new QCheckBox(this);
      connect(w, &QCheckBox::clicked, this, [this, check](bool on) {
        check->Checked = on;
        Fire(check->OnClick, check);
      });
      return w;
    }
    if (auto* combo = dynamic_cast<TrvlDialogComboBox*>(&control)) {
      auto* w = new QComboBox(this);
      // activated fires only on a user pick, so setting the index from Refresh does not run
      // OnChange.
      connect(w, &QComboBox::activated, this, [this, combo](int index) {
        combo->SetItemIndex(index);
        Fire(combo->OnChange, combo);
      });
      // Text typed into an editable combo goes to Text without running any event.
      connect(w, &QComboBox::editTextChanged, this, [combo, w](const QString& text) {
        if (w->signalsBlocked()) return;
        combo->Text = text.toStdString();
      });
      return w;
    }
    return nullptr;
  }

  // Shows the controls' values; signals are held so nothing is written back.
  void Refresh() {
    for (auto& [c, w] : widgets_) {
      if (!w) continue;
      const QSignalBlocker hold(w.data());
      w->setEnabled(c->Enabled);
      w->setVisible(c->Visible());
      // Buttons keep the platform colour. Labels paint the Window role and other widgets the Base
      // role, and autofill is needed for the label background to show.
      if (c->Color != clBtnFace && !dynamic_cast<TrvlDialogButton*>(c)) {
        QPalette p = w->palette();
        p.setColor(dynamic_cast<TrvlDialogLabel*>(c) ? QPalette::Window : QPalette::Base, ToQColor(c->Color));
        w->setAutoFillBackground(true);
        w->setPalette(p);
      }
      if (auto* label = dynamic_cast<TrvlDialogLabel*>(c)) {
        static_cast<QLabel*>(w.data())->setText(Q(label->Caption));
      } else if (auto* edit = dynamic_cast<TrvlDialogEdit*>(c)) {
        auto* e = static_cast<QLineEdit*>(w.data());
        // Setting the text only when it differs keeps the user's cursor and selection when nothing
        // changed.
        if (e->text() != Q(edit->Text)) e->setText(Q(edit->Text));
        // A MaxLength of zero or less means the default limit of 32767.
        e->setMaxLength(edit->MaxLength > 0 ? edit->MaxLength : 32767);
        e->setEchoMode(edit->PasswordChar > 0 ? QLineEdit::Password : QLineEdit::Normal);
        e->setReadOnly(edit->ReadOnly);
      } else if (auto* button = dynamic_cast<TrvlDialogButton*>(c)) {
        auto* b = static_cast<QPushButton*>(w.data());
        b->setText(Q(button->Caption));
        b->setDefault(button->Default);
      } else if (auto* check = dynamic_cast<TrvlDialogCheckBox*>(c)) {
        auto* b = static_cast<QCheckBox*>(w.data());
        b->setText(Q(check->Caption));
        b->setChecked(check->Checked);
      } else if (auto* combo = dynamic_cast<TrvlDialogComboBox*>(c)) {
        auto* b = static_cast<QComboBox*>(w.data());
        b->setEditable(combo->Editable);
        QStringList items;
        for (const std::string& item : combo->ItemList()) items << Q(item);
        QStringList shown;
        for (int i = 0; i < b->count(); ++i) shown << b->itemText(i);
        // Items are rebuilt only when the list changed, which keeps an open popup and the current
        // item steady across refreshes.
        if (shown != items) {
          b->clear();
          b->addItems(items);
        }
        b->setCurrentIndex(combo->ItemIndex());
        // Edit text is set after the index, so for an editable combo the stored Text overrides the
        // picked item's text.
        if (combo->Editable) b->setEditText(Q(combo->Text));
      }
    }
  }

  TrvlDialogPage& page_;
  // Pairs are kept in tab order. A QPointer becomes null if Qt deletes its widget, which every
  // loop checks.
  std::vector<std::pair<TrvlDialogControl*, QPointer<QWidget>>> widgets_;
  // Zero means no close was requested; any other value is the result Close recorded.
  int closing_ = 0;
  QPointer<QWidget> focusOnShow_;
};

}  // namespace

// The caller owns the window, and the page must outlive it.
std::unique_ptr<TrvlDialogWindow> CreateDialogPageWindow(TrvlDialogPage& page) {
  return std::make_unique<TrvlDialogPageWindow>(page);
}
