#pragma once
// Constants and small helpers shared by the files of the preview control
// (rvlPreview*.cpp); not for other users.

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "rvlBand.h"
#include "rvlDesignerHooks.h"
#include "rvlEngineIntf.h"
#include "rvlExportFilter.h"
#include "rvlPrint.h"
#include "rvlPrinter.h"
#include "rvlRecordExport.h"
#include "rvlImages.h"
#include "rvlMessageBox.h"
#include "rvlPage.h"
#include "rvlPreviewPages.h"
#include "rvlPreviewPageSettings.h"
#include "rvlQtCanvas.h"
#include "rvlRecordingCanvas.h"
#include "rvlRes.h"
#include "rvlSearchDialog.h"
#include "rvlView.h"
#include "rvs_exception.h"
#include "rvs_format.h"
#include "rvs_unicode.h"

namespace rvlpreview {

constexpr double kPixelsPerMm = 3.77953;
// Pages around the first visible one that painting looks at.
constexpr int kPaintWindow = 40;
// Pages added to the layout at once while a build starts.
constexpr int kLivePages = 50;
// Page images kept per workspace, and the largest one kept (pixels); a
// larger page is drawn straight onto the screen, its visible part only.
constexpr size_t kCachedImages = 8;
constexpr qint64 kMaxCachedPixels = 12'000'000;

inline std::string Res(const char* key) { return TrvlResources::Instance().Get(key); }
inline QString QRes(const char* key) { return QString::fromStdString(Res(key)); }

inline int ScrollBarWidth(const QWidget* w) { return w->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, w); }

inline bool StartsWithNoCase(const std::string& text, const char* prefix) {
  size_t n = std::strlen(prefix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

// Whether a link may leave the program: only web and mail addresses. Any
// other text (a file, a program, another scheme) from a built page's data is
// never handed to the desktop.
inline bool IsWebAddress(const std::string& url) {
  return StartsWithNoCase(url, "http:") || StartsWithNoCase(url, "https:") || StartsWithNoCase(url, "mailto:");
}

}  // namespace rvlpreview
