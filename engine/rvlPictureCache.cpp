/*
 * Keeps each distinct picture's bytes once, appended to a chain of streams, and hands out 1-based
 * indexes that picture views carry. StorePicture hashes the bytes and asks Find to compare them,
 * read back through PictureBytes, against earlier pictures with that hash. Only on a miss does it
 * call Append, which gets a stream with room from StreamFor. A record holds only stream and
 * offset; a picture's length comes from the next record in the same stream or from the stream's
 * end. SetFileMode only takes effect while no stream exists; Clear and LoadFromXML drop
 * everything, including the temporary files this process owns.
 */
#include "rvlPictureCache.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "rvlViews.h"
#include "rvlXML.h"
#include "rvs_errorlist.h"
#include "rvs_exception.h"
#include "rvs_hex.h"
#include "rvs_stream.h"

namespace {
// A stream holds pictures up to this size; the next picture opens a new one,
// so offsets fit the 32-bit record.
constexpr int64_t kMaxStreamSize = 1789569705;
}  // namespace

TrvlPictureCache::TrvlPictureCache() = default;

TrvlPictureCache::~TrvlPictureCache() { Clear(); }

void TrvlPictureCache::SetFileMode(bool inFile, const std::string& folder) {
  // While streams exist the mode is fixed, so one cache never mixes memory and file streams.
  if (!streams_.empty()) return;
  inFile_ = inFile;
  folder_ = folder;
}

void TrvlPictureCache::Clear() {
  records_.clear();
  byContent_.clear();
  streams_.clear();  // closes the files before they are removed
  // Only names still in fileNames_ are removed, so after ReadFilesPrivately this process leaves
  // the files alone.
  for (const std::string& name : fileNames_) ::unlink(name.c_str());
  fileNames_.clear();
}

void TrvlPictureCache::FlushFiles() {
  for (auto& s : streams_)
    if (auto* file = dynamic_cast<TFileStream*>(s.get())) file->Flush();
}

void TrvlPictureCache::ReadFilesPrivately() {
  for (auto& s : streams_) {
    if (auto* file = dynamic_cast<TFileStream*>(s.get())) {
      // The file is opened again for reading so this process reads through a descriptor of its
      // own; the inherited stream is told to drop its handle before it is replaced.
      auto own = std::make_unique<TFileStream>(file->FileName(), TFileStream::fmOpenRead);
      file->DropInherited();
      s = std::move(own);
    }
  }
  fileNames_.clear();  // the parent's, which removes them
}

TStream& TrvlPictureCache::StreamFor(size_t size) {
  // A new stream starts when none exists or when this picture would take the last one past
  // kMaxStreamSize; a picture larger than the limit still goes into a fresh stream of its own.
  if (streams_.empty() || streams_.back()->Size() + static_cast<int64_t>(size) > kMaxStreamSize) {
    if (!inFile_) {
      streams_.push_back(std::make_unique<TMemoryStream>());
    } else {
      std::error_code ec;
      std::filesystem::path dir = folder_;
      // An empty folder, or one that is not a directory, falls back to the system temporary
      // folder; the error_code keeps these checks from throwing.
      if (folder_.empty() || !std::filesystem::is_directory(dir, ec)) dir = std::filesystem::temp_directory_path(ec);
      std::string name = (dir / "rvpicXXXXXX").string();
      // mkstemp fills in the X's of the writable name in place and creates the file; its
      // descriptor is closed and the file is reopened by name through TFileStream.
      int fd = mkstemp(name.data());
      if (fd < 0) throw EStreamError(std::string(std::strerror(errno)) + ": " + name);
      ::close(fd);
      fileNames_.push_back(name);
      streams_.push_back(std::make_unique<TFileStream>(name, TFileStream::fmOpenReadWrite));
    }
  }
  return *streams_.back();
}

int TrvlPictureCache::Append(const std::string& bytes) {
  TStream& s = StreamFor(bytes.size());
  int64_t offset = s.Seek(0, TSeekOrigin::soEnd);
  // An empty picture still gets a record, at the same offset as the next one, so its length reads
  // back as zero.
  records_.push_back(TrvlCacheRecord{static_cast<uint32_t>(streams_.size() - 1), static_cast<uint32_t>(offset)});
  if (!bytes.empty()) s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  // Count() after the push is the new picture's 1-based index.
  return Count();
}

int TrvlPictureCache::Find(const std::string& bytes, size_t hash) {
  // Equal hashes are only candidates; each one is read back from its stream and compared byte for
  // byte.
  auto [first, last] = byContent_.equal_range(hash);
  std::string stored;
  for (auto it = first; it != last; ++it)
    if (PictureBytes(it->second, stored) && stored == bytes) return it->second;
  return 0;
}

void TrvlPictureCache::StorePicture(TrvlPictureView& view) {
  const TrvlPicture& picture = view.Picture.Picture;
  if (picture.Empty()) {
    view.ImageIndex = 0;
    return;
  }
  const std::string& bytes = picture.Bytes();
  const size_t hash = std::hash<std::string_view>{}(bytes);
  int index = Find(bytes, hash);
  // Only pictures stored here enter byContent_, so pictures from LoadFromXML are never found by
  // content.
  if (index == 0) {
    index = Append(bytes);
    byContent_.emplace(hash, index);
  }
  view.ImageIndex = index;
}

bool TrvlPictureCache::PictureBytes(int index, std::string& bytes) {
  if (index < 1 || index > Count()) return false;
  const TrvlCacheRecord& r = records_[static_cast<size_t>(index - 1)];
  TStream& s = *streams_[r.StreamIndex];
  // Example: records (0,0), (0,100), (1,0): picture 1 ends at 100; picture 2 ends at stream 0's
  // size, because picture 3 starts another stream.
  int64_t end = static_cast<size_t>(index) < records_.size() && records_[static_cast<size_t>(index)].StreamIndex == r.StreamIndex
                    ? records_[static_cast<size_t>(index)].StreamOffset
                    : s.Size();
  bytes.resize(static_cast<size_t>(end - r.StreamOffset));
  s.SetPosition(r.StreamOffset);
  if (!bytes.empty()) s.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  return true;
}

void TrvlPictureCache::RestorePicture(TrvlPictureView& view) {
  std::string bytes;
  // An index outside the cache and a zero-length picture both leave the view with no picture.
  if (!PictureBytes(view.ImageIndex, bytes) || bytes.empty()) {
    view.Picture.Picture.Clear();
  } else {
    view.Picture.Picture.LoadFromBytes(bytes);
  }
  view.PictureChanged = false;
}

void TrvlPictureCache::SaveToXML(TrvlXMLItem& item) {
  item.Clear();
  std::string bytes;
  for (int i = 1; i <= Count(); ++i) {
    PictureBytes(i, bytes);
    TrvlXMLItem* child = item.Add();
    child->Name = "item";
    child->Text = "stream=\"" + HexEncode(bytes) + "\"";
  }
}

void TrvlPictureCache::LoadFromXML(const TrvlXMLItem& item, TrvsErrorList* errors) {
  Clear();
  for (int i = 0; i < item.Count(); ++i) {
    std::string bytes;
    try {
      // Both reading the attribute and decoding it may throw; either failure counts as broken
      // text.
      bytes = HexDecode(item.Items(i)->GetAttribute("stream"), "picture cache");
    } catch (const Exception& e) {
      if (errors) errors->Add("Picture " + std::to_string(i + 1) + ": " + e.Message());
      bytes.clear();
    }
    // Append runs for failed items too, so item order and picture indexes stay aligned.
    Append(bytes);
  }
}
