#pragma once
// The pictures of built pages. Each picture is stored once by content: when a
// view's picture changed, its bytes are appended to a stream unless the same
// bytes are stored already (a picture loaded from the same file for every
// row), and picture views on built pages name it by ImageIndex (1-based; 0 is
// no picture). The streams are memory streams, or
// temporary files when the preview options ask for it.
//
// A record (TrvlCacheList) is 8 bytes: stream and offset. A picture runs from
// its offset to the next record's offset in the same stream, else to the end
// of its stream.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TStream;
class TrvlPicture;
class TrvlPictureView;
class TrvlXMLItem;
class TrvsErrorList;

struct TrvlCacheRecord {
  uint32_t StreamIndex = 0;
  uint32_t StreamOffset = 0;
};
using TrvlCacheList = std::vector<TrvlCacheRecord>;

class TrvlPictureCache {
 public:
  TrvlPictureCache();
  ~TrvlPictureCache();
  TrvlPictureCache(const TrvlPictureCache&) = delete;
  TrvlPictureCache& operator=(const TrvlPictureCache&) = delete;

  // Temporary files in `folder` (the system's temporary folder when empty or
  // missing) instead of memory; ignored once a stream exists.
  void SetFileMode(bool inFile, const std::string& folder);
  bool InFile() const { return inFile_; }

  // Stores the view's picture, or finds the same bytes stored before, and
  // sets its ImageIndex (0 without a picture).
  void StorePicture(TrvlPictureView& view);
  // Gives the view picture ImageIndex; an index outside the cache clears it.
  void RestorePicture(TrvlPictureView& view);
  // The bytes of picture `index` (1-based); false outside the cache.
  bool PictureBytes(int index, std::string& bytes);

  // One "item" per picture with the bytes as hexadecimal "stream".
  void SaveToXML(TrvlXMLItem& item);
  // Clears, then one picture per "item". Broken hexadecimal text keeps its
  // place as an empty picture (so later indexes stay right) and adds a line
  // to `errors`.
  void LoadFromXML(const TrvlXMLItem& item, TrvsErrorList* errors);
  // Frees the streams (removing their files) and the records.
  void Clear();
  int Count() const { return static_cast<int>(records_.size()); }
  // Names of the temporary files in use.
  const std::vector<std::string>& FileNames() const { return fileNames_; }
  // Hands what the files hold in buffers to the system, for a process
  // forked next.
  void FlushFiles();
  // In a forked process that only reads the pictures from now on (see
  // TrvlXMLDocument::ReadSwapPrivately): the files are read through
  // descriptors of its own, and left to the parent when the cache goes.
  void ReadFilesPrivately();

 private:
  int Append(const std::string& bytes);
  // The index of a stored picture with exactly these bytes, else 0.
  int Find(const std::string& bytes, size_t hash);
  TStream& StreamFor(size_t size);

  TrvlCacheList records_;
  // Content hash -> index, for the pictures stored by StorePicture.
  std::unordered_multimap<size_t, int> byContent_;
  std::vector<std::unique_ptr<TStream>> streams_;
  std::vector<std::string> fileNames_;
  bool inFile_ = false;
  std::string folder_;
};
