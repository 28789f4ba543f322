// rvl: the report library core.
namespace rvl {
const char* LibraryVersion() { return "4.8.27"; }
}  // namespace rvl
