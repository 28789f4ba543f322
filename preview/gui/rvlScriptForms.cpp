/*
 * Registers two script modules: one maps the script's form and control classes onto Qt widgets,
 * the other maps its common dialog classes onto Qt dialogs. Each widget a script creates gets a
 * TrvlWidgetObject wrapper, which stores itself on the widget as a property, filters the widget's
 * events and turns them and Qt signals into the script's named events through Fire(). The wrapper
 * and the widget end together, whichever goes first. Properties and methods reach the widget
 * through W() and As<T>(), which raise a script error once the widget is gone. Common dialog
 * objects hold plain settings fields, build a widget-based Qt dialog only inside Execute(), and
 * copy the user's choice back on OK.
 */
#include "rvlScriptForms.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QSpinBox>
#include <QDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <map>

#include "rvlClass.h"
#include "rvlDialogControls.h"
#include "rvlPrinter.h"
#include "rvlRes.h"
#include "rvs_iclasses.h"
#include "rvs_rtti.h"

namespace {

// Converts a script value to text through its string form.
QString Q(const Variant& v) { return QString::fromStdString(v.AsString()); }

// The widget's script object, kept on the widget.
constexpr const char* kObjectProperty = "rvlScriptObject";

// A script object for one widget. The widget may go first (its parent form
// was freed): the object goes with it, so its handle raises from then on.
// Freed first (Free, or the script that built it ends), it frees the widget.
class TrvlWidgetObject : public QObject, public TrvsObject {
 public:
  // The property lets a bare QWidget be mapped back to its script object (ObjectOf), and the
  // destroyed connection deletes the wrapper when Qt frees the widget with its parent.
  TrvlWidgetObject(QWidget* w, std::string className) : widget(w), className_(std::move(className)) {
    QObject::connect(w, &QObject::destroyed, this, [this] {
      widgetGone_ = true;
      delete this;
    });
    w->installEventFilter(this);
    w->setProperty(kObjectProperty, QVariant::fromValue<void*>(this));
  }
  ~TrvlWidgetObject() override {
    // Event adapters are detached first, so no handler runs on a wrapper that is being destroyed.
    for (auto& [name, adapter] : events)
      if (adapter) adapter->Detach();
    if (!widgetGone_ && widget) {
      widget->setProperty(kObjectProperty, QVariant());
      widget->removeEventFilter(this);
      // Disconnecting before deleting the widget matters: otherwise the widget's destroyed signal
      // would run the lambda above and delete this wrapper a second time.
      QObject::disconnect(widget, nullptr, this, nullptr);
      delete widget.data();
    }
  }
  std::string ScriptClassName() const override { return className_; }
  bool BindEvent(const std::string& name, TrvsCustomEvent* adapter) override {
    events[name] = adapter;
    return true;
  }
  // Runs the handler of an event, if any; the arguments after Sender are
  // given and come back as the handler left them. A script error is shown,
  // never thrown through the event loop.
  std::vector<Variant> Fire(const std::string& name, std::vector<Variant> rest = {}) {
    // Handlers get Sender first, then the given arguments. Example: Fire("OnKeyDown", {Key,
    // Shift}) returns {Sender, Key, Shift}, so index 1 is the Key the handler may have changed.
    std::vector<Variant> args{ObjectToVariant(this)};
    args.insert(args.end(), rest.begin(), rest.end());
    auto it = events.find(name);
    // With no handler bound the arguments come back unchanged; callers compare them with their
    // defaults.
    if (it == events.end() || !it->second) return args;
    try {
      it->second->Fire(args);
    } catch (const Exception& e) {
      // Only the last message is kept, and the event is still handled normally after an error.
      lastError = e.Message();
      qWarning("%s", e.Message().c_str());
    }
    return args;
  }

  QPointer<QWidget> widget;
  std::map<std::string, TrvsCustomEvent*> events;
  int modalResult = 0;  // buttons: closes the form with this result
  std::string lastError;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    // The wrapper filters only its own widget.
    if (watched != widget) return false;
    switch (e->type()) {
      case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(e);
        std::vector<Variant> down = Fire("OnKeyDown", {Variant(k->key() & 0xFFFF), Variant(0)});
        // The key is swallowed only when an OnKeyDown handler exists and set Key to 0; without a
        // handler the 0 only means no handler ran.
        if (down[1].AsInteger() == 0 && events.count("OnKeyDown") && events["OnKeyDown"]) return true;
        if (!k->text().isEmpty() && events.count("OnKeyPress") && events["OnKeyPress"]) {
          std::string typed = k->text().toStdString();
          std::vector<Variant> press = Fire("OnKeyPress", {Variant(typed)});
          std::string key = press[1].AsString();
          // Key cleared or set to a NUL character swallows the key.
          if (key.empty() || key[0] == '\0') return true;  // the handler swallowed the key
          // A Char parameter holds one byte: its start of the typed text is no change.
          if (typed.rfind(key, 0) != 0) {
            // Example: typed "a" and the handler set Key to "A": "a" does not start with "A", so a
            // new key press carrying "A" is sent to the widget and the original is dropped.
            QKeyEvent changed(QEvent::KeyPress, 0, k->modifiers(), QString::fromStdString(key));
            QCoreApplication::sendEvent(widget, &changed);
            return true;
          }
        }
        return false;
      }
      case QEvent::Close: {
        std::vector<Variant> q = Fire("OnCloseQuery", {Variant(true)});
        // The handler's CanClose false ignores the close and stops it.
        if (!q[1].AsBoolean()) {
          e->ignore();
          return true;
        }
        // OnClose runs only once the close is allowed, and the close then proceeds whatever Action
        // the handler set.
        Fire("OnClose", {Variant(1)});
        return false;
      }
      case QEvent::Show: Fire("OnShow"); return false;
      case QEvent::Hide: Fire("OnHide"); return false;
      case QEvent::Resize: Fire("OnResize"); return false;
      default: return false;
    }
  }

 private:
  std::string className_;
  bool widgetGone_ = false;
};

TrvlWidgetObject& W(TrvsCall& c) {
  auto* o = dynamic_cast<TrvlWidgetObject*>(c.Object());
  // Raises for an object that is not a widget wrapper as well as for a wrapper whose widget has
  // been freed.
  if (!o || !o->widget) throw EScriptError("Access to '" + c.Method->Name + "' of a nil object");
  return *o;
}
template <class T>
T* As(TrvsCall& c) {
  // Raises when the widget is not of type T, naming the script class that lacks the member.
  auto* w = qobject_cast<T*>(W(c).widget.data());
  if (!w) throw EScriptError("'" + c.Method->Name + "' is not a member of " + W(c).ScriptClassName());
  return w;
}

// The form a control sits on (closes with a button's modal result).
QDialog* FormOf(QWidget* w) {
  // Starts with the widget itself, so a form asked for its own form returns itself.
  for (; w; w = w->parentWidget())
    if (auto* d = qobject_cast<QDialog*>(w)) return d;
  return nullptr;
}

// The wrapper's object name carries the script class name.
TrvlWidgetObject* Wrap(QWidget* w, const std::string& className) {
  auto* o = new TrvlWidgetObject(w, className);
  o->setObjectName(QString::fromStdString(className));
  return o;
}

// Returns nullptr for any class name not listed, which the factory turns into a script error.
QWidget* NewWidget(const std::string& cls, QWidget* parent) {
  if (cls == "TForm") {
    auto* d = new QDialog(parent);
    // A new form opens at 320 by 200 until the script sizes it.
    d->resize(320, 200);
    return d;
  }
  if (cls == "TButton") return new QPushButton(parent);
  if (cls == "TEdit") return new QLineEdit(parent);
  if (cls == "TLabel") return new QLabel(parent);
  if (cls == "TCheckBox") return new QCheckBox(parent);
  if (cls == "TRadioButton") return new QCheckBox(parent);
  if (cls == "TMemo") return new QPlainTextEdit(parent);
  if (cls == "TComboBox") return new QComboBox(parent);
  if (cls == "TListBox") return new QListWidget(parent);
  if (cls == "TGroupBox") return new QGroupBox(parent);
  return nullptr;
}

// Caption and Text: the visible text of whatever the control shows.
QString TextOf(QWidget* w) {
  // The checks run in order and the first match wins; a widget of none of these types falls back
  // to its window title, which is what a form shows.
  if (auto* x = qobject_cast<QLineEdit*>(w)) return x->text();
  if (auto* x = qobject_cast<QAbstractButton*>(w)) return x->text();
  if (auto* x = qobject_cast<QLabel*>(w)) return x->text();
  if (auto* x = qobject_cast<QPlainTextEdit*>(w)) return x->toPlainText();
  if (auto* x = qobject_cast<QComboBox*>(w)) return x->currentText();
  if (auto* x = qobject_cast<QGroupBox*>(w)) return x->title();
  return w->windowTitle();
}
void SetTextOf(QWidget* w, const QString& t) {
  if (auto* x = qobject_cast<QLineEdit*>(w)) x->setText(t);
  else if (auto* x = qobject_cast<QAbstractButton*>(w)) x->setText(t);
  else if (auto* x = qobject_cast<QLabel*>(w)) x->setText(t);
  else if (auto* x = qobject_cast<QPlainTextEdit*>(w)) x->setPlainText(t);
  else if (auto* x = qobject_cast<QComboBox*>(w)) x->setEditText(t);
  else if (auto* x = qobject_cast<QGroupBox*>(w)) x->setTitle(t);
  else w->setWindowTitle(t);
}

void Connect(TrvlWidgetObject* o) {
  QWidget* w = o->widget;
  if (auto* b = qobject_cast<QAbstractButton*>(w))
    QObject::connect(b, &QAbstractButton::clicked, o, [o] {
      // The handler may free the button, and with it this wrapper, so the widget is guarded and
      // the modal result is read before the handler runs; after Fire only these locals are used,
      // never o.
      QPointer<QWidget> guard = o->widget;
      int result = o->modalResult;
      o->Fire("OnClick");
      // A zero modal result leaves the form open. A result the handler sets during this click
      // takes effect on the next click only, since the old value was read first.
      if (guard && result)
        if (QDialog* d = FormOf(guard)) d->done(result);
    });
  if (auto* e = qobject_cast<QLineEdit*>(w)) QObject::connect(e, &QLineEdit::textChanged, o, [o] { o->Fire("OnChange"); });
  if (auto* c = qobject_cast<QComboBox*>(w))
    QObject::connect(c, &QComboBox::currentIndexChanged, o, [o] { o->Fire("OnChange"); });
}

std::function<TrvsObject*(TrvsCall&)> Factory(const std::string& cls) {
  return [cls](TrvsCall& c) -> TrvsObject* {
    QWidget* parent = nullptr;
    if (!c.Args.empty())
      if (auto* owner = dynamic_cast<TrvlWidgetObject*>(VariantToObject(c.Args[0]))) parent = owner->widget;
    QWidget* w = NewWidget(cls, parent);
    if (!w) throw EScriptError("Class " + cls + " cannot be created by a script");
    TrvlWidgetObject* o = Wrap(w, cls);
    // A parentless widget is freed with its script object; a parented one is freed by Qt with its
    // parent, and its wrapper follows through the destroyed connection.
    o->ScriptOwned = !parent;  // a control with a parent goes with it
    Connect(o);
    return o;
  };
}

using Getter = std::function<Variant(QWidget*)>;
using Setter = std::function<void(QWidget*, const Variant&)>;

void Prop(TrvsClassVariable* c, const char* name, const char* type, Getter get, Setter set = nullptr) {
  TrvsMethodHandler s;
  // Without a setter an empty handler is passed to AddProperty.
  if (set)
    s = [set](TrvsCall& k) {
      set(W(k).widget, k.Value);
      return Variant();
    };
  c->AddProperty(name, type, [get](TrvsCall& k) { return get(W(k).widget); }, s);
}

class TFunctions : public TrvsRTTIModule {
 public:
  explicit TFunctions(TrvsScript& s) : TrvsRTTIModule(s) {
    AddModalResultConstants(s);
    const std::pair<const char*, int> ints[] = {
        // cursors (crSize is crSizeAll's value)
        {"crDefault", 0}, {"crNone", -1}, {"crArrow", -2}, {"crCross", -3}, {"crIBeam", -4}, {"crSize", -22},
        {"crSizeNESW", -6}, {"crSizeNS", -7}, {"crSizeNWSE", -8}, {"crSizeWE", -9}, {"crUpArrow", -10},
        {"crHourGlass", -11}, {"crDrag", -12}, {"crNoDrop", -13}, {"crHSplit", -14}, {"crVSplit", -15},
        {"crMultiDrag", -16}, {"crSQLWait", -17}, {"crNo", -18}, {"crAppStart", -19}, {"crHelp", -20},
        {"crHandPoint", -21}, {"crSizeAll", -22},
        // form border styles and text alignments
        {"bsNone", 0}, {"bsSingle", 1}, {"bsSizeable", 2}, {"bsDialog", 3}, {"bsToolWindow", 4}, {"bsSizeToolWin", 5},
        {"taLeftJustify", 0}, {"taRightJustify", 1}, {"taCenter", 2},
        // virtual keys
        {"VK_RBUTTON", 2}, {"VK_CANCEL", 3}, {"VK_MBUTTON", 4}, {"VK_BACK", 8}, {"VK_TAB", 9}, {"VK_RETURN", 13},
        {"VK_SHIFT", 16}, {"VK_CONTROL", 17}, {"VK_MENU", 18}, {"VK_PAUSE", 19}, {"VK_CAPITAL", 20},
        {"VK_ESCAPE", 27}, {"VK_SPACE", 32}, {"VK_PRIOR", 33}, {"VK_NEXT", 34}, {"VK_END", 35}, {"VK_HOME", 36},
        {"VK_LEFT", 37}, {"VK_UP", 38}, {"VK_RIGHT", 39}, {"VK_DOWN", 40}, {"VK_INSERT", 45}, {"VK_DELETE", 46},
        {"VK_HELP", 47}, {"VK_LWIN", 91}, {"VK_RWIN", 92}, {"VK_APPS", 93}, {"VK_MULTIPLY", 106}, {"VK_ADD", 107},
        {"VK_SEPARATOR", 108}, {"VK_SUBTRACT", 109}, {"VK_DECIMAL", 110}, {"VK_DIVIDE", 111},
        {"VK_NUMLOCK", 144}, {"VK_SCROLL", 145}};
    for (const auto& [n, v] : ints) s.AddConst(n, "Integer", Variant(v));
    for (int i = 0; i <= 9; ++i) s.AddConst("VK_NUMPAD" + std::to_string(i), "Integer", Variant(96 + i));
    for (int i = 1; i <= 12; ++i) s.AddConst("VK_F" + std::to_string(i), "Integer", Variant(111 + i));
    // Enumerations a form's properties use; those the report registers
    // already (TPosition, TWindowState of dialog pages) stay as they are.
    const std::pair<const char*, const char*> enums[] = {
        {"TAlign", "alNone, alTop, alBottom, alLeft, alRight, alClient"},
        {"TBevelCut", "bvNone, bvLowered, bvRaised, bvSpace"},
        {"TTextLayout", "tlTop, tlCenter, tlBottom"},
        {"TEditCharCase", "ecNormal, ecUpperCase, ecLowerCase"},
        {"TScrollStyle", "ssNone, ssHorizontal, ssVertical, ssBoth"},
        {"TComboBoxStyle", "csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable"},
        {"TCheckBoxState", "cbUnchecked, cbChecked, cbGrayed"},
        {"TListBoxStyle", "lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable"},
        {"TWindowState", "wsNormal, wsMinimized, wsMaximized"},
        {"TFormStyle", "fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop"},
        {"TPosition", "poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter"},
        {"TCloseAction", "caNone, caHide, caFree, caMinimize"},
        {"TMouseButton", "mbLeft, mbRight, mbMiddle"}};
    for (const auto& [n, values] : enums)
      if (!s.FindLocal(n)) s.AddEnum(n, values);
    const std::pair<const char*, const char*> sets[] = {
        {"TShiftState", "ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble"},
        {"TAnchors", "akLeft, akTop, akRight, akBottom"},
        {"TBorderIcons", "biSystemMenu, biMinimize, biMaximize, biHelp"}};
    for (const auto& [n, values] : sets)
      if (!s.FindLocal(n)) s.AddEnumSet(n, values);
    Controls();
    Forms();
  }

 private:
  void Controls() {
    TrvsScript& s = Script;
    TrvsClassVariable* c = s.AddClass("TControl", "TComponent");
    if (!c) return;
    // Left and Top move only one coordinate. Example: Left := 40 on a control at (10, 20) moves it
    // to (40, 20).
    Prop(c, "Left", "Integer", [](QWidget* w) { return Variant(w->x()); }, [](QWidget* w, const Variant& v) { w->move(v.AsInteger(), w->y()); });
    Prop(c, "Top", "Integer", [](QWidget* w) { return Variant(w->y()); }, [](QWidget* w, const Variant& v) { w->move(w->x(), v.AsInteger()); });
    Prop(c, "Width", "Integer", [](QWidget* w) { return Variant(w->width()); },
         [](QWidget* w, const Variant& v) { w->resize(v.AsInteger(), w->height()); });
    Prop(c, "Height", "Integer", [](QWidget* w) { return Variant(w->height()); },
         [](QWidget* w, const Variant& v) { w->resize(w->width(), v.AsInteger()); });
    Prop(c, "Visible", "Boolean", [](QWidget* w) { return Variant(w->isVisible()); },
         [](QWidget* w, const Variant& v) { w->setVisible(v.AsBoolean()); });
    Prop(c, "Enabled", "Boolean", [](QWidget* w) { return Variant(w->isEnabled()); },
         [](QWidget* w, const Variant& v) { w->setEnabled(v.AsBoolean()); });
    Prop(c, "Caption", "String", [](QWidget* w) { return Variant(TextOf(w).toStdString()); },
         [](QWidget* w, const Variant& v) { SetTextOf(w, Q(v)); });
    Prop(c, "Text", "String", [](QWidget* w) { return Variant(TextOf(w).toStdString()); },
         [](QWidget* w, const Variant& v) { SetTextOf(w, Q(v)); });
    Prop(c, "Name", "String", [](QWidget* w) { return Variant(w->objectName().toStdString()); },
         [](QWidget* w, const Variant& v) { w->setObjectName(Q(v)); });
    c->AddProperty(
        "Parent", "TWinControl",
        [](TrvsCall& k) {
          QWidget* p = W(k).widget->parentWidget();
          // A parent that has no script wrapper reads as nil, since ObjectOf finds no stored
          // object.
          return ObjectToVariant(p ? ObjectOf(p) : nullptr);
        },
        [](TrvsCall& k) {
          auto* p = dynamic_cast<TrvlWidgetObject*>(VariantToObject(k.Value));
          QWidget* w = W(k).widget;
          bool shown = w->isVisible();
          // The window flags are passed again to keep them through setParent.
          w->setParent(p ? p->widget.data() : nullptr, w->windowFlags());
          // A control moved to no parent becomes owned by its script object, and one given a
          // parent is left to Qt, as in the factory.
          W(k).ScriptOwned = !p;
          // setParent hides the widget, so one that was visible is shown again.
          if (shown) w->show();
          return Variant();
        });
    // Hide and Show act on the widget at once, form or control.
    c->AddMethod(s, "procedure Hide", [](TrvsCall& k) { W(k).widget->hide(); return Variant(); });
    c->AddMethod(s, "procedure Show", [](TrvsCall& k) { W(k).widget->show(); return Variant(); });
    c->AddMethod(s, "procedure SetBounds(ALeft, ATop, AWidth, AHeight: Integer)", [](TrvsCall& k) {
      W(k).widget->setGeometry(k.Args[0].AsInteger(), k.Args[1].AsInteger(), k.Args[2].AsInteger(), k.Args[3].AsInteger());
      return Variant();
    });
    // These events are declared on every control, but the wrapper fires only OnClick from button
    // clicks and OnResize from resize events.
    for (const char* e : {"OnClick", "OnDblClick", "OnResize"}) c->AddEvent(e, "TrvsNotifyEvent");

    TrvsClassVariable* win = s.AddClass("TWinControl", "TControl");
    win->AddMethod(s, "procedure SetFocus", [](TrvsCall& k) { W(k).widget->setFocus(); return Variant(); });
    for (const char* e : {"OnEnter", "OnExit", "OnChange"}) win->AddEvent(e, "TrvsNotifyEvent");
    win->AddEvent("OnKeyDown", "TrvsKeyEvent");
    win->AddEvent("OnKeyUp", "TrvsKeyEvent");
    win->AddEvent("OnKeyPress", "TrvsKeyPressEvent");

    // Each class made through this lambda gets a factory that builds its matching widget and
    // wrapper.
    auto control = [&](const char* name, const char* ancestor) {
      TrvsClassVariable* k = s.AddClass(name, ancestor);
      k->Factory = Factory(name);
      return k;
    };
    control("TLabel", "TControl");
    TrvsClassVariable* edit = control("TEdit", "TWinControl");
    (void)edit;
    control("TMemo", "TWinControl");
    control("TGroupBox", "TWinControl");
    TrvsClassVariable* button = control("TButton", "TWinControl");
    // A button's ModalResult lives on the wrapper, not the widget; Connect reads it on each click
    // to close the enclosing form.
    button->AddProperty(
        "ModalResult", "Integer", [](TrvsCall& k) { return Variant(W(k).modalResult); },
        [](TrvsCall& k) { W(k).modalResult = k.Value.AsInteger(); return Variant(); });
    // Only push buttons have a default state; on any other widget the property reads false and
    // writing it does nothing.
    Prop(button, "Default", "Boolean",
         [](QWidget* w) { auto* b = qobject_cast<QPushButton*>(w); return Variant(b && b->isDefault()); },
         [](QWidget* w, const Variant& v) { if (auto* b = qobject_cast<QPushButton*>(w)) b->setDefault(v.AsBoolean()); });
    for (const char* name : {"TCheckBox", "TRadioButton"}) {
      TrvsClassVariable* box = control(name, "TWinControl");
      // Checked casts without a check, so it relies on both classes creating widgets derived from
      // QAbstractButton.
      Prop(box, "Checked", "Boolean", [](QWidget* w) { return Variant(static_cast<QAbstractButton*>(w)->isChecked()); },
           [](QWidget* w, const Variant& v) { static_cast<QAbstractButton*>(w)->setChecked(v.AsBoolean()); });
    }
    for (const char* name : {"TComboBox", "TListBox"}) {
      TrvsClassVariable* list = control(name, "TWinControl");
      list->AddMethod(s, "procedure AddItem(const S: String)", [](TrvsCall& k) {
        // AddItem on any other widget adds nothing.
        if (auto* cb = qobject_cast<QComboBox*>(W(k).widget)) cb->addItem(Q(k.Args[0]));
        else if (auto* lb = qobject_cast<QListWidget*>(W(k).widget)) lb->addItem(Q(k.Args[0]));
        return Variant();
      });
      Prop(list, "ItemIndex", "Integer",
           [](QWidget* w) {
             if (auto* cb = qobject_cast<QComboBox*>(w)) return Variant(cb->currentIndex());
             // Any widget that is not a combo box is cast to a list widget unchecked, so this
             // property must stay on the two list classes only.
             return Variant(static_cast<QListWidget*>(w)->currentRow());
           },
           [](QWidget* w, const Variant& v) {
             if (auto* cb = qobject_cast<QComboBox*>(w)) cb->setCurrentIndex(v.AsInteger());
             else static_cast<QListWidget*>(w)->setCurrentRow(v.AsInteger());
           });
    }
  }

  void Forms() {
    TrvsScript& s = Script;
    s.AddClass("TScrollingWinControl", "TWinControl");
    TrvsClassVariable* f = s.AddClass("TCustomForm", "TScrollingWinControl");
    f->AddMethod(s, "procedure Close", [](TrvsCall& k) { As<QDialog>(k)->close(); return Variant(); });
    f->AddMethod(s, "function ShowModal: Integer", [](TrvsCall& k) {
      // exec() runs a nested event loop and returns the result the form closed with, for example a
      // button's ModalResult.
      QPointer<QDialog> d = As<QDialog>(k);
      d->setModal(true);
      int r = d->exec();
      return Variant(r);
    });
    f->AddProperty(
        "ModalResult", "Integer", [](TrvsCall& k) { return Variant(As<QDialog>(k)->result()); },
        [](TrvsCall& k) {
          QDialog* d = As<QDialog>(k);
          // A non-zero result on a visible form closes it at once; zero, or a form not shown, only
          // stores the result.
          if (d->isVisible() && k.Value.AsInteger() != 0) d->done(k.Value.AsInteger());
          else d->setResult(k.Value.AsInteger());
          return Variant();
        });
    // Of these, the wrapper's event filter fires OnShow and OnHide; OnClose and OnCloseQuery are
    // fired from the close event.
    for (const char* e : {"OnActivate", "OnShow", "OnHide", "OnCreate", "OnDestroy", "OnDeactivate", "OnPaint"})
      f->AddEvent(e, "TrvsNotifyEvent");
    f->AddEvent("OnClose", "TrvsCloseEvent");
    f->AddEvent("OnCloseQuery", "TrvsCloseQueryEvent");
    TrvsClassVariable* form = s.AddClass("TForm", "TCustomForm");
    form->Factory = Factory("TForm");
    s.AddClass("TDataModule", "TComponent");

    // The program itself: one object for every script, never freed by one.
    TrvsClassVariable* app = s.AddClass("TApplication", "TComponent");
    app->AddMethod(s, "procedure ProcessMessages", [](TrvsCall&) {
      QCoreApplication::processEvents();
      return Variant();
    });
    app->AddMethod(s, "procedure Minimize", [](TrvsCall&) {
      if (QWidget* w = QApplication::activeWindow()) w->showMinimized();
      return Variant();
    });
    app->AddMethod(s, "procedure Restore", [](TrvsCall&) {
      if (QWidget* w = QApplication::activeWindow()) w->showNormal();
      return Variant();
    });
    app->AddProperty("ExeName", "String", [](TrvsCall&) {
      return Variant(QCoreApplication::applicationFilePath().toStdString());
    });
    // The application object is a member of the module, so every script gets the same object for
    // as long as the module lives.
    s.AddObject("Application", &application_);
  }

  class TApplicationObject : public TrvsObject {
   public:
    std::string ScriptClassName() const override { return "TApplication"; }
  };
  TApplicationObject application_;

  // Reads back the pointer the wrapper stored on the widget; a widget without one gives nullptr.
  static TrvsObject* ObjectOf(QWidget* w) { return static_cast<TrvlWidgetObject*>(w->property(kObjectProperty).value<void*>()); }
};

// Builds the forms module for one script; RegisterScriptForms registers this function by name.
std::unique_ptr<TrvsRTTIModule> NewFormsModule(TrvsScript& s) { return std::make_unique<TFunctions>(s); }

// ---------------------------------------------------------------- common dialogs
// The settings of a common dialog; Execute shows a Qt dialog made from them
// (the widget dialog, so it looks the same everywhere and tests can drive it).
class TrvlCommonDialogObject : public TrvsObject {
 public:
  explicit TrvlCommonDialogObject(std::string className) : className_(std::move(className)) {}
  std::string ScriptClassName() const override { return className_; }
  std::string FileName, Filter, InitialDir, Title, DefaultExt;
  // Packed with red in the lowest byte: 0x0000FF is pure red and 0xFF0000 pure blue.
  int64_t Color = 0;
  TrvlFont Font;                       // TFontDialog
  // Copies is shown as at least 1; 0 in FromPage and ToPage means all pages.
  int Copies = 1, FromPage = 0, ToPage = 0;  // TPrintDialog
  bool Execute() {
    // The class name, fixed when the object is made, decides which dialog Execute shows; names not
    // handled earlier fall through to the file dialog.
    if (className_ == "TFontDialog") return ExecuteFont();
    if (className_ == "TPrintDialog" || className_ == "TPrinterSetupDialog") return ExecutePrinter();
    if (className_ == "TColorDialog") {
      QColorDialog d(QColor(int(Color & 0xFF), int((Color >> 8) & 0xFF), int((Color >> 16) & 0xFF)), QApplication::activeWindow());
      d.setOption(QColorDialog::DontUseNativeDialog);
      if (!Title.empty()) d.setWindowTitle(QString::fromStdString(Title));
      if (d.exec() != QDialog::Accepted) return false;
      QColor c = d.selectedColor();
      // Packs the chosen colour back in the same byte order it was unpacked with.
      Color = c.red() | (c.green() << 8) | (int64_t{c.blue()} << 16);
      return true;
    }
    QFileDialog d(QApplication::activeWindow(), QString::fromStdString(Title), QString::fromStdString(InitialDir));
    d.setOption(QFileDialog::DontUseNativeDialog);
    // A save dialog accepts a name that does not exist yet; an open dialog only an existing file.
    bool save = className_ == "TSaveDialog";
    d.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!DefaultExt.empty()) d.setDefaultSuffix(QString::fromStdString(DefaultExt));
    // "Text files|*.txt|All|*.*" as Qt's name filters.
    QStringList parts = QString::fromStdString(Filter).split(u'|');
    QStringList filters;
    // Pairs of description and pattern become "Description (patterns)", with ';' between patterns
    // turned into spaces: "Text|*.txt;*.log" gives "Text (*.txt *.log)". A trailing description
    // without a pattern is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) filters << parts[i] + " (" + QString(parts[i + 1]).replace(u';', u' ') + ")";
    if (!filters.isEmpty()) d.setNameFilters(filters);
    if (!FileName.empty()) d.selectFile(QString::fromStdString(FileName));
    // FileName keeps its old value on Cancel.
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return false;
    FileName = d.selectedFiles().first().toStdString();
    return true;
  }

 private:
  bool ExecuteFont() {
    QFont initial(QString::fromStdString(Font.Name()));
    initial.setPointSize(std::max(1, Font.Size()));
    // Style is a bit set: 1 bold, 2 italic, 4 underline, 8 strike-out, read and written in the
    // same order below.
    initial.setBold(Font.Style() & 1);
    initial.setItalic(Font.Style() & 2);
    initial.setUnderline(Font.Style() & 4);
    initial.setStrikeOut(Font.Style() & 8);
    QFontDialog d(initial, QApplication::activeWindow());
    d.setOption(QFontDialog::DontUseNativeDialog);
    if (!Title.empty()) d.setWindowTitle(QString::fromStdString(Title));
    if (d.exec() != QDialog::Accepted) return false;
    QFont f = d.selectedFont();
    Font.SetName(f.family().toStdString());
    // A font chosen by pixel size reports no point size, so the old size is kept.
    Font.SetSize(f.pointSize() > 0 ? f.pointSize() : Font.Size());
    Font.SetStyle((f.bold() ? 1u : 0u) | (f.italic() ? 2u : 0u) | (f.underline() ? 4u : 0u) | (f.strikeOut() ? 8u : 0u));
    return true;
  }
  // The printer the reports use, chosen from the machine's printers; the
  // print dialog also asks for copies and a page range (0: all pages).
  bool ExecutePrinter() {
    TrvlPrinters& printers = Printers();
    QDialog d(QApplication::activeWindow());
    auto text = [](const char* key) { return QString::fromStdString(TrvlResources::Instance().Get(key)); };
    bool print = className_ == "TPrintDialog";
    d.setWindowTitle(Title.empty() ? text(print ? "200" : "4702") : QString::fromStdString(Title));
    auto* form = new QFormLayout(&d);
    auto* names = new QComboBox(&d);
    names->setObjectName("PrinterName");
    for (const std::string& n : printers.PrinterNames()) names->addItem(QString::fromStdString(n));
    // When no printer is current the combo box starts with no selection.
    names->setCurrentIndex(printers.PrinterIndex());
    form->addRow(text("201"), names);
    // Only the print dialog asks for copies and a page range; for printer setup these stay null
    // and the fields are left untouched.
    QSpinBox *copies = nullptr, *from = nullptr, *to = nullptr;
    if (print) {
      auto spin = [&](const char* name, int min, int value) {
        auto* b = new QSpinBox(&d);
        b->setObjectName(name);
        b->setRange(min, 9999);
        b->setValue(value);
        return b;
      };
      copies = spin("Copies", 1, std::max(1, Copies));
      // Page boxes start at 0, so "all pages" can be chosen again.
      from = spin("FromPage", 0, FromPage);
      to = spin("ToPage", 0, ToPage);
      form->addRow(text("203"), copies);
      form->addRow(text("scrFromPage"), from);
      form->addRow(text("scrToPage"), to);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    form->addRow(buttons);
    if (d.exec() != QDialog::Accepted) return false;
    // The chosen printer becomes the reports' current printer, unless the list was empty and
    // nothing was selected.
    if (names->currentIndex() >= 0) printers.SetPrinterIndex(names->currentIndex());
    if (copies) {
      Copies = copies->value();
      FromPage = from->value();
      ToPage = to->value();
    }
    return true;
  }

  std::string className_;
};

TrvlCommonDialogObject& Dlg(TrvsCall& c) {
  auto* o = dynamic_cast<TrvlCommonDialogObject*>(c.Object());
  // Raises for any object that is not a common dialog object.
  if (!o) throw EScriptError("Access to '" + c.Method->Name + "' of a nil object");
  return *o;
}

class TDialogs : public TrvsRTTIModule {
 public:
  explicit TDialogs(TrvsScript& s) : TrvsRTTIModule(s) {
    TrvsClassVariable* c = s.AddClass("TCommonDialog", "TComponent");
    // Stops when the base class cannot be added, so nothing below runs.
    if (!c) return;
    c->AddMethod(s, "function Execute: Boolean", [](TrvsCall& k) { return Variant(Dlg(k).Execute()); });
    // Declares a string property on the shared base class, bound to one field through a member
    // pointer.
    auto text = [c](const char* name, std::string TrvlCommonDialogObject::*field) {
      c->AddProperty(
          name, "String", [field](TrvsCall& k) { return Variant(Dlg(k).*field); },
          [field](TrvsCall& k) { Dlg(k).*field = k.Value.AsString(); return Variant(); });
    };
    text("Title", &TrvlCommonDialogObject::Title);
    for (const char* cls : {"TOpenDialog", "TSaveDialog", "TColorDialog", "TFontDialog", "TPrintDialog", "TPrinterSetupDialog"}) {
      TrvsClassVariable* d = s.AddClass(cls, "TCommonDialog");
      d->Factory = [name = std::string(cls)](TrvsCall&) -> TrvsObject* {
        auto* o = new TrvlCommonDialogObject(name);
        // A dialog object is always freed with its script object.
        o->ScriptOwned = true;
        return o;
      };
    }
    for (const char* cls : {"TOpenDialog", "TSaveDialog"}) {
      TrvsClassVariable* d = s.FindClass(cls);
      // File fields are declared only on the open and save dialogs, though every dialog object
      // holds them.
      auto field = [&](const char* name, std::string TrvlCommonDialogObject::*f) {
        d->AddProperty(
            name, "String", [f](TrvsCall& k) { return Variant(Dlg(k).*f); },
            [f](TrvsCall& k) { Dlg(k).*f = k.Value.AsString(); return Variant(); });
      };
      field("FileName", &TrvlCommonDialogObject::FileName);
      field("Filter", &TrvlCommonDialogObject::Filter);
      field("InitialDir", &TrvlCommonDialogObject::InitialDir);
      field("DefaultExt", &TrvlCommonDialogObject::DefaultExt);
    }
    s.FindClass("TColorDialog")->AddProperty(
        "Color", "Integer", [](TrvsCall& k) { return Variant(Dlg(k).Color); },
        [](TrvsCall& k) { Dlg(k).Color = k.Value.AsInt64(); return Variant(); });
    // Read-only: the font object belongs to the dialog object, and scripts change it through its
    // own members.
    s.FindClass("TFontDialog")->AddProperty("Font", "TFont", [](TrvsCall& k) { return ObjectToVariant(&Dlg(k).Font); });
    TrvsClassVariable* print = s.FindClass("TPrintDialog");
    auto number = [print](const char* name, int TrvlCommonDialogObject::*f) {
      print->AddProperty(
          name, "Integer", [f](TrvsCall& k) { return Variant(Dlg(k).*f); },
          [f](TrvsCall& k) { Dlg(k).*f = k.Value.AsInteger(); return Variant(); });
    };
    number("Copies", &TrvlCommonDialogObject::Copies);
    number("FromPage", &TrvlCommonDialogObject::FromPage);
    number("ToPage", &TrvlCommonDialogObject::ToPage);
  }
};
std::unique_ptr<TrvsRTTIModule> NewDialogsModule(TrvsScript& s) { return std::make_unique<TDialogs>(s); }
}  // namespace

void RegisterScriptForms() {
  // Registers factories under module names; nothing is created until a script asks for the module.
  RegisterRTTIModule("rvs_iformsrtti", &NewFormsModule);
  RegisterRTTIModule("rvs_idialogsrtti", &NewDialogsModule);
}
void UnregisterScriptForms() {
  UnregisterRTTIModule("rvs_iformsrtti");
  UnregisterRTTIModule("rvs_idialogsrtti");
}

QWidget* ScriptFormWidget(TrvsObject* object) {
  auto* o = dynamic_cast<TrvlWidgetObject*>(object);
  // Returns nullptr for objects that are not widget wrappers and for wrappers whose widget has
  // been freed.
  return o ? o->widget.data() : nullptr;
}
