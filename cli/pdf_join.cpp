#include "pdf_join.h"

#include <fcntl.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "rvs_exception.h"

namespace {
// The output goes to the disk in large blocks; qpdf writes many small pieces.
constexpr size_t kFileBuffer = 1 << 20;

// A part, mapped into memory for qpdf to read: reading from a file, qpdf
// seeks the descriptor before every object.
class TMappedFile {
 public:
  explicit TMappedFile(const std::string& name) : name_(name) {
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) {
      const std::string reason = std::strerror(errno);
      if (fd >= 0) ::close(fd);
      throw Exception("Cannot read " + name + ": " + reason);
    }
    size_ = static_cast<size_t>(st.st_size);
    if (size_ > 0) {
      void* data = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
      if (data == MAP_FAILED) {
        const std::string reason = std::strerror(errno);
        ::close(fd);
        throw Exception("Cannot read " + name + ": " + reason);
      }
      data_ = static_cast<const char*>(data);
    }
    ::close(fd);
  }
  ~TMappedFile() {
    if (data_) munmap(const_cast<char*>(data_), size_);
  }
  TMappedFile(const TMappedFile&) = delete;
  TMappedFile& operator=(const TMappedFile&) = delete;

  // A document qpdf reads from the mapping (which must outlive it).
  std::unique_ptr<QPDF> Open() const {
    if (size_ == 0) throw Exception(name_ + " is empty");
    auto pdf = std::make_unique<QPDF>();
    pdf->setSuppressWarnings(true);
    pdf->processMemoryFile(name_.c_str(), data_, size_);
    return pdf;
  }

 private:
  std::string name_;
  const char* data_ = nullptr;
  size_t size_ = 0;
};

// Our parts are whole, well-formed files: whatever qpdf had to repair in
// one is a fault, not something to join over.
void RequireNoWarnings(QPDF& pdf) {
  if (pdf.anyWarnings()) throw Exception(pdf.getWarnings().front().what());
}

void Join(const std::vector<std::string>& parts, const std::string& target, const std::string& out) {
  // The mappings and the documents read from them stay until the file is
  // written: the streams of copied pages are read from their parts then.
  std::vector<std::unique_ptr<TMappedFile>> files;
  std::vector<std::unique_ptr<QPDF>> docs;
  for (const std::string& part : parts) {
    files.push_back(std::make_unique<TMappedFile>(part));
    docs.push_back(files.back()->Open());
  }
  QPDF& base = *docs.front();
  for (size_t i = 1; i < docs.size(); ++i) {
    // A copy of the list: adding pages to `base` must not change it.
    const std::vector<QPDFObjectHandle> pages = docs[i]->getAllPages();
    for (const QPDFObjectHandle& page : pages) base.addPage(page, false);
    RequireNoWarnings(*docs[i]);
  }
  std::FILE* f = std::fopen(target.c_str(), "wb");
  if (!f) throw Exception("Cannot write the PDF file " + out + ": " + std::strerror(errno));
  std::setvbuf(f, nullptr, _IOFBF, kFileBuffer);
  try {
    QPDFWriter writer(base);
    writer.setOutputFile(out.c_str(), f, false);
    writer.setStreamDataMode(qpdf_s_preserve);
    writer.write();
    RequireNoWarnings(base);
  } catch (...) {
    std::fclose(f);
    throw;
  }
  if (std::fclose(f) != 0) throw Exception("Cannot write the PDF file " + out + ": " + std::strerror(errno));
}
}  // namespace

void JoinPdfFiles(const std::vector<std::string>& parts, const std::string& target, const std::string& out) {
  if (parts.empty()) throw Exception("No page was exported");
  try {
    Join(parts, target, out);
  } catch (const Exception&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    // qpdf's own errors (QPDFExc, std::logic_error).
    throw Exception("Cannot join the parts of " + out + ": " + e.what());
  }
}
