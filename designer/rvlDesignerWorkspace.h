#pragma once
// The design workspace: the surface that shows the objects of the current
// page at a scale and lets the user select, move, resize, insert and delete
// them. It works on the designer's lists (objects of the page, the
// selection) without owning them and reports what it did through a handful
// of callbacks; the designer window reacts to them.
//
// Geometry is in page pixels (96 per inch) relative to the page's printable
// origin (the top-left margin corner); the widget itself covers the whole
// paper, so screen = margin offset + page position x scale.
#include <QFont>
#include <QLineF>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

struct TrvlDataTreeDrop;

class QPlainTextEdit;
class TrvlBand;
class TrvlCustomMemoView;
class TrvlFont;

// A report font as a Qt font: the families the report draws it with, so a
// widget shows and measures its text as the page does.
QFont ResolvedQFont(const TrvlFont& font);
class TrvlClassInfo;
class TrvlComponent;
class TrvlPage;

enum TrvlGridType { gtPixels, gtCentimeters, gtInches, gtDialog, gtChars, gtDataPage };
enum TrvlWorkspaceMode {
  wmNone, wmMove, wmSize, wmSizeBand, wmScale, wmInplaceHover, wmSelectRect, wmInsert, wmInsertLine, wmMoveGuide,
  wmObjectDrag,
};

// What a press in the workspace does: select and move (the default), scroll
// (hand), zoom, draw or pick a text to edit in place, copy a text's format.
enum TrvlWorkspaceTool { wtSelect, wtHand, wtZoom, wtEditText, wtCopyFormat };

// A pending insertion: the class to create and where.
struct TrvlInsertion {
  const TrvlClassInfo* Class = nullptr;
  int Kind = 0;
  double Left = 0, Top = 0, Width = 0, Height = 0;
  double DefaultWidth = 0, DefaultHeight = 0;
};

class TrvlDesignerWorkspace : public QWidget {
 public:
  explicit TrvlDesignerWorkspace(QWidget* parent = nullptr);
  ~TrvlDesignerWorkspace() override;

  // --- what the designer hands over
  void SetPage(TrvlPage* page);
  TrvlPage* Page() const { return page_; }
  // Shared lists (not owned): the page's objects, then the report and the
  // page; and the selection, which holds the page when nothing else is selected.
  void SetObjects(std::vector<TrvlComponent*>* objects, std::vector<TrvlComponent*>* selection);
  void SetScale(double scale);
  double Scale() const { return scale_; }
  // Paper size and margins in whole pixels; resizes the widget.
  void SetPageDimensions(int paperWidth, int paperHeight, int left, int top, int right, int bottom);
  void SetColor(const QColor& color);
  QColor Color() const { return color_; }
  void SetGridType(TrvlGridType type);
  TrvlGridType GridType() const { return gridType_; }
  void SetGrid(double x, double y);
  double GridX() const { return gridX_; }
  double GridY() const { return gridY_; }
  void SetShowGrid(bool v);
  bool ShowGrid() const { return showGrid_; }
  void SetAlignToGrid(bool v) { alignToGrid_ = v; }
  bool AlignToGrid() const { return alignToGrid_; }
  void SetShowBandCaptions(bool v);
  bool ShowBandCaptions() const { return showBandCaptions_; }
  void SetFreeBandPlacement(bool v) { freeBands_ = v; }
  bool FreeBandPlacement() const { return freeBands_; }
  void SetBandsGap(int v) { bandsGap_ = v; }
  int BandsGap() const { return bandsGap_; }
  void SetShowGuides(bool v);
  bool ShowGuides() const { return showGuides_; }
  // Height of the caption strip above each horizontal band (0 when hidden).
  double BandCaptionHeight() const;

  // --- operations
  // Repaints and reports the selection's rectangle.
  void Refresh();
  // Sorts, stacks and reattaches the bands (see the .cpp).
  void AdjustBands(bool reattach = true);
  // Drops everything and ignores input and painting until the next SetPage.
  void Clear();
  bool Locked() const { return locked_; }
  // Deletes the selected objects (and what they hold). Raises for an object
  // inherited from a base report, after the ones before it were deleted.
  void DeleteSelection();
  void Edit();
  void Group();
  void Ungroup();
  // Arms an insertion of `cls` (null disarms) with its default size.
  void StartInsertion(const TrvlClassInfo* cls, int kind = 0, double width = 0, double height = 0);
  const TrvlInsertion& Insertion() const { return insertion_; }
  bool InsertionArmed() const { return insertionState_ == 1; }
  // Pasted objects (the selection) follow the mouse, their top-left corner
  // at the pointer on the grid, until a click puts them down; Esc deletes
  // them instead. Either end is told to OnPlacementEnd (true: placed), the
  // paste and its placement being one change; without it a click raises
  // OnModify and Esc deletes as the Delete key does.
  void StartPlacement();
  bool Placing() const { return placing_; }
  TrvlWorkspaceMode Mode() const { return mode_; }
  // Edits a text object's text in place, in a box over the object: Ctrl+Enter,
  // a press in the workspace or the focus going elsewhere keeps the text, Esc
  // drops it. A kept change is one OnModify; a box that had to grow for the
  // text makes the object as big.
  void StartInplaceEdit(TrvlCustomMemoView* memo);
  void EndInplaceEdit(bool keep);
  QPlainTextEdit* InplaceEditor() const { return inplace_; }

  // A guide being dragged out of a ruler: a black line at `pos` (page
  // pixels), vertical or horizontal, until cleared with NaN.
  void ShowDraggedGuide(bool vertical, double pos);

  // Alignment lines (page pixels) found by the last move or resize: an edge
  // of a moved object that lines up with another object's edge. Drawn by
  // the next paint, which clears them.
  const std::vector<QLineF>& VirtualGuides() const { return virtualGuides_; }

  // Tools other than select act on report pages only.
  void SetTool(TrvlWorkspaceTool tool);
  TrvlWorkspaceTool Tool() const { return tool_; }

  // --- coordinates
  QPointF ToScreen(double x, double y) const;
  QPointF ToPage(const QPointF& screen) const;
  QPoint ScreenPoint(double x, double y) const { return ToScreen(x, y).toPoint(); }
  // The topmost object of the page under a point in page units.
  TrvlComponent* ObjectAt(double x, double y) const;

  // --- notifications
  std::function<void()> OnModify;
  std::function<void()> OnSelectionChanged;
  std::function<void()> OnEdit;
  std::function<void(const TrvlInsertion&)> OnInsert;
  std::function<void(bool placed)> OnPlacementEnd;
  std::function<void(double left, double top, double width, double height)> OnNotifyPosition;
  // The hand tool scrolls the view by screen pixels.
  std::function<void(int dx, int dy)> OnScrollBy;
  // The zoom tool asks for a scale and a page point to show: at the centre
  // of the visible area, or (centre false) at its top-left corner.
  std::function<void(double scale, QPointF pagePoint, bool centre)> OnZoom;
  // The visible part of the workspace (the scroll box's viewport).
  std::function<QSize()> VisibleSize;
  // Shows an error raised while handling input (the window's message box).
  std::function<void(const std::string&)> OnError;
  // An item of the data tree dropped at a point of the page (page units);
  // drops are taken on report pages only, and only from the data tree.
  std::function<void(const TrvlDataTreeDrop& drop, QPointF pagePoint)> OnDataTreeDrop;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool focusNextPrevChild(bool) override { return false; }  // Tab is ours
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct RectF {
    double l, t, w, h;
    double r() const { return l + w; }
    double b() const { return t + h; }
  };
  RectF AbsRect(const TrvlComponent* c) const;
  bool IsOnPage(const TrvlComponent* c) const;
  bool Hits(const TrvlComponent* c, double x, double y) const;
  int HandleAt(const TrvlComponent* c, double x, double y) const;
  std::vector<TrvlComponent*> Selected() const;  // the selection without the page
  bool IsSelected(const TrvlComponent* c) const;
  void SelectOnly(TrvlComponent* c);
  void ExpandGroups();
  TrvlComponent* GroupHandleObject() const;
  void Hover(double x, double y);
  void GrowBandToChildren(TrvlBand* band);
  void FinishGesture(bool selectionChanged);
  void SelectRubberBand();
  void SnapToGuides(double& dx, double& dy) const;
  void CollectVirtualGuides();
  // The tools' share of the mouse; true when the tool took the event.
  bool ToolPress(QMouseEvent* event);
  bool ToolMove(QMouseEvent* event);
  bool ToolRelease(QMouseEvent* event);
  void ZoomAt(const QRectF& band, bool drawn, const QPointF& at, bool out);
  void EditTextAt(const QRectF& band, bool drawn, const QPointF& p);
  void CopyFormatTo(const QPointF& p);
  void EndInsertion();
  void Place(double x, double y);
  void MoveSelection(double dx, double dy);
  void ResizeSelection(double dx, double dy);
  void SelectNearest(int key);
  void MoveAgainstNearest(int key);
  double GroupGap() const;
  void NotifySelectionRect();
  void Guard(const std::function<void()>& action);
  // Deletes the selection; `report` raises OnModify afterwards.
  void DeleteSelected(bool report);
  void DrawBand(QPainter& p, TrvlBand* band);
  void DrawGrid(QPainter& p, const QRect& clip);
  void DrawSelection(QPainter& p);
  double SnapX(double x) const;
  double SnapY(double y) const;

  TrvlPage* page_ = nullptr;
  std::vector<TrvlComponent*>* objects_ = nullptr;
  std::vector<TrvlComponent*>* selection_ = nullptr;
  double scale_ = 1;
  TrvlGridType gridType_ = gtPixels;
  double gridX_ = 4, gridY_ = 4;
  bool showGrid_ = true, alignToGrid_ = true, showBandCaptions_ = true, freeBands_ = false, showGuides_ = true;
  int bandsGap_ = 4;
  QColor color_ = Qt::white;
  int paperWidth_ = 0, paperHeight_ = 0, marginLeft_ = 0, marginTop_ = 0, marginRight_ = 0, marginBottom_ = 0;
  bool locked_ = true;

  TrvlWorkspaceMode mode_ = wmNone;
  int handle_ = 0;
  bool mouseDown_ = false;
  bool modified_ = false;
  bool ignoreNextPress_ = false;
  double lastX_ = 0, lastY_ = 0;
  double pressX_ = 0, pressY_ = 0;
  TrvlInsertion insertion_;
  int insertionState_ = 0;
  bool placing_ = false;
  TrvlBand* sizingBand_ = nullptr;
  std::vector<QLineF> virtualGuides_;
  TrvlWorkspaceTool tool_ = wtSelect;
  bool draggedGuideVertical_ = false;
  double draggedGuide_ = -1;  // below 0: none
  bool toolDrag_ = false;
  Qt::MouseButton toolButton_ = Qt::NoButton;
  QPointF toolLast_;
  int guideIndex_ = -1;
  bool guideVertical_ = false;
  // Scaling a group: its rectangle now and at the start, and each object's.
  RectF groupRect_{}, groupOrigin_{};
  std::vector<RectF> scaleOrigins_;
  QRect rubber_;
  std::vector<TrvlComponent*> selectionAtPress_;
  // The in-place editor, its text object and the box's size when it opened.
  QPlainTextEdit* inplace_ = nullptr;
  TrvlCustomMemoView* inplaceMemo_ = nullptr;
  QSize inplaceStart_;
  void GrowInplaceEditor();
};
