#pragma once
// The certificate template "zhengshu.rvt" that ships beside the executables,
// built through the report classes: one landscape page 340 x 240 mm, one
// master data band on rvlDBDataset1 (a new page per name) with a title, the
// name and the citation.
#include <string>

class TrvlReport;

namespace lumeno {

// The data source name the template's band and text refer to.
inline constexpr const char* kCertificateDataSet = "rvlDBDataset1";

// Clears `report` and fills it with the certificate template. The dates of
// the template are fixed so that the file is the same on every run.
void BuildCertificateTemplate(TrvlReport& report);

// Builds the template and saves it to `fileName`.
void WriteCertificateTemplate(const std::string& fileName);

}  // namespace lumeno
