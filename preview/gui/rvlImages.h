#pragma once
// The image lists of the user interface: the designer's shared toolbar and
// tree images (with a grey variant for disabled commands), the object images,
// the preview toolbar images and the large images of the new-item dialog.
// They are drawn by code (rvlIconPaint.h); `TrvlImageLists` builds each list
// the first time it is asked for.
//
// Index numbers are fixed: windows and registries store them (object registry
// entries, tree nodes, toolbar buttons), so new images go at the end.
#include <QImage>

#include <array>
#include <memory>
#include <mutex>
#include <vector>

enum class TrvlImageListKind {
  Designer,          // 16 x 16, the shared list of the designer
  DesignerDisabled,  // the same images in grey
  Objects,           // 16 x 16, one per kind of report object
  Preview,           // 16 x 16, the preview toolbar and menus
  Wizard,            // 32 x 32, the new-item dialog
};

// The designer's shared list.
enum TrvlDesignerImage {
  ilDsgSelect = 0,  // the selection tool
  ilDsgHand,
  ilDsgMemo,        // text object
  ilDsgPicture,
  ilDsgSubreport,
  ilDsgLine,
  ilDsgCatDraw,     // the "Draw" category of the object toolbar
  ilDsgDiagLine,
  ilDsgRect,
  ilDsgRoundRect,
  ilDsgEllipse,
  ilDsgTriangle,
  ilDsgZoomTool,
  ilDsgEditTextTool,
  ilDsgCopyFormat,
  ilDsgNewReport,
  ilDsgOpen,
  ilDsgSave,
  ilDsgPreview,
  ilDsgNewPage,
  ilDsgNewDialog,
  ilDsgDMPCommand,  // printer command of a dot-matrix report
  ilDsgDeletePage,
  ilDsgPageSettings,
  ilDsgVariables,
  ilDsgUndo,
  ilDsgRichText,
  ilDsgRedo,
  ilDsgCut,
  ilDsgCopy,
  ilDsgPaste,
  ilDsgDiamond,
  ilDsgSysMemo,     // system text (page numbers, totals)
  ilDsgInsertBand,
  ilDsgReport,      // tree: the report
  ilDsgReportPage,  // tree: a report page
  ilDsgDialogPage,
  ilDsgDataPage,
  ilDsgBringToFront,
  ilDsgSendToBack,
  ilDsgBand,        // tree: a band
  ilDsgAlignLeft,
  ilDsgAlignHCenter,
  ilDsgAlignRight,
  ilDsgAlignTop,
  ilDsgAlignVCenter,
  ilDsgAlignBottom,
  ilDsgSameWidth,
  ilDsgSameHeight,
  ilDsgSpaceHorz,
  ilDsgSpaceVert,
  ilDsgCenterInBand,
  ilDsgFunction,    // tree: a function
  ilDsgData,        // tree: the data root; data band captions
  ilDsgField,       // tree and field list: a field
  ilDsgBold,
  ilDsgItalic,
  ilDsgUnderline,
  ilDsgTextLeft,
  ilDsgTextCenter,
  ilDsgTextRight,
  ilDsgTextJustify,
  ilDsgPosition,    // status bar: the position
  ilDsgSize,        // status bar: the size; also the line kind 2
  ilDsgLineArrowEnd,
  ilDsgLineArrowBoth,
  ilDsgCategory,    // tree: a category folder
  ilDsgFrameTop,
  ilDsgFrameBottom,
  ilDsgFrameLeft,
  ilDsgFrameRight,
  ilDsgFrameAll,
  ilDsgDataSource,  // tree: a data source
  ilDsgProperty,    // classes tree: a property
  ilDsgMethod,      // classes tree: a method
  ilDsgFrameNone,
  ilDsgFillColor,
  ilDsgFontColor,
  ilDsgClass,       // classes tree: a class
  ilDsgEvent,       // classes tree: an event
  ilDsgVariable,    // tree: a variable
  ilDsgFrameColor,
  ilDsgFrameStyle,
  ilDsgShadow,
  ilDsgSetToGrid,
  ilDsgRotation,
  ilDsgFont,
  ilDsgVAlignTop,
  ilDsgVAlignCenter,
  ilDsgVAlignBottom,
  ilDsgShowGrid,
  ilDsgAlignToGrid,
  ilDsgDelete,
  ilDsgSelectAll,
  ilDsgHighlight,
  ilDsgExpression,
  ilDsgFind,
  ilDsgRunScript,
  ilDsgGuides,
  ilDsgInherited,   // marks an object inherited from a base report
  ilDsgBarCode,     // barcode object
  ilDesignerCount
};

// Object images: one per kind of report object.
enum TrvlObjectImage {
  ilObjMemo = 0,
  ilObjPicture,
  ilObjSubreport,
  ilObjLine,
  ilObjRect,
  ilObjRoundRect,
  ilObjEllipse,
  ilObjTriangle,
  ilObjDiamond,
  ilObjSysMemo,
  ilObjRichText,
  ilObjDMPMemo,
  ilObjDMPLine,
  ilObjDMPCommand,
  ilObjBand,
  ilObjDataBand,
  ilObjGroupHeader,
  ilObjReportPage,
  ilObjDialogPage,
  ilObjDataPage,
  ilObjDataSource,
  ilObjDatabase,
  ilObjDialogControl,
  ilObjReport,
  ilObjectCount
};

// Preview toolbar and menu images.
enum TrvlPreviewImage {
  ilPreviewOpen = 0,
  ilPreviewSave,
  ilPreviewPrint,
  ilPreviewExport,
  ilPreviewFind,
  ilPreviewThumbnails,
  ilPreviewClose,
  ilPreviewPageSetup,
  ilPreviewFirst,
  ilPreviewPrior,
  ilPreviewNext,
  ilPreviewLast,
  ilPreviewOutline,
  ilPreviewCollapseAll,
  ilPreviewExpandAll,
  ilPreviewZoomIn,
  ilPreviewZoomOut,
  ilPreviewWholePage,
  ilPreviewPageWidth,
  ilPreviewAddPage,
  ilPreviewDeletePage,
  ilPreviewEdit,
  ilPreviewFullScreen,
  ilPreviewEmail,
  ilPreviewPdf,
  ilPreviewCount
};

// Large images of the new-item dialog (32 x 32).
enum TrvlWizardImage {
  ilWizEmptyReport = 0,
  ilWizReportWizard,
  ilWizTemplate,
  ilWizNewPage,
  ilWizNewDialog,
  ilWizDataPage,
  ilWizardCount
};

// A list of square images of one size. Images added later (a wizard's own
// bitmap) go at the end.
class TrvlImageList {
 public:
  explicit TrvlImageList(int size) : size_(size) {}
  int Size() const { return size_; }
  int Count() const { return static_cast<int>(images_.size()); }
  // Raises for an index outside 0..Count()-1.
  const QImage& Image(int index) const;
  // Adds an image, scaled to the list's size when it has another; returns its index.
  int Add(const QImage& image);

  // The list's images side by side in one strip.
  QImage Strip() const;

 private:
  int size_;
  std::vector<QImage> images_;
};

// The process-wide image lists. Each is built on its first request and kept
// until Reset; the disabled designer list is made from the normal one. Lists
// grow only by images added at their end.
class TrvlImageLists {
 public:
  static TrvlImageLists& Instance();
  // Drops every list (shut-down, tests); the next request builds it anew.
  static void Reset();
  TrvlImageList& List(TrvlImageListKind kind);
  bool Built(TrvlImageListKind kind) const;

 private:
  mutable std::mutex mutex_;
  std::array<std::unique_ptr<TrvlImageList>, 5> lists_;
};

// Builds a list (used by TrvlImageLists on first request). The disabled
// designer list is DisabledList of the designer list.
TrvlImageList BuildImageList(TrvlImageListKind kind);
TrvlImageList DisabledList(const TrvlImageList& normal);
// A grey, lighter copy of an image, as disabled commands show it.
QImage DisabledImage(const QImage& image);
